/*
 * Shows one campaign's rules and stores what the GM changes through the campaign list's provider.
 * The forms hand each change to edit(), which replaces the draft; edits, discards, saves and
 * provider changes all end in refresh(), which redraws the widgets from the list, the draft and
 * the saving flags. save() previews the draft, may ask, then stores it, and leave() can run save()
 * before it pops the page. Both coroutines hold a QPointer to the page and test it after a wait,
 * since the page may have closed meanwhile. The pop guard set in open() refuses a dirty page until
 * leave() has set _leaving.
 */
#include "vtt_app/hall/campaign_settings_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/state/detached_task.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/characters/wizard/table_rules_form.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/settings/app_shortcut.h"
#include "vtt_app/title/missing_campaign.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/accessible_heading.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_name_rule.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

using characters::PlayRulesForm;
using characters::TableRulesForm;

// A section's title with its count at the end, then a divider.
QWidget* settingsSectionHead(const QString& title, const QString& countKey, QLabel*& count) {
  // Hands the count label back through `count`, empty until refresh() writes it. The label is a
  // child of the returned head, so it lives no longer than the head does.
  auto* head = new QWidget;
  auto* column = titleColumn(head);
  auto* line = new QHBoxLayout;
  auto* heading = new TitleHeading(title, 20, palette::onSurface, head);
  heading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  line->addWidget(heading, 1);
  count = styledLabel(QString(), appTheme().text.bodySmall.withColor(palette::secondary), head);
  count->setObjectName(countKey);
  line->addWidget(count, 0, Qt::AlignBottom);
  column->addLayout(line);
  column->addSpacing(6);
  column->addWidget(brindleDivider(head));
  return head;
}

QString settingsSaveTooltip() {
  return QStringLiteral("Save rules (") + AppShortcut::labelOf({QStringLiteral("Ctrl"), QStringLiteral("S")}, false) +
         QStringLiteral(")");
}

}  // namespace

Route* CampaignSettingsScreen::open(QWidget* context, platform::ProviderContainer& container, QString campaignId,
                                    std::optional<QString> back) {
  auto* page = new CampaignSettingsScreen(container, std::move(campaignId), std::move(back));
  // The route takes ownership of the page, so the raw pointer is used only once the route is known
  // to exist.
  Route* route = openTitlePage(context, std::unique_ptr<QWidget>(page), QStringLiteral("campaign-settings"));
  if (!route) return nullptr;
  QPointer<CampaignSettingsScreen> guard = page;
  // Returning true lets the pop go ahead. It does so for a page already destroyed, for one that
  // leave() is closing, and for one without unsaved edits.
  route->setPopGuard([guard] {
    if (!guard || guard->_leaving || !guard->isDirty()) return true;
    // A refused pop asks what to do with the edits.
    QTimer::singleShot(0, guard, [guard] {
      // The zero timer starts the question from the event loop, after the refused pop has
      // returned. With the page as its context, the timer is dropped if the page is destroyed
      // first.
      if (guard) platform::detach(guard->leave(), "Leaving the campaign settings", AppLog::shared().failureSink("hall"));
    });
    return false;
  });
  return route;
}

