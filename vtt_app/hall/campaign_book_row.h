#pragma once
// The campaign page's row of the adventure book ("campaign-book-row"): a book tile, "Adventure Book" and what
// the book holds ("2 chapters · 5 sections", or the invitation to start it while it is empty; nothing while it
// loads). A press opens the book.
//
//   auto* row = new CampaignBookRow(container, campaignId, [this] { openBook(); }, parent);
#include <QString>
#include <functional>
#include <optional>

#include "platform/state/state.h"
#include "vtt_app/ui/brindle_press.h"

namespace app {

class Book;

class CampaignBookRow final : public BrindlePress {
  Q_OBJECT

 public:
  CampaignBookRow(platform::ProviderContainer& container, QString campaignId, std::function<void()> onOpen,
                  QWidget* parent = nullptr);

  // The subtitle of a loaded book.
  static QString subtitleOf(const Book& book);
  // What the row shows under its title now; none while the book is not loaded.
  const std::optional<QString>& subtitle() const { return _subtitle; }

  QSize sizeHint() const override;

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  void refresh();

  platform::ProviderContainer& _container;
  QString _campaignId;
  std::optional<QString> _subtitle;
  platform::Subscription _book;
};

}  // namespace app
