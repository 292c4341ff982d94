/*
 * Runs the character builder as one page around a working build. update() replaces that build, and
 * rebuild() derives the sheet, steps and gaps from it and the library, then draws the frame anew.
 * `_saved` is the last stored character and `_character` the one the page was opened on: the first
 * tells what is unsaved, the second whether a finished character is being edited. Outside such an
 * edit, moving forward, closing or rolling stores a draft first, and `_saving` keeps a second save
 * from starting. Tasks check that the page still exists after a wait before they touch it again.
 */
#include "vtt_app/characters/wizard/wizard_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <utility>

#include "platform/state/detached_task.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/sheet/character_sheet_screen.h"
#include "vtt_app/characters/wizard/builder_summary.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/characters/wizard/wizard_gaps_dialog.h"
#include "vtt_app/characters/wizard/wizard_texts.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content/content_scope.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/route.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/sheet/derive/derive_sheet.h"

namespace app::characters {

namespace {

// The user's own list (the hall's "Your characters") shows what the builder stored, also after the
// builder closed.
void charactersStored(platform::ProviderContainer& container) { container.invalidate(yourCharactersProvider); }

constexpr rules::BuildStep kEveryWizardStep[] = {
    rules::BuildStep::characterClass, rules::BuildStep::species, rules::BuildStep::background,
    rules::BuildStep::abilities,      rules::BuildStep::feats,   rules::BuildStep::skills,
    rules::BuildStep::spells,         rules::BuildStep::equipment, rules::BuildStep::about};

// Manual scores of 10, no class, fixed hit points, nothing chosen.
rules::CharacterBuild newWizardBuild() {
  std::map<rules::Ability, int> scores;
  for (const auto& word : rules::kAbilityWords) scores[word.value] = 10;
  return rules::CharacterBuild().copyWith({.abilityMethod = rules::AbilityMethod::manual, .scores = std::move(scores)});
}

}  // namespace

CharacterWizardScreen::CharacterWizardScreen(platform::ProviderContainer& container, CharacterHome home,
                                             WizardOpenOptions options, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _home(std::move(home)),
      _character(std::move(options.character)),
      _givenStep(options.step),
      _saved(_character),
      _name(_character ? _character->name() : QString()),
      _ownerId(_character ? std::optional<QString>(_character->ownerId()) : std::nullopt),
      _build(_character ? _character->build() : newWizardBuild()),
      _tokenImageId(_character ? _character->tokenImageId() : std::nullopt),
      _step(options.step.value_or(rules::BuildStep::characterClass)) {
  setObjectName(QStringLiteral("character-wizard"));
  // A character that was opened has its whole rail open to jumps, while a new one starts with the
  // class step and gains the others as go() reaches them.
  if (_character) {
    _reached.insert(std::begin(kEveryWizardStep), std::end(kEveryWizardStep));
  } else {
    _reached.insert(rules::BuildStep::characterClass);
  }
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(0);
  _listWatch = _container.listen(charactersProvider(_home.campaignId()), [](const auto&) {});
  // Comes last because the watch fires at once: libraryChanged() may run inside this call and
  // already adds a view to `_column`.
  watchLibrary();
}

Route* CharacterWizardScreen::open(QWidget* context, platform::ProviderContainer& container, CharacterHome home,
                                   WizardOpenOptions options) {
  auto page = std::make_unique<CharacterWizardScreen>(container, std::move(home), std::move(options));
  // Taken while `page` still owns the widget, as the close callback runs after ownership has moved
  // on. The reference to `_leave` survives that move too, since the widget itself stays where it
  // is.
  const QPointer<CharacterWizardScreen> self = page.get();
  // Every pop but the page's own goes through `close`, which may save a draft or ask first.
  const OwnLeave& leaving = page->_leave;
  return openGuardedTitlePage(
      context, std::move(page), leaving, [self] { return self->close(); }, "Closing the character builder",
      QStringLiteral("builder"));
}

WizardFrame* CharacterWizardScreen::frame() const { return _frame; }

// Looks at the character as opened, not at `_saved`: a new character stays in creation after its
// first draft is stored.
bool CharacterWizardScreen::editing() const { return _character && !_character->draft(); }

bool CharacterWizardScreen::changed() const {
  // Nothing is stored yet, so a class or a name counts as a change, while other choices alone
  // don't.
  if (!_saved) return !_build.classes().empty() || !_name.isEmpty();
  const std::optional<QString> savedOwner = _saved->ownerId();
  return _name != _saved->name() || _ownerId != savedOwner || _tokenImageId != _saved->tokenImageId() ||
         !_build.isSameAs(_saved->build());
}

std::optional<QString> CharacterWizardScreen::rollUnavailable() const {
  // Rolling needs a stored character, and saveDraft() stores no new one until a class is chosen,
  // so this tests the same condition.
  if (!_saved && _build.classes().empty()) return QStringLiteral("Choose a class first.");
  return std::nullopt;
}

CharactersController& CharacterWizardScreen::controller() const {
  return _container.read(charactersProvider(_home.campaignId()).notifier());
}

platform::Subscription CharacterWizardScreen::watchHomeLibrary(std::function<void()> onChange) {
  auto call = [onChange = std::move(onChange)](const auto&) { onChange(); };
  if (const std::optional<QString> campaignId = _home.campaignId()) {
    return _container.listen(contentLibraryProvider(*campaignId), call, {.fireImmediately = true});
  }
  return _container.listen(scopeLibraryProvider(ContentScope::homebrew()), call, {.fireImmediately = true});
}

std::optional<rules::ContentLibrary> CharacterWizardScreen::homeLibraryNow() const {
  const platform::AsyncValue<rules::ContentLibrary>& value =
      _home.campaignId() ? _container.read(contentLibraryProvider(*_home.campaignId()))
                         : _container.read(scopeLibraryProvider(ContentScope::homebrew()));
  return value.value();
}

// The invalidation has to precede the read of the future, or the wait could be for the old
// library. For a campaign it is the entries that are invalidated, not the library awaited next; a
// homebrew home invalidates the very provider it awaits.
QCoro::Task<rules::ContentLibrary> CharacterWizardScreen::freshLibrary(bool invalidate) {
  if (const std::optional<QString> campaignId = _home.campaignId()) {
    if (invalidate) _container.invalidate(campaignEntriesProvider(*campaignId));
    auto pending = _container.read(contentLibraryProvider(*campaignId).future());
    co_return co_await std::move(pending);
  }
  if (invalidate) _container.invalidate(scopeLibraryProvider(ContentScope::homebrew()));
  auto pending = _container.read(scopeLibraryProvider(ContentScope::homebrew()).future());
  co_return co_await std::move(pending);
}

void CharacterWizardScreen::watchLibrary() {
  _libraryWatch = watchHomeLibrary([this] { libraryChanged(); });
}

void CharacterWizardScreen::libraryChanged() {
  const platform::AsyncValue<rules::ContentLibrary>& value =
      _home.campaignId() ? _container.read(contentLibraryProvider(*_home.campaignId()))
                         : _container.read(scopeLibraryProvider(ContentScope::homebrew()));
  // The value is tested first, so a state that carries one keeps the editor open even if it also
  // reports an error. Without a value the editor gives way to the busy bar or the error.
  if (value.hasValue()) {
    _library = *value.value();
    rebuild();
    return;
  }
  showAlone(libraryWaitView(value.hasError() ? value.exception() : std::exception_ptr(), QStringLiteral("wizard")));
}

void CharacterWizardScreen::showAlone(QWidget* child) {
  // Deletion waits for the event loop, so the old view is hidden now to keep it from showing
  // beside the new one. Clearing `_frame` also lets Escape work here, as keyPressEvent() tests it.
  if (_frame) {
    _frame->hide();
    _frame->deleteLater();
    _frame = nullptr;
  }
  if (_alone) {
    _alone->hide();
    _alone->deleteLater();
  }
  auto* inner = new QWidget;
  auto* grid = new QVBoxLayout(inner);
  grid->setContentsMargins(16, 8, 8, 16);
  auto* top = new QHBoxLayout;
  top->addStretch(1);
  auto* closeButton = new BrindleIconButton(icons::close, inner);
  closeButton->setObjectName(QStringLiteral("wizard-alone-close"));
  closeButton->setToolTip(QStringLiteral("Close (Esc)"));
  closeButton->setAccessibleName(QStringLiteral("Close"));
  const QPointer<CharacterWizardScreen> self = this;
  closeButton->setOnPressed([self] {
    if (self) self->leave();
  });
  top->addWidget(closeButton);
  grid->addLayout(top);
  grid->addStretch(1);
  grid->addWidget(child, 0, Qt::AlignCenter);
  grid->addStretch(1);
  grid->addSpacing(32);
  auto* panel = new TitleSpreadPanel(inner);
  panel->setObjectName(QStringLiteral("wizard-alone"));
  panel->setFixedSize(aloneWidth, aloneHeight);
  _alone = new TitleBackdrop(centredAlone(panel, Qt::AlignHCenter), this);
  _column->addWidget(_alone);
}

void CharacterWizardScreen::keyPressEvent(QKeyEvent* event) {
  // The alone view leaves directly, without close() and its draft or question; with the frame up,
  // the key is passed on.
  if (event->key() == Qt::Key_Escape && _alone && !_frame) {
    leave();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CharacterWizardScreen::rebuild() {
  if (!_library) return;
  const rules::ContentLibrary lib = *forOwner();
  const rules::CharacterSheet sheet = rules::deriveSheet(_build, lib);
  const std::vector<rules::BuildStep> steps = rules::buildSteps(_build, sheet);
  const std::vector<rules::BuildGap> gaps = rules::buildGaps(_build, sheet, lib, _name.toStdString());
  std::set<rules::BuildStep> gapSteps;
  for (const rules::BuildGap& gap : gaps) gapSteps.insert(gap.step);
  // The opening step is chosen once, at the first rebuild with a library, since it depends on the
  // gaps; later rebuilds must not move the user. It applies to a draft opened without a given
  // step.
  if (!_placed) {
    _placed = true;
    if (_character && _character->draft() && !_givenStep) _step = openingStep(steps, gaps);
  }
  // The steps depend on the build, so the current one is checked against the new list before its
  // position is looked up. Should it still be absent, position 0 is used.
  _step = applicableStep(steps, _step);
  const auto at = std::ranges::find(steps, _step);
  const std::size_t i = at == steps.end() ? 0 : static_cast<std::size_t>(at - steps.begin());
  const bool hasNext = i + 1 < steps.size();
  const bool hasPrev = i >= 1;
  const rules::BuildStep next = hasNext ? steps[i + 1] : _step;
  const rules::BuildStep prev = hasPrev ? steps[i - 1] : _step;

  std::vector<WizardRailStep> rail;
  for (const rules::BuildStep s : steps) {
    // A step not yet reached gets neither mark, so its gaps stay quiet until the user has been
    // there; the current step gets none either. Once reached and left, a step with a gap needs
    // attention and one without is done.
    const bool reachedStep = _reached.contains(s);
    rail.push_back({.label = wizardStepLabel(s),
                    .done = reachedStep && s != _step && !gapSteps.contains(s),
                    .needsAttention = reachedStep && s != _step && gapSteps.contains(s),
                    .reachable = reachedStep});
  }
  const QPointer<CharacterWizardScreen> self = this;
  auto goTo = [self](rules::BuildStep target) {
    return std::function<void()>([self, target] {
      if (self) self->runTask(self->go(target), "Moving in the character builder");
    });
  };
  const bool isEditing = editing();
  // The summary is kept from one rebuild to the next, so a keystroke changes only its text.
  if (_summary) {
    _summary->set(_name, sheet);
  } else {
    _summary = builderSummary(_name, sheet);
  }
  // Two modes share the buttons. While editing, the primary button is "Save" and runs finish(),
  // with "Next" as the secondary. Otherwise the primary walks on until the last step, where it
  // becomes "Finish": with nine steps, a new character at index 7 sees "Next" and at index 8
  // "Finish".
  WizardFrameOptions options{
      .railTitle = isEditing ? QStringLiteral("Editing ") + _saved->name() : QStringLiteral("New character"),
      .aiMark = _saved && _saved->aiGenerated(),
      .steps = std::move(rail),
      .current = static_cast<int>(i),
      .onStep =
          [self, steps](int k) {
            if (self && k >= 0 && k < static_cast<int>(steps.size())) {
              self->runTask(self->go(steps[static_cast<std::size_t>(k)]), "Moving in the character builder");
            }
          },
      .summary = _summary,
      .title = wizardStepTitle(_step),
      .description = wizardStepDescription(_step),
      .body = body(lib, sheet),
      .primaryLabel = isEditing ? QStringLiteral("Save")
                      : hasNext ? QStringLiteral("Next: ") + wizardStepLabel(next)
                                : QStringLiteral("Finish"),
      .onPrimary = !isEditing && hasNext ? goTo(next)
                                      : std::function<void()>([self] {
                                          if (self) self->runTask(self->finish(), "Finishing a character");
                                        }),
      .secondaryLabel = isEditing && hasNext ? std::optional(QStringLiteral("Next: ") + wizardStepLabel(next)) : std::nullopt,
      .onSecondary = isEditing && hasNext ? goTo(next) : nullptr,
      .onBack = hasPrev ? goTo(prev) : nullptr,
      .onForward = hasNext ? goTo(next) : nullptr,
      .onClose =
          [self] {
            if (self) self->runTask(self->close(), "Closing the character builder");
          },
      .busy = _saving,
  };
  showWizardFrame(_frame, _column, this, std::move(options), &_alone);
}

std::optional<rules::ContentLibrary> CharacterWizardScreen::forOwner() const {
  if (!_library) return std::nullopt;
  // The owner of the character as opened: a new character has none and reads the library itself.
  return _library->forOwner(_character ? std::optional<std::string>(_character->ownerId().toStdString()) : std::nullopt);
}

rules::CharacterBuild CharacterWizardScreen::toSave(const rules::ContentLibrary& library) const {
  // The decision keys come from the sheet derived now, so the choices stored follow the decisions
  // that the build still raises. `_build` itself isn't changed here.
  const rules::CharacterSheet sheet = rules::deriveSheet(_build, library);
  std::set<std::string, std::less<>> keys;
  for (const rules::Decision& decision : sheet.fields().decisions) keys.insert(decision.key);
  return _build.withChoicesFor(keys);
}

void CharacterWizardScreen::update(rules::CharacterBuild build) {
  _build = std::move(build);
  rebuild();
}

void CharacterWizardScreen::runTask(QCoro::Task<> task, const char* what) {
  platform::detach(std::move(task), what, AppLog::shared().failureSink(QStringLiteral("builder")));
}

QCoro::Task<> CharacterWizardScreen::go(rules::BuildStep target) {
  const QPointer<CharacterWizardScreen> self = this;
  // Going forward stores the draft first, and a failed save keeps the user on the step; going back
  // doesn't save. The comparison is of enum values, not of positions in the rail.
  if (target > _step) {
    const bool mayGo = co_await saveDraft();
    if (!mayGo) co_return;
  }
  if (!self) co_return;
  _step = target;
  _reached.insert(target);
  rebuild();
}

// True means that the caller may go on, not that something was stored: it is also the result when
// there is nothing to store. False means that the save failed or that the page is gone.
QCoro::Task<bool> CharacterWizardScreen::saveDraft() {
  // A finished character isn't saved on the way, as its edits wait for "Save" or are discarded.
  if (editing() || _saving) co_return true;
  if (!_saved && _build.classes().empty()) co_return true;
  if (_saved && !changed()) co_return true;
  const std::optional<rules::ContentLibrary> library = forOwner();
  if (!library) co_return true;
  const QPointer<CharacterWizardScreen> self = this;
  // Taken before the wait, because the list is refreshed even when the page, and `_container` with
  // it, is gone by then.
  platform::ProviderContainer& container = _container;
  _saving = true;
  rebuild();
  const rules::CharacterBuild start = _build;
  CharactersController& list = controller();
  rules::CharacterBuild build = toSave(*library);
  const QString name = _name.trimmed();
  try {
    Character stored;
    if (!_saved) {
      auto pending = list.create(name, std::move(build), _ownerId, true);
      stored = co_await std::move(pending);
    } else {
      Character changedCharacter = _saved->copyWith({.build = std::move(build),
                                                     .name = name,
                                                     .ownerId = _ownerId.value_or(_saved->ownerId()),
                                                     .tokenImageId = [token = _tokenImageId] { return token; }});
      auto pending = list.save(std::move(changedCharacter));
      stored = co_await std::move(pending);
    }
    charactersStored(container);
    // The character is stored all the same; false just stops the caller from touching the page.
    if (!self) co_return false;
    _saved = stored;
    // If the build hasn't been edited during the wait, the stored form replaces it. Otherwise the
    // newer edits stay: started with A and changed to B meanwhile, the page keeps B, and changed()
    // compares it with what was stored.
    if (_build.isSameAs(start)) _build = stored.build();
    _ownerId = stored.ownerId();
    _saving = false;
    rebuild();
    co_return true;
  } catch (...) {
    if (self) showFailedSave(this, _saving, [this] { rebuild(); }, std::current_exception());
    co_return false;
  }
}

QCoro::Task<> CharacterWizardScreen::finish() {
  const QPointer<CharacterWizardScreen> self = this;
  const std::optional<rules::ContentLibrary> library = forOwner();
  if (!library || _saving) co_return;
  // Gaps are asked about when a new or draft character is finished; saving an edited one goes
  // straight to the name check.
  if (!editing()) {
    const rules::CharacterSheet sheet = rules::deriveSheet(_build, *library);
    const std::vector<rules::BuildGap> gaps = rules::buildGaps(_build, sheet, *library, _name.toStdString());
    if (!gaps.empty()) {
      WizardGapsOptions dialog;
      for (const rules::BuildGap& gap : gaps) {
        const std::string_view stepName = rules::valueName(gap.step);
        dialog.gaps.push_back({.step = QVariant(static_cast<int>(gap.step)),
                               .stepName = QString::fromUtf8(stepName.data(), static_cast<qsizetype>(stepName.size())),
                               .stepLabel = wizardStepLabel(gap.step),
                               .text = QString::fromStdString(gap.label)});
        // A missing name is the one gap that rules out "Finish anyway". It is recognised by its
        // label text, so the comparison depends on the wording that rules::buildGaps uses.
        if (gap.step == rules::BuildStep::about && gap.label == "Name") dialog.blocked = true;
      }
      dialog.blockedReason = QStringLiteral("A character needs a name before it can be finished.");
      auto asked = showWizardGapsDialog(this, std::move(dialog));
      const std::optional<WizardGapsAnswer> answer = co_await std::move(asked);
      if (!self || !answer) co_return;
      if (!answer->finishAnyway) {
        auto moving = go(static_cast<rules::BuildStep>(answer->step.toInt()));
        co_await std::move(moving);
        co_return;
      }
    }
  }
  const QString name = _name.trimmed();
  // An edited character gets here without the dialog, so the name is tested here as well. It is
  // the trimmed name that counts and is stored, so a name of blanks is refused.
  if (name.isEmpty()) {
    BrindleToast::show(this, QStringLiteral("A character needs a name."));
    co_return;
  }
  platform::ProviderContainer& container = _container;
  _saving = true;
  rebuild();
  CharactersController& list = controller();
  rules::CharacterBuild build = toSave(*library);
  // A draft stored along the way sets `_saved`, so the character as opened decides whether this is
  // a creation.
  const bool creating = !_character || _character->draft();
  try {
    Character stored;
    if (!_saved) {
      auto pending = list.create(name, std::move(build), _ownerId);
      stored = co_await std::move(pending);
    } else {
      Character finished = _saved->copyWith({.build = std::move(build),
                                             .draft = false,
                                             .name = name,
                                             .ownerId = _ownerId.value_or(_saved->ownerId()),
                                             .tokenImageId = [token = _tokenImageId] { return token; }});
      auto pending = list.save(std::move(finished));
      stored = co_await std::move(pending);
    }
    charactersStored(container);
    if (!self) co_return;
    _saved = stored;
    Route* route = Route::of(this);
    // A character newly finished in the roster opens on its sheet in the builder's place;
    // otherwise the builder just leaves.
    if (_home.isRoster() && creating && route && route->stack()) {
      // Marked before the replacement, so the pop guard, if asked, lets the route go instead of
      // running close().
      _leave.markLeft();
      auto sheetPage = std::make_unique<CharacterSheetScreen>(_container, _home, stored.id(),
                                                              [](const std::exception_ptr& error) { return describeError(error); });
      route->stack()->replace(*route, std::make_unique<BrindleRoute>(std::move(sheetPage),
                                                                     RouteSettings{QStringLiteral("character-sheet"), {}}));
      co_return;
    }
    leave();
  } catch (...) {
    if (self) showFailedSave(this, _saving, [this] { rebuild(); }, std::current_exception());
  }
}

QCoro::Task<> CharacterWizardScreen::close() {
  if (_saving) co_return;
  const QPointer<CharacterWizardScreen> self = this;
  if (editing()) {
    if (changed()) {
      const QString savedName = _saved ? _saved->name() : _name;
      auto asked = confirm(this, QStringLiteral("The changes to ") + savedName + QStringLiteral(" haven't been saved."),
                           QStringLiteral("Discard changes?"), QStringLiteral("Discard"), QStringLiteral("Cancel"));
      const bool discard = co_await std::move(asked);
      if (!self || !discard) co_return;
    }
  } else if (_library) {
    // Without a library this is skipped and the page leaves at once. A failed save keeps the page
    // open with its error, while a new builder without a class has nothing to store and closes.
    const bool stored = co_await saveDraft();
    if (!self || !stored) co_return;
  }
  leave();
}

void CharacterWizardScreen::leave() { _leave.leave(this); }

QCoro::Task<> CharacterWizardScreen::rollScores() {
  if (const std::optional<QString> unavailable = rollUnavailable()) {
    BrindleToast::show(this, *unavailable);
    co_return;
  }
  if (_saving) {
    BrindleToast::show(this, QStringLiteral("Wait for the character to save, then roll."));
    co_return;
  }
  const QPointer<CharacterWizardScreen> self = this;
  // The roll is made on the stored character by its id, so a new or draft one is saved first. A
  // finished one is rolled as stored, and its unsaved edits stay on the page.
  if (!editing()) {
    const bool stored = co_await saveDraft();
    if (!stored) co_return;
  }
  // saveDraft() can allow going on without storing anything, for example without a library, so
  // `_saved` is tested as well.
  if (!self || !_saved) co_return;
  const Character before = *_saved;
  CharactersController& list = controller();
  try {
    auto pending = list.rollAbilityScores(before.id());
    const Character rolled = co_await std::move(pending);
    if (!self) co_return;
    _saved = rolled;
    // Without unsaved edits the rolled build is taken whole. With them, just the four ability
    // fields are merged in: a skill picked but not saved survives, and the rolled scores replace
    // the old ones.
    if (_build.isSameAs(before.build())) {
      _build = rolled.build();
    } else {
      const rules::CharacterBuild& got = rolled.build();
      _build = _build.copyWith({.abilityMethod = got.abilityMethod(),
                                .scores = got.scores(),
                                .abilityRolls = got.abilityRolls(),
                                .pastAbilityRolls = got.pastAbilityRolls()});
    }
    rebuild();
  } catch (...) {
    // No showFailedSave() here: the roll doesn't set `_saving`, so there is no busy state to undo.
    if (self) showError(this, std::current_exception());
  }
}

}  // namespace app::characters
