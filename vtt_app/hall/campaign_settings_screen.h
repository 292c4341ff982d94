#pragma once
// A campaign's settings page: its table rules in two forms, which the GM edits as a draft and players only
// read. Saving asks the service which characters the draft would change and lists them before storing;
// leaving with unsaved edits asks whether to save them. The rules shown are the campaign list's, watched,
// so a change made elsewhere shows at once.
//
//   CampaignSettingsScreen::open(this, container, campaign.id(), campaign.name());   // route "campaign-settings"
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "platform/state/state.h"
#include "vtt_app/campaigns/campaign.h"
#include "vtt_app/campaigns/table_rules_impact.h"
#include "vtt_rules/table_rules.h"

class QLabel;
class QStackedLayout;

namespace app {

class BrindleButton;
class MissingCampaignPage;
class Route;
class TitleScreen;

namespace characters {
class PlayRulesForm;
class TableRulesForm;
}  // namespace characters

class CampaignSettingsScreen : public QWidget {
  Q_OBJECT

 public:
  // Pushes the page (route "campaign-settings"); its back link reads `back`, else the campaign's name.
  static Route* open(QWidget* context, platform::ProviderContainer& container, QString campaignId,
                     std::optional<QString> back = std::nullopt);

  CampaignSettingsScreen(platform::ProviderContainer& container, QString campaignId, std::optional<QString> back,
                         QWidget* parent = nullptr);

  // True once the rules were stored (also when the page closed right after).
  QCoro::Task<bool> save();
  // Closes the page, asking first when there are unsaved edits.
  QCoro::Task<> leave();
  void discard();
  void edit(rules::TableRules rules);
  bool isDirty() const;
  bool isSaving() const { return _saving; }

  // How many of the seven rules differ between the two.
  static int changedRules(const rules::TableRules& a, const rules::TableRules& b);
  // "3 house rules", "As written (2024 rules)"; the play count counts critical hits only.
  static QString tableRulesCount(const rules::TableRules& rules);
  static QString playRulesCount(const rules::TableRules& rules);

  characters::TableRulesForm* tableRulesForm() const { return _tableForm; }
  characters::PlayRulesForm* playRulesForm() const { return _playForm; }
  BrindleButton* saveButton() const { return _save; }
  BrindleButton* discardButton() const { return _discard; }
  QLabel* problemLabel() const { return _problem; }
  MissingCampaignPage* elsewhere() const { return _elsewhere; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  std::optional<Campaign> campaign() const;
  rules::TableRules saved() const;
  bool isGm() const;
  void refresh();

  platform::ProviderContainer& _container;
  QString _campaignId;
  std::optional<QString> _back;
  std::optional<rules::TableRules> _draft;
  bool _saving = false;
  bool _impactShown = false;
  bool _leaving = false;
  std::optional<QString> _problemText;

  QStackedLayout* _pages;
  MissingCampaignPage* _elsewhere;
  TitleScreen* _page;
  BrindleButton* _backLink;
  QLabel* _subtitle;
  QLabel* _tableCount;
  QLabel* _playCount;
  characters::TableRulesForm* _tableForm;
  characters::PlayRulesForm* _playForm;
  QWidget* _gmBlock;
  QLabel* _problem;
  BrindleButton* _discard;
  BrindleButton* _save;
  platform::Subscription _campaigns;
  platform::Subscription _rules;
};

// The body of the question before a save that changes characters: each affected character with its owner
// and problems. `ask` shows it ("table-rules-impact") and is true for "Save anyway".
class TableRulesImpactDialog : public QWidget {
  Q_OBJECT

 public:
  explicit TableRulesImpactDialog(const TableRulesImpact& impact, QWidget* parent = nullptr);

  static QCoro::Task<bool> ask(QWidget* context, const TableRulesImpact& impact);
};

}  // namespace app
