#pragma once
// The hall's offer to resume a campaign: a 176 high panel on the title surface with the campaign's cover
// fading out to the right, the last-played label, the name, a gold rule, where the players are (and the
// next session), and the Continue button (key "hall.continue"), which reads "Opening…" and is disabled
// while the hall prepares the table.
//
//   auto* panel = new ContinuePanel(services, campaign, lastPlayedLabel(at, now, zone), hall);
//   panel->setOnContinue([=] { open(campaign); });
#include <QString>
#include <QWidget>
#include <functional>

#include "base/timestamp.h"
#include "vtt_app/campaigns/campaign.h"
#include "vtt_app/hall/hall_services.h"

namespace app {

class BrindleButton;
class CampaignCover;

class ContinuePanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int panelHeight = 176;

  ContinuePanel(HallServices services, Campaign campaign, QString label, QWidget* parent = nullptr);

  // "Players in Crypt", "Game Master · no scene yet", ..., with " · Next session <label>" when one is set.
  static QString whereLine(const Campaign& campaign, base::Timestamp now, const LocalZone& zone);
  static QString where(const Campaign& campaign);

  void setOnContinue(std::function<void()> onContinue);
  void setBusy(bool busy);
  bool isBusy() const { return _busy; }

  // The hall's continue focus: the button.
  BrindleButton* continueButton() const { return _button; }
  CampaignCover* cover() const { return _cover; }
  const QString& shownWhere() const { return _where; }

  QSize sizeHint() const override;

 private:
  void applyButton();

  Campaign _campaign;
  QString _where;
  CampaignCover* _cover;
  BrindleButton* _button;
  std::function<void()> _onContinue;
  bool _busy = false;
};

}  // namespace app