CampaignSettingsScreen::CampaignSettingsScreen(platform::ProviderContainer& container, QString campaignId,
                                               std::optional<QString> back, QWidget* parent)
    : QWidget(parent), _container(container), _campaignId(std::move(campaignId)), _back(std::move(back)) {
  setObjectName(QStringLiteral("campaign-settings"));
  setFocusPolicy(Qt::StrongFocus);
  const TextTheme& text = appTheme().text;
  _pages = new QStackedLayout(this);
  // Stands in for the page while the campaign isn't in the list; refresh() switches between the
  // two.
  _elsewhere = new MissingCampaignPage(MissingCampaignPage::Place::campaignSettings, _back, true);
  _pages->addWidget(_elsewhere);

  _backLink = new TitleBackLink(QString());
  _backLink->setObjectName(QStringLiteral("campaign-settings.back"));
  auto* heading = new TitleHeading(QStringLiteral("Campaign settings"), 30, palette::onSurface);
  auto* rule = new BrindleNameRule;
  _subtitle = titleText(QString(), text.bodyMedium.withColor(palette::secondary));
  _subtitle->setObjectName(QStringLiteral("campaign-settings.subtitle"));
  QLabel* tableCount = nullptr;
  QWidget* tableHead = settingsSectionHead(QStringLiteral("Table rules"), QStringLiteral("table-rules-count"), tableCount);
  _tableCount = tableCount;
  // Both forms start with empty options. The refresh() at the end of the constructor gives them
  // their rules and their change handler.
  _tableForm = new TableRulesForm({});
  QLabel* playCount = nullptr;
  QWidget* playHead = settingsSectionHead(QStringLiteral("In play"), QStringLiteral("play-rules-count"), playCount);
  _playCount = playCount;
  _playForm = new PlayRulesForm({});

  // Holds what belongs to the GM alone, the problem line and the two buttons, so refresh() hides
  // all of it from a player with one call.
  _gmBlock = new QWidget;
  {
    auto* column = titleColumn(_gmBlock);
    _problem = styledLabel(QString(), text.bodySmall.withColor(palette::error), _gmBlock);
    _problem->setObjectName(QStringLiteral("table-rules-problem"));
    _problem->setWordWrap(true);
    _problem->setAccessibleDescription(QStringLiteral("live"));
    column->addWidget(_problem);
    column->addSpacing(12);
    column->addWidget(brindleDivider(_gmBlock));
    column->addSpacing(16);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    _discard = new BrindleButton(QStringLiteral("Discard"), BrindleButtonKind::outlined, _gmBlock);
    _discard->setObjectName(QStringLiteral("table-rules-discard"));
    _save = new BrindleButton(QStringLiteral("Save rules"), BrindleButtonKind::primary, _gmBlock);
    _save->setObjectName(QStringLiteral("table-rules-save"));
    _save->setToolTip(settingsSaveTooltip());
    buttons->addWidget(_discard);
    buttons->addWidget(_save);
    column->addLayout(buttons);
  }

  _page = new TitleScreen({_backLink, heading, rule, _subtitle, tableHead, _tableForm, playHead, _playForm, _gmBlock}, 600);
  TitlePanel* panel = _page->panel();
  panel->column()->setAlignment(_backLink, Qt::AlignLeft);
  // With the column's own spacing at 0, the gaps inserted below are the exact distances between
  // the widgets.
  panel->column()->setSpacing(0);
  // Each inserted gap shifts the items after it, so the widget's index is looked up at every call
  // instead of being counted beforehand.
  const auto gapBefore = [panel](QWidget* widget, int gap) {
    panel->column()->insertSpacing(panel->column()->indexOf(widget), gap);
  };
  gapBefore(heading, 20);
  gapBefore(rule, 10);
  gapBefore(_subtitle, 10);
  gapBefore(tableHead, 28);
  gapBefore(_tableForm, 4);
  gapBefore(playHead, 28);
  gapBefore(_playForm, 4);
  gapBefore(_gmBlock, 16);
  _pages->addWidget(_page);

  auto* saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
  // Fires while the focus is on the page or on one of its children, so Ctrl+S in another page of
  // the same window doesn't reach it.
  saveKey->setContext(Qt::WidgetWithChildrenShortcut);
  connect(saveKey, &QShortcut::activated, this, [this] {
    // save() itself doesn't look at the role, so the shortcut must: a player has no Save button,
    // but the keys still arrive. A missing or unchanged draft is turned away inside save().
    if (isGm()) platform::detach(save(), "Saving the table rules", AppLog::shared().failureSink("hall"));
  });
  _discard->setOnPressed([this] { discard(); });

  // Neither listener fires on registration; the one refresh() after them draws the first state. It
  // has to come last, because it touches the widgets built above.
  const platform::ListenOptions now{.fireImmediately = false};
  _campaigns = container.listen(campaignsProvider, [this](const auto&) { refresh(); }, now);
  _rules = container.listen(campaignTableRulesProvider(_campaignId), [this](const auto&) { refresh(); }, now);
  refresh();
}

// Looked up again at each call instead of being kept, so a changed name or role counts from the
// next refresh() on.
std::optional<Campaign> CampaignSettingsScreen::campaign() const {
  return listedCampaign(_container.read(campaignsProvider), _campaignId);
}

rules::TableRules CampaignSettingsScreen::saved() const {
  return _container.read(campaignTableRulesProvider(_campaignId));
}

bool CampaignSettingsScreen::isGm() const {
  const std::optional<Campaign> found = campaign();
  return found && found->role() == CampaignRole::gm;
}

