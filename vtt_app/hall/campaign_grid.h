#pragma once
// The hall's campaigns as cards in rows: 2 columns while the window is under 900 logical px wide, else 3,
// 16 apart. Only the selected card is a Tab stop; the arrow keys move the focus among the cards (Up and
// Down by a row) and report the card they reach as the new selection. The grid itself never takes the
// focus. Cards are kept by campaign id, so a reordered or updated list keeps each card's state.
//
//   auto* grid = new CampaignGrid(HallServices::of(container), page);
//   grid->setOnSelect([=](const QString& id) { grid->setSelectedId(id); });
//   grid->setCampaigns(campaigns);
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "vtt_app/campaigns/campaign.h"
#include "vtt_app/campaigns/campaign_actions.h"
#include "vtt_app/hall/hall_services.h"

namespace app {

class CampaignCard;

class CampaignGrid : public QWidget {
  Q_OBJECT

 public:
  static constexpr int gap = 16;
  static constexpr int narrowWindow = 900;

  explicit CampaignGrid(HallServices services, QWidget* parent = nullptr);

  // Three columns only where each card has room for a campaign's name beside its menu: the hall's wide
  // layout leaves the grid about 700 wide, where three cards would cut even short names.
  static constexpr int threeColumnCard = 240;
  static int columnsFor(int windowWidth, int gridWidth = threeColumnCard * 3 + gap * 2) {
    return windowWidth < narrowWindow || gridWidth - gap * 2 < threeColumnCard * 3 ? 2 : 3;
  }
  // Where an arrow key moves from `index`: may lie outside the list (then nothing moves, but the key is
  // taken); none for a key that is not an arrow.
  static std::optional<int> arrowTarget(int index, int key, int columns);

  void setCampaigns(const std::vector<Campaign>& campaigns);
  void setSelectedId(std::optional<QString> id);
  const std::optional<QString>& selectedId() const { return _selected; }
  void setOnOpen(std::function<void(const Campaign&)> onOpen) { _onOpen = std::move(onOpen); }
  void setOnAction(std::function<void(const Campaign&, CampaignAction)> onAction) { _onAction = std::move(onAction); }
  void setOnSelect(std::function<void(const QString&)> onSelect) { _onSelect = std::move(onSelect); }

  // In the list's order.
  const std::vector<CampaignCard*>& cards() const { return _cards; }
  CampaignCard* cardFor(const QString& id) const;
  int columns() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutCards();
  void keepTabStop();

  HallServices _services;
  std::vector<CampaignCard*> _cards;
  std::optional<QString> _selected;
  std::function<void(const Campaign&)> _onOpen;
  std::function<void(const Campaign&, CampaignAction)> _onAction;
  std::function<void(const QString&)> _onSelect;
  QWidget* _watchedWindow = nullptr;
};

}  // namespace app