// Compares values, not whether a draft exists: edits undone by hand leave a draft equal to the
// saved rules, which is not dirty. A user who loses the GM role is not dirty either, even with a
// draft still held.
bool CampaignSettingsScreen::isDirty() const { return isGm() && _draft && *_draft != saved(); }

// Takes the full set of rules, not a single change. A problem left by an earlier failed save no
// longer applies to the new draft, so it is cleared.
void CampaignSettingsScreen::edit(rules::TableRules rules) {
  _draft = std::move(rules);
  _problemText.reset();
  refresh();
}

void CampaignSettingsScreen::discard() {
  _draft.reset();
  _problemText.reset();
  refresh();
}

// Each comparison adds 0 or 1, and point buy is one rule however many of its numbers differ: 27 to
// 30 points plus another rolling rule gives 2. isDirty() compares the whole set, so a rule added
// to TableRules needs a term here too, or the question on leaving would count too few.
int CampaignSettingsScreen::changedRules(const rules::TableRules& a, const rules::TableRules& b) {
  return int(a.methods() != b.methods()) + int(a.pointBuy() != b.pointBuy()) + int(a.rolling() != b.rolling()) +
         int(a.backgroundIncreases() != b.backgroundIncreases()) + int(a.hitPoints() != b.hitPoints()) +
         int(a.criticalHits() != b.criticalHits()) + int(a.partyHitPoints() != b.partyHitPoints());
}

// Critical hits and party hit points are not in this number: a set that differs from the default
// in all seven rules reads "5 house rules".
QString CampaignSettingsScreen::tableRulesCount(const rules::TableRules& rules) {
  const int n = rules.houseRuleCount();
  if (n == 0) return QStringLiteral("As written (2024 rules)");
  return QString::number(n) + (n == 1 ? QStringLiteral(" house rule") : QStringLiteral(" house rules"));
}

QString CampaignSettingsScreen::playRulesCount(const rules::TableRules& rules) {
  return rules.criticalHits() == rules::CriticalHitRule::rollTwice ? QStringLiteral("As written")
                                                                   : QStringLiteral("1 house rule");
}

// Safe to call at any time after construction, since it derives everything from current state.
// While the campaign isn't found it returns early and leaves the hidden form page as it was.
void CampaignSettingsScreen::refresh() {
  const auto& list = _container.read(campaignsProvider);
  const std::optional<Campaign> found = campaign();
  if (!found) {
    _elsewhere->setLoading(list.isLoading() || (!list.hasValue() && !list.hasError()));
    _pages->setCurrentWidget(_elsewhere);
    return;
  }
  _pages->setCurrentWidget(_page);
  const bool gm = found->role() == CampaignRole::gm;
  _backLink->setLabel(_back && !_back->isEmpty() ? *_back : found->name());
  _subtitle->setText(gm ? QStringLiteral("How this table plays.") : QStringLiteral("Set by your GM."));
  // The draft counts only for a GM. After a lost role the page shows the stored rules, though the
  // draft may still be there.
  const rules::TableRules shown = gm && _draft ? *_draft : saved();
  _tableCount->setText(tableRulesCount(shown));
  _playCount->setText(playRulesCount(shown));
  characters::TableRulesChanged onChanged;
  // During a save the forms get no handler, so an edit can't reach the draft; save() clears the
  // draft once it has stored its copy, and a later edit would be lost with it. readOnly depends on
  // the role alone.
  if (gm && !_saving) onChanged = [this](rules::TableRules rules) { edit(std::move(rules)); };
  _tableForm->setOptions({.rules = shown, .onChanged = onChanged, .readOnly = !gm});
  _playForm->setOptions({.rules = shown, .onChanged = onChanged, .readOnly = !gm});
  _gmBlock->setVisible(gm);
  _problem->setVisible(_problemText.has_value());
  _problem->setText(_problemText.value_or(QString()));
  const bool dirty = isDirty();
  // While the question about affected characters is open the save waits for the GM, so the label
  // goes back to "Save rules" although _saving is still true.
  _save->setLabel(_saving && !_impactShown ? QStringLiteral("Saving…") : QStringLiteral("Save rules"));
  // An empty function turns the button off. Both buttons work only with unsaved edits and no save
  // under way.
  _save->setOnPressed(dirty && !_saving ? std::function<void()>([this] {
    platform::detach(save(), "Saving the table rules", AppLog::shared().failureSink("hall"));
  })
                                        : std::function<void()>());
  _discard->setOnPressed(dirty && !_saving ? std::function<void()>([this] { discard(); }) : std::function<void()>());
}

QCoro::Task<bool> CampaignSettingsScreen::save() {
  const std::optional<Campaign> found = campaign();
  // Nothing to store gives false, and so does a second call during a save.
  if (_saving || !found || !_draft || *_draft == saved()) co_return false;
  QPointer<CampaignSettingsScreen> self = this;
  // A copy, so that the rules previewed, asked about and stored are the same ones across all the
  // waits.
  const rules::TableRules draft = *_draft;
  // Set before the first wait, so a second press or Ctrl+S finds it and stops at the check above.
  _saving = true;
  _problemText.reset();
  refresh();
  try {
    const TableRulesImpact impact =
        co_await _container.read(campaignRepositoryProvider)->previewTableRules(found->id(), draft);
    if (!self) co_return false;
    // With nobody affected the question is skipped and the rules are stored straight away.
    if (!impact.affected().empty()) {
      _impactShown = true;
      refresh();
      const bool anyway = co_await TableRulesImpactDialog::ask(this, impact);
      if (!self) co_return false;
      _impactShown = false;
      // Cancelling or dismissing the question keeps the draft, so the GM can go on editing it.
      if (!anyway) {
        _saving = false;
        refresh();
        co_return false;
      }
      refresh();
    }
    platform::ProviderContainer& container = _container;
    co_await container.read(campaignsProvider.notifier()).setTableRules(*found, draft);
    // The rules are stored by now, so the answer is true even though there is no page left to
    // update.
    if (!self) co_return true;
    _saving = false;
    // Dropped before refresh(), so the page shows the list's rules again and both buttons turn
    // off.
    _draft.reset();
    refresh();
    BrindleToast::show(this, QStringLiteral("Table rules saved."), std::nullopt, -1, QStringLiteral("table-rules-saved"));
    co_return true;
  } catch (...) {
    AppLog::error(QStringLiteral("Couldn't save the table rules"), std::current_exception());
    // The service decides who is GM: a refusal reloads the list, and the page follows the role it gives.
    try {
      // Rethrows the exception being handled to sort it by type; the outer handler has already
      // logged it, whatever it was. The inner catch-all keeps other types from escaping the
      // coroutine.
      throw;
    } catch (const ApiProblem& problem) {
      // _container is a member, so it may be reached only while the page still exists.
      if (problem.code() == QStringLiteral("FORBIDDEN") && self) _container.invalidate(campaignsProvider);
    } catch (...) {
    }
  }
  if (self) {
    _saving = false;
    _impactShown = false;
    // The draft stays for another try. The text goes away with the next edit, discard or save.
    _problemText = QStringLiteral("Couldn't save the table rules. Try again.");
    refresh();
  }
  co_return false;
}

QCoro::Task<> CampaignSettingsScreen::leave() {
  // During a save this does nothing, so a dirty page stays open until the save has ended.
  if (_saving || _leaving) co_return;
  QPointer<CampaignSettingsScreen> self = this;
  if (isDirty()) {
    const int count = changedRules(*_draft, saved());
    auto* discardChoice = new BrindleButton(QStringLiteral("Discard"), BrindleButtonKind::outlined);
    discardChoice->setObjectName(QStringLiteral("table-rules-leave-discard"));
    auto* saveChoice = new BrindleButton(QStringLiteral("Save"), BrindleButtonKind::primary);
    saveChoice->setObjectName(QStringLiteral("table-rules-leave-save"));
    // Each button closes the dialog it sits in with the word that the wait below receives.
    discardChoice->setOnPressed([discardChoice] { closeBrindleDialog(discardChoice, QStringLiteral("discard")); });
    saveChoice->setOnPressed([saveChoice] { closeBrindleDialog(saveChoice, QStringLiteral("save")); });
    auto* message = titleText(QStringLiteral("You changed %1 %2.").arg(count).arg(count == 1 ? "rule" : "rules"),
                              appTheme().text.bodyMedium, nullptr, false);
    auto* dialog = new BrindleDialog(QStringLiteral("Save the table rules?"), message, {discardChoice, saveChoice});
    dialog->setObjectName(QStringLiteral("table-rules-leave"));
    const std::optional<QString> choice = co_await showBrindleDialog<QString>(this, std::unique_ptr<QWidget>(dialog));
    // Dismissing the question gives no choice, and the page stays open with its draft.
    if (!self || !choice) co_return;
    if (*choice == QStringLiteral("save")) {
      const bool stored = co_await save();
      // A failed save, or Cancel in the question about affected characters, gives false and keeps
      // the page open.
      if (!self || !stored) co_return;
    }
  }
  // Must come before the pop, because the guard reads it. After "discard" the draft still differs
  // from the saved rules, and without the flag the guard would refuse and ask again.
  _leaving = true;
  if (PageStack* stack = PageStack::of(this)) stack->pop();
}

void CampaignSettingsScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // maybePop() consults the pop guard, so Escape on a page with edits leads to the question in
    // leave(). The event is accepted even when nothing can be popped, so it doesn't travel on to a
    // parent.
    if (PageStack* stack = PageStack::of(this); stack && stack->canPop()) stack->maybePop();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CampaignSettingsScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  settleTitleFocus(this);
}

// The impact question.

TableRulesImpactDialog::TableRulesImpactDialog(const TableRulesImpact& impact, QWidget* parent) : QWidget(parent) {
  const TextTheme& text = appTheme().text;
  QWidget* body = this;
  // The inset is taken off for both sides, so body and insets together are 432 wide.
  body->setFixedWidth(432 - 2 * BrindleDialogStyle::standard().inset);
  auto* column = titleColumn(body);
  column->addWidget(titleText(QStringLiteral("Picks that no longer fit are dropped, and scores that don't are flagged. "
                                             "Players fix them in the character wizard."),
                              text.bodyMedium, body, false));
  column->addSpacing(12);
  auto* scroll = new QScrollArea(body);
  makeScrollClear(*scroll);
  auto* list = new QWidget;
  auto* rows = titleColumn(list);
  for (std::size_t i = 0; i < impact.affected().size(); ++i) {
    const AffectedCharacter& character = impact.affected()[i];
    // The gap goes between characters, not above the first.
    if (i > 0) rows->addSpacing(12);
    auto* line = new QHBoxLayout;
    line->addWidget(styledLabel(character.name().isEmpty() ? QStringLiteral("Unnamed") : character.name(),
                                text.titleSmall, list), 1);
    line->addWidget(styledLabel(character.ownerName(), text.bodySmall.withColor(palette::secondary), list));
    rows->addLayout(line);
    for (const QString& problem : character.problems()) {
      QLabel* problemLine = styledLabel(problem, text.bodySmall.withColor(palette::secondary), list);
      problemLine->setWordWrap(true);
      rows->addWidget(problemLine);
    }
  }
  setClearScrollWidget(*scroll, list);
  scroll->setWidgetResizable(true);
  scroll->setMaximumHeight(320);
  // Measured after the rows are in, since the size hint depends on them. A list 90 high makes the
  // area at least 90 high; one of 500 stops at 320 and scrolls.
  scroll->setMinimumHeight(std::min(320, list->sizeHint().height()));
  column->addWidget(scroll);
}

// The dialog's rows are built from `impact` before the first wait, so the reference isn't needed
// after it.
QCoro::Task<bool> TableRulesImpactDialog::ask(QWidget* context, const TableRulesImpact& impact) {
  auto* cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text);
  auto* anyway = new BrindleButton(QStringLiteral("Save anyway"), BrindleButtonKind::primary);
  anyway->setObjectName(QStringLiteral("table-rules-save-anyway"));
  cancel->setOnPressed([cancel] { closeBrindleDialog(cancel, false); });
  anyway->setOnPressed([anyway] { closeBrindleDialog(anyway, true); });
  auto* dialog = new BrindleDialog(QStringLiteral("Some characters will change"), new TableRulesImpactDialog(impact),
                                   {cancel, anyway});
  dialog->setObjectName(QStringLiteral("table-rules-impact"));
  QPointer<Route> route = pushBrindleDialog(context, std::unique_ptr<QWidget>(dialog), true, anyway);
  // If no dialog could be shown, the answer is no: rules that change characters aren't stored
  // unasked.
  if (!route) co_return false;
  const QVariant result = co_await route->result();
  // A dialog dismissed without a button leaves no valid result, which counts as Cancel.
  co_return result.isValid() && result.toBool();
}

}  // namespace app
