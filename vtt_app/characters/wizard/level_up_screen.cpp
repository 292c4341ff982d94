/*
 * Runs a character through gaining one level, as a wizard whose steps depend on what that level
 * brings. The library listener calls libraryChanged(), which stores the content library and calls
 * rebuild(). That derives a sheet for the stored build and one for the levelled build, compares
 * them, and works out the steps, rail, body and buttons from the difference. Picks go the other
 * way: they replace _newBuild or _roll and call rebuild() again, so nothing on the page is patched
 * in place. The stored character stays untouched until finish() saves a levelled copy, and the
 * coroutines check a QPointer after waiting because the page can be gone by then.
 */
#include "vtt_app/characters/wizard/level_up_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRandomGenerator>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <utility>

#include "platform/state/detached_task.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/wizard/content_editor_hooks.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content/content_scope.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/keyed_rows.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_rules/class_data.h"
#include "vtt_rules/enum_words.h"
#include "vtt_rules/sheet/build_steps.h"
#include "vtt_rules/sheet/derive/derive_sheet.h"

namespace app::characters {

namespace {

using rules::LevelUpStep;

QString levelUpStepLabel(LevelUpStep step) {
  const std::string_view label = rules::label(step);
  // The size is passed along because a string_view need not end in a null character.
  return QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
}

// Titles the page for a step. Only the what's-new step uses the levelled class: a Wizard reaching
// level 5 gives "What's new at Wizard 5", and with no class picked the title stays general.
QString levelUpStepTitle(LevelUpStep step, const std::optional<rules::SheetClass>& levelled) {
  switch (step) {
    case LevelUpStep::characterClass:
      return QStringLiteral("Which class gains the level?");
    case LevelUpStep::hitPoints:
      return QStringLiteral("Hit points");
    case LevelUpStep::whatsNew:
      if (!levelled) return QStringLiteral("What's new");
      return QStringLiteral("What's new at ") + QString::fromStdString(levelled->entry.name()) + QLatin1Char(' ') +
             QString::number(levelled->level);
    case LevelUpStep::subclass:
      return QStringLiteral("Pick your subclass");
    case LevelUpStep::improvement:
      return QStringLiteral("Ability Score Improvement or feat");
    case LevelUpStep::choices:
      return QStringLiteral("New choices");
    case LevelUpStep::spells:
      return QStringLiteral("New spells");
    case LevelUpStep::review:
      return QStringLiteral("Review");
  }
  // Reached only by a value outside the enumerators, since each case above returns.
  return {};
}

QString levelUpStepDescription(LevelUpStep step) {
  switch (step) {
    case LevelUpStep::characterClass:
      return QStringLiteral(
          "A level goes to one class. Take it in a class you have, or start a new one (multiclassing), which needs 13 "
          "in its primary ability and in each of yours.");
    case LevelUpStep::hitPoints:
      return QStringLiteral("Each level adds a hit die to your hit points, plus your Constitution modifier.");
    case LevelUpStep::whatsNew:
      return QStringLiteral("The features this level gives you.");
    case LevelUpStep::subclass:
      return QStringLiteral("Your class branches here. A subclass shapes the rest of its features.");
    case LevelUpStep::improvement:
      return QStringLiteral(
          "Raise your ability scores with the Ability Score Improvement feat, or take another feat you qualify for.");
    case LevelUpStep::choices:
      return QStringLiteral("Choices this level asks you to make.");
    case LevelUpStep::spells:
      return QStringLiteral("Your class knows more spells now. Pick them, and prepare any new ones.");
    case LevelUpStep::review:
      return QStringLiteral("Check the new level, then finish.");
  }
  return {};
}

// A decision the choices step counts against the level: not free text, languages or equipment.
bool levelUpChoiceCounts(const rules::Decision& decision) {
  return decision.kind != rules::DecisionKind::text && decision.topic != rules::DecisionTopic::languages &&
         decision.topic != rules::DecisionTopic::equipment;
}

}  // namespace

const platform::Provider<HitDieRoller> hitDieRollerProvider{[](platform::Ref&) {
  // The upper bound of bounded() is exclusive, so 8 sides asks for 1 up to but not including 9 and
  // yields 1 to 8. Raising sides to at least 1 keeps the range from being empty: 0 sides always
  // rolls 1.
  return HitDieRoller{[](int sides) { return QRandomGenerator::global()->bounded(1, std::max(sides, 1) + 1); }};
}};

// Builds one line of text from the spell changes, one part per caster and then one per changed
// slot level, joined with middle dots. A caster with 1 more cantrip and 2 more prepared spells
// reads "Wizard: 1 more cantrip, 2 more prepared".
QString levelUpSpellNews(const rules::LevelUpChanges& changes) {
  QStringList parts;
  for (const rules::SpellChange& change : changes.spells) {
    QStringList growth;
    if (change.cantrips == 1) growth << QStringLiteral("1 more cantrip");
    if (change.cantrips > 1) growth << QString::number(change.cantrips) + QStringLiteral(" more cantrips");
    if (change.prepared > 0) growth << QString::number(change.prepared) + QStringLiteral(" more prepared");
    parts << QString::fromStdString(change.caster) + QStringLiteral(": ") + growth.join(QStringLiteral(", "));
  }
  // Each slot level maps to a pair of counts, old first and new second, so 2 slots growing to 3 at
  // level 1 reads "Level 1 slots: 2 → 3".
  for (const auto& [level, counts] : levelUpSlots(changes)) {
    parts << QStringLiteral("Level %1 slots: %2 \u2192 %3").arg(level).arg(counts.first).arg(counts.second);
  }
  return parts.join(QStringLiteral(" \u00b7 "));
}

LevelUpScreen::LevelUpScreen(platform::ProviderContainer& container, CharacterHome home, Character character,
                             QWidget* parent)
    : QWidget(parent), _container(container), _home(std::move(home)), _character(std::move(character)) {
  setObjectName(QStringLiteral("level-up"));
  setFocusPolicy(Qt::StrongFocus);
  const std::vector<rules::ClassLevel>& classes = _character.build().classes();
  // The last class in the build is preselected, so the first rebuild can already show a levelled
  // sheet. A build without classes leaves _classId empty, and _newBuild then stays empty until
  // pickClass().
  if (!classes.empty()) _classId = classes.back().classId();
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(0);
  // Nothing is done when the list changes. The subscription is simply held for as long as the page
  // is, on the same provider that finish() saves through.
  _listWatch = _container.listen(charactersProvider(_home.campaignId()), [](const auto&) {});
  auto changed = [this](const auto&) { libraryChanged(); };
  if (const std::optional<QString> campaignId = _home.campaignId()) {
    // With fireImmediately the callback runs while the constructor is still going, and it adds
    // widgets to _column. The layout and _classId therefore have to be set up before this point.
    _libraryWatch = _container.listen(contentLibraryProvider(*campaignId), changed, {.fireImmediately = true});
  } else {
    _libraryWatch = _container.listen(scopeLibraryProvider(ContentScope::homebrew()), changed, {.fireImmediately = true});
  }
}

LevelUpScreen::~LevelUpScreen() = default;

Route* LevelUpScreen::open(QWidget* context, platform::ProviderContainer& container, CharacterHome home,
                           Character character) {
  auto page = std::make_unique<LevelUpScreen>(container, std::move(home), std::move(character));
  // Both this pointer and the reference to _leave are taken before the page is moved into the call
  // below. Moving the unique_ptr doesn't move the page itself, so they stay valid.
  const QPointer<LevelUpScreen> self = page.get();
  // Only the page's own leave pops it; every other pop asks `close` first.
  const OwnLeave& leaving = page->_leave;
  return openGuardedTitlePage(
      context, std::move(page), leaving, [self] { return self->close(); }, "Closing the level-up screen",
      QStringLiteral("level-up"));
}

WizardFrame* LevelUpScreen::frame() const { return _frame; }

// Gives the library as this character's owner sees it, or nothing while no value has loaded. A
// campaign character reads the campaign's library, any other the homebrew scope.
std::optional<rules::ContentLibrary> LevelUpScreen::libraryNow() const {
  const platform::AsyncValue<rules::ContentLibrary>& value =
      _home.campaignId() ? _container.read(contentLibraryProvider(*_home.campaignId()))
                         : _container.read(scopeLibraryProvider(ContentScope::homebrew()));
  if (!value.hasValue()) return std::nullopt;
  // The owner sees the entries ranked for them.
  return value.value()->forOwner(_character.ownerId().toStdString());
}

// Handles every library event: a value refreshes the page, while loading or an error shows a
// waiting view only if no frame has been built yet.
void LevelUpScreen::libraryChanged() {
  const platform::AsyncValue<rules::ContentLibrary>& value =
      _home.campaignId() ? _container.read(contentLibraryProvider(*_home.campaignId()))
                         : _container.read(scopeLibraryProvider(ContentScope::homebrew()));
  if (value.hasValue()) {
    _library = libraryNow();
    rebuild();
    return;
  }
  if (_frame) return;  // a reload keeps the page on show
  // A null exception_ptr means still loading; a set one carries the error for the view to show.
  showAlone(libraryWaitView(value.hasError() ? value.exception() : std::exception_ptr(), QStringLiteral("level-up")));
}

void LevelUpScreen::showAlone(QWidget* child) {
  if (_alone) {
    // Hidden at once because deleteLater() waits for the event loop, and until then the old view
    // would share the column with the new one.
    _alone->hide();
    _alone->deleteLater();
  }
  _alone = new TitleBackdrop(centredAlone(child, Qt::AlignCenter), this);
  _column->addWidget(_alone);
  // The page takes the focus so that keyPressEvent() receives Esc while there is no frame.
  setFocus();
}

void LevelUpScreen::keyPressEvent(QKeyEvent* event) {
  // Without the frame (loading, or the library failed) Esc is the page's only way back.
  if (event->key() == Qt::Key_Escape && !_frame) {
    if (PageStack* stack = PageStack::of(this)) stack->maybePop();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Picks the table rules by precedence: the library's own, then those stored in the build, then the
// defaults.
rules::TableRules LevelUpScreen::rulesOf(const rules::CharacterBuild& build) const {
  if (_library && _library->tableRules()) return *_library->tableRules();
  if (build.tableRules()) return *build.tableRules();
  return rules::TableRules();
}

// Tells whether this level's hit points need a die roll. The table decides when its rule is rolled
// or fixed; only under playerChoice does the build's own method count.
bool LevelUpScreen::rollsHitPoints(const rules::CharacterBuild& build) const {
  switch (rulesOf(build).hitPoints()) {
    case rules::HitPointRule::rolled:
      return true;
    case rules::HitPointRule::fixed:
      return false;
    case rules::HitPointRule::playerChoice:
      return build.hitPoints() == rules::HitPointMethod::rolled;
  }
  return false;
}

// Looks up the class's hit die in the library. Empty when no library has loaded, the class isn't
// in it, or its data doesn't parse as class data.
std::optional<int> LevelUpScreen::hitDie(const std::string& classId) const {
  if (!_library) return std::nullopt;
  const rules::ContentEntry* entry = _library->ofKindById(rules::ContentKind::characterClass, classId);
  const auto* data = entry ? entry->parsedAs<rules::ClassData>() : nullptr;
  if (!data) return std::nullopt;
  return data->hitDie();
}

rules::CharacterBuild LevelUpScreen::levelled(const std::string& classId) const {
  // Starts from the stored build and not from _newBuild, so picking classes again and again still
  // adds just one level.
  const rules::CharacterBuild build = rules::withLevelIn(_character.build(), classId);
  if (!rollsHitPoints(build)) return build;
  // _roll can still be empty here; missing() then flags the hit points step once the user has
  // moved past it.
  return rules::withHitPointRoll(build, classId, _roll, hitDie(classId));
}

// Works out which steps this level needs, in the order they are shown. Class, hit points, what's
// new and review are always there; the others appear only when the level gives them something to
// ask or show.
std::vector<LevelUpStep> LevelUpScreen::stepsFor(const Derived& derived) const {
  std::vector<LevelUpStep> steps{LevelUpStep::characterClass, LevelUpStep::hitPoints, LevelUpStep::whatsNew};
  if (derived.levelled && _classId) {
    const auto* data = derived.levelled->entry.parsedAs<rules::ClassData>();
    // Level 3 stands in when the class data can't be parsed.
    const int subclassLevel = data ? data->subclassLevel() : 3;
    const std::vector<rules::ClassLevel>& stored = _character.build().classes();
    const auto had = std::ranges::find_if(stored, [&](const rules::ClassLevel& c) { return c.classId() == *_classId; });
    // Looks at the stored build, not the new one, so the step doesn't vanish as soon as a subclass
    // is picked. A class going from 2 to 3 with no subclass gets the step, and so does one already
    // past that level that never chose. A class newly started at level 1 doesn't when its subclass
    // comes at 3.
    if (derived.levelled->level >= subclassLevel && (had == stored.end() || !had->subclassId())) {
      steps.push_back(LevelUpStep::subclass);
    }
  }
  const auto& decisions = derived.changes.decisions;
  // Feat decisions get a step of their own and all other topics share the choices step, so one
  // level can show both.
  if (std::ranges::any_of(decisions, [](const rules::Decision& d) { return d.topic == rules::DecisionTopic::feats; })) {
    steps.push_back(LevelUpStep::improvement);
  }
  if (std::ranges::any_of(decisions, [](const rules::Decision& d) { return d.topic != rules::DecisionTopic::feats; })) {
    steps.push_back(LevelUpStep::choices);
  }
  const bool moreSpells = std::ranges::any_of(derived.changes.spells, [](const rules::SpellChange& change) {
    return change.cantrips > 0 || change.prepared > 0;
  });
  // New slots alone are enough to show the step, even when there is no spell to pick.
  if (moreSpells || !levelUpSlots(derived.changes).empty()) steps.push_back(LevelUpStep::spells);
  steps.push_back(LevelUpStep::review);
  return steps;
}

// Tells whether a step still lacks an answer. The rail uses it to mark steps the user has passed;
// it doesn't stop them from moving on or finishing.
bool LevelUpScreen::missing(LevelUpStep step, const Derived& derived) const {
  const auto& decisions = derived.changes.decisions;
  switch (step) {
    case LevelUpStep::characterClass:
      return !_newBuild;
    case LevelUpStep::hitPoints:
      // A roll is missing only when the rules call for one; with fixed hit points this step is
      // complete from the start.
      return _newBuild && rollsHitPoints(*_newBuild) && !_roll;
    case LevelUpStep::subclass:
      // Reads the subclass from the derived sheet, so the mark goes away only once the derived
      // class carries a subclass.
      return !derived.levelled || !derived.levelled->subclass;
    case LevelUpStep::improvement:
      return std::ranges::any_of(decisions, [](const rules::Decision& d) {
        return d.topic == rules::DecisionTopic::feats && !d.isComplete();
      });
    case LevelUpStep::choices:
      return std::ranges::any_of(decisions, [](const rules::Decision& d) {
        // Languages, equipment and free text can bring up the choices step without ever marking it
        // as incomplete.
        return d.topic != rules::DecisionTopic::feats && levelUpChoiceCounts(d) && !d.isComplete();
      });
    case LevelUpStep::spells:
      // Uses the gaps found in the whole new build, filtered to spells, and not just the spells
      // this level added.
      return std::ranges::any_of(derived.gaps, [](const rules::BuildGap& gap) { return gap.step == rules::BuildStep::spells; });
    case LevelUpStep::whatsNew:
    case LevelUpStep::review:
      return false;
  }
  return false;
}

// Returns the rail's summary with the name and the old and new level and hit points, creating the
// widgets on the first call only.
QWidget* LevelUpScreen::summary(const Derived& derived) {
  // Kept from one rebuild to the next, so a change moves only its texts and the rail keeps its layout.
  if (!_summary) {
    const TextTheme& text = appTheme().text;
    _summary = new QWidget;
    _summary->setObjectName(QStringLiteral("level-up-summary"));
    auto* column = new QVBoxLayout(_summary);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    _summaryName = styledLabel(QString(), text.titleSmall, _summary);
    _summaryName->setWordWrap(true);
    column->addWidget(_summaryName);
    _summaryLevel = styledLabel(QString(), text.bodySmall, _summary);
    column->addWidget(_summaryLevel);
    _summaryHp = styledLabel(QString(), text.bodySmall, _summary);
    column->addWidget(_summaryHp);
  }
  const auto& before = derived.before.fields();
  const auto& after = derived.after.fields();
  _summaryName->setText(_character.name());
  _summaryLevel->setText(QStringLiteral("Level %1 \u2192 %2").arg(before.level).arg(after.level));
  _summaryHp->setText(QStringLiteral("HP %1 \u2192 %2").arg(before.maxHp).arg(after.maxHp));
  return _summary;
}

// Derives everything the page shows from _library, _character, _newBuild and _step, then hands it
// to the wizard frame. Every change of state ends here. It does nothing until a library has
// loaded.
void LevelUpScreen::rebuild() {
  if (!_library) return;
  const rules::ContentLibrary& lib = *_library;
  // The sheet before the level depends only on the stored build and the library, so it is derived
  // again only when the library differs from the one it was made with. The sheet after the level
  // is derived on every rebuild.
  if (!_before || !_before->first.isSameAs(lib)) {
    _before.emplace(lib, rules::deriveSheet(_character.build(), lib));
    ++_beforeDerivations;
  }
  // Waits for the library because the hit die and table rules come from it. Once a build exists it
  // is kept, so a library reload doesn't throw away the user's picks.
  if (!_newBuild && _classId) _newBuild = levelled(*_classId);
  const rules::CharacterSheet& before = _before->second;
  // Without a new build the sheet is compared with itself, which lets the page show the class step
  // before any class is chosen.
  const rules::CharacterSheet after = _newBuild ? rules::deriveSheet(*_newBuild, lib) : before;
  Derived derived{.library = lib,
                  .before = before,
                  .after = after,
                  .changes = rules::levelUpChanges(before, after),
                  .levelled = std::nullopt,
                  .gaps = {}};
  if (_classId) {
    for (const rules::SheetClass& sheetClass : after.fields().classes) {
      // Takes the class from the sheet after the level, so its level is the new one.
      if (sheetClass.entry.id() == *_classId) derived.levelled = sheetClass;
    }
  }
  if (_newBuild) derived.gaps = rules::buildGaps(*_newBuild, after, lib, _character.name().toStdString());

  _steps = stepsFor(derived);
  // A change can remove the step being shown, for example when a reloaded library no longer offers
  // its decisions. Review is in every list, so the search below always finds an entry.
  if (std::ranges::find(_steps, _step) == _steps.end()) _step = LevelUpStep::review;
  const auto at = std::ranges::find(_steps, _step);
  const auto i = static_cast<std::size_t>(at - _steps.begin());
  // With four steps, index 3 gives 4 < 4, so there is no next step and the main button becomes
  // Finish. Index 0 has no previous step. In both cases the current step fills in for the missing
  // one, and the has flags keep it from being used as a target.
  const bool hasNext = i + 1 < _steps.size();
  const bool hasPrevious = i >= 1;
  const LevelUpStep next = hasNext ? _steps[i + 1] : _step;
  const LevelUpStep previous = hasPrevious ? _steps[i - 1] : _step;

  std::vector<WizardRailStep> rail;
  for (std::size_t k = 0; k < _steps.size(); ++k) {
    const bool passed = k < i;
    // Only steps before the current one can need attention, so nothing is flagged before the user
    // has had a chance to answer it.
    const bool lacks = passed && missing(_steps[k], derived);
    rail.push_back({.label = levelUpStepLabel(_steps[k]),
                    .done = passed && !lacks,
                    .needsAttention = lacks,
                    .reachable = _newBuild.has_value()});
  }
  // The frame's callbacks hold this guarded pointer, so one that runs after the page is destroyed
  // does nothing.
  const QPointer<LevelUpScreen> self = this;
  auto goTo = [self](LevelUpStep target) {
    return std::function<void()>([self, target] {
      if (self) self->go(target);
    });
  };
  std::function<void()> primary = nullptr;
  // Without a levelled build there is nothing to move on to or save, so the main action stays
  // null.
  if (_newBuild) {
    primary = hasNext ? goTo(next) : std::function<void()>([self] {
      if (self) self->runTask(self->finish(), "Finishing a level-up");
    });
  }
  WizardFrameOptions options{
      .railTitle = QStringLiteral("Level up \u00b7 ") + _character.name(),
      .aiMark = _character.aiGenerated(),
      .steps = std::move(rail),
      .current = static_cast<int>(i),
      .onStep =
          [self](int k) {
            // The index is checked against the current _steps, which may have become shorter since
            // the rail was drawn.
            if (self && k >= 0 && k < static_cast<int>(self->_steps.size())) self->go(self->_steps[static_cast<std::size_t>(k)]);
          },
      .summary = summary(derived),
      .title = levelUpStepTitle(_step, derived.levelled),
      .description = levelUpStepDescription(_step),
      .body = body(derived),
      .primaryLabel = hasNext ? QStringLiteral("Next: ") + levelUpStepLabel(next) : QStringLiteral("Finish"),
      .onPrimary = std::move(primary),
      .onBack = hasPrevious ? goTo(previous) : nullptr,
      .onForward = hasNext && _newBuild ? goTo(next) : nullptr,
      .onClose =
          [self] {
            if (self) self->runTask(self->close(), "Closing the level-up screen");
          },
      .busy = _saving,
  };
  showWizardFrame(_frame, _column, this, std::move(options), &_alone);
}

// Moves to a step and redraws. Ignored while saving, so the page stays where it was until the save
// ends.
void LevelUpScreen::go(LevelUpStep step) {
  if (_saving) return;
  _step = step;
  rebuild();
}

// Starts the level over in another class. The roll is cleared because it belonged to the previous
// class's die, and levelled() builds from the stored character, so picks made for the earlier
// class go too.
void LevelUpScreen::pickClass(const std::string& classId) {
  _classId = classId;
  _roll = std::nullopt;
  _newBuild = levelled(classId);
  rebuild();
}

void LevelUpScreen::setRoll(std::optional<int> value) {
  if (!_classId || !_newBuild) return;
  _roll = value;
  // Changes the roll on the current build instead of calling levelled() again, which would lose
  // the subclass and choices already made.
  _newBuild = rules::withHitPointRoll(*_newBuild, *_classId, value, hitDie(*_classId));
  rebuild();
}

void LevelUpScreen::setSubclass(const std::string& subclassId) {
  if (!_newBuild) return;
  std::vector<rules::ClassLevel> classes = _newBuild->classes();
  for (rules::ClassLevel& level : classes) {
    // Only the entry for the class gaining the level changes; a multiclass character's other
    // subclasses stay as they are.
    if (_classId && level.classId() == *_classId) level = level.copyWith({.subclassId = subclassId});
  }
  update(_newBuild->copyWith({.classes = std::move(classes)}));
}

// Records the picks for one decision under its key. Ignored before there is a levelled build.
void LevelUpScreen::choose(const std::string& key, std::vector<std::string> picks) {
  if (_newBuild) update(_newBuild->choose(key, std::move(picks)));
}

void LevelUpScreen::update(rules::CharacterBuild build) {
  _newBuild = std::move(build);
  rebuild();
}

void LevelUpScreen::toggleReset(const std::string& key) {
  // erase() returns how many keys it removed, so 0 means the key wasn't marked and it is added.
  // Marked adjustments are dropped only in finish(); until then the sheet on show still includes
  // them.
  if (!_resets.erase(key)) _resets.insert(key);
  rebuild();
}

namespace {

CharactersController& levelUpController(platform::ProviderContainer& container, const CharacterHome& home) {
  return container.read(charactersProvider(home.campaignId()).notifier());
}

}  // namespace

// Saves the levelled character and leaves the page. The build is first cleared of reset
// adjustments, then derived once more to see which decisions remain, and only the choices for
// those are stored.
QCoro::Task<> LevelUpScreen::finish() {
  if (!_newBuild || !_library || _saving) co_return;
  const QPointer<LevelUpScreen> self = this;
  // Set before the first wait, so a second Finish, a step change or a close is ignored during the
  // save. The rebuild shows the frame as busy.
  _saving = true;
  rebuild();
  const rules::ContentLibrary library = *_library;
  rules::AdjustmentMap kept;
  for (const auto& [key, adjustment] : _newBuild->adjustments()) {
    if (!_resets.contains(key)) kept.set(key, adjustment);
  }
  const rules::CharacterBuild adjusted = _newBuild->copyWith({.adjustments = std::move(kept)});
  // Picks for decisions the new level no longer offers are not stored.
  const rules::CharacterSheet sheet = rules::deriveSheet(adjusted, library);
  std::set<std::string, std::less<>> keys;
  for (const rules::Decision& decision : sheet.fields().decisions) keys.insert(decision.key);
  // _character itself isn't changed, so after a failed save the page still holds the stored level
  // to build on.
  Character levelledUp = _character.copyWith({.build = adjusted.withChoicesFor(keys)});
  CharactersController& list = levelUpController(_container, _home);
  try {
    auto pending = list.save(std::move(levelledUp));
    co_await std::move(pending);
    // The page may have been destroyed during the save, so no member may be touched before this
    // check.
    if (!self) co_return;
    leave();
  } catch (...) {
    if (self) showFailedSave(this, _saving, [this] { rebuild(); }, std::current_exception());
  }
}

// Leaves the page, asking first if a levelled build would be lost. Since a preselected class gives
// such a build as soon as the library loads, the question can come before the user has picked
// anything.
QCoro::Task<> LevelUpScreen::close() {
  if (_saving) co_return;
  if (!_newBuild) {
    leave();
    co_return;
  }
  const QPointer<LevelUpScreen> self = this;
  auto asked = confirm(this, _character.name() + QStringLiteral("'s new level hasn't been saved."),
                       QStringLiteral("Leave without levelling up?"), QStringLiteral("Leave"), QStringLiteral("Cancel"));
  const bool leaving = co_await std::move(asked);
  // Cancelling the dialog and losing the page both end here, without leaving.
  if (!self || !leaving) co_return;
  leave();
}

void LevelUpScreen::leave() { _leave.leave(this); }

// Runs a coroutine that nobody waits for; a failure that escapes it goes to the app log under the
// level-up name.
void LevelUpScreen::runTask(QCoro::Task<> task, const char* what) {
  platform::detach(std::move(task), what, AppLog::shared().failureSink(QStringLiteral("level-up")));
}

// Creating homebrew from the screen.

QCoro::Task<std::optional<rules::ContentLibrary>> LevelUpScreen::freshLibrary() {
  if (const std::optional<QString> campaignId = _home.campaignId()) {
    // Invalidating has to come before the read, or the future could deliver the library from
    // before the new entry. In a campaign it is the entries that are invalidated, while the
    // library is what gets awaited.
    _container.invalidate(campaignEntriesProvider(*campaignId));
    auto pending = _container.read(contentLibraryProvider(*campaignId).future());
    co_return co_await std::move(pending);
  }
  _container.invalidate(scopeLibraryProvider(ContentScope::homebrew()));
  auto pending = _container.read(scopeLibraryProvider(ContentScope::homebrew()).future());
  co_return co_await std::move(pending);
}

// Opens the content editor and returns the new entry once the library has been reloaded. Empty
// when there is no editor hook, no entry came back, the page is gone, or the reload failed.
QCoro::Task<std::optional<rules::ContentEntry>> LevelUpScreen::openEditor(rules::ContentKind kind,
                                                                          std::optional<std::string> parentId,
                                                                          std::optional<base::Json> newData) {
  const ContentEditorHooks hooks = _container.read(contentEditorHooksProvider);
  if (!hooks.openEditor) co_return std::nullopt;
  const QPointer<LevelUpScreen> self = this;
  const std::optional<Campaign>& campaign = _home.campaign();
  ContentScope scope = campaign ? ContentScope::ofCampaign(*campaign) : ContentScope::homebrew();
  auto editing = hooks.openEditor(this, _container, std::move(scope), kind, std::move(parentId), std::move(newData));
  std::optional<rules::ContentEntry> entry = co_await std::move(editing);
  // Checked before the reload because freshLibrary() uses the page's members.
  if (!entry || !self) co_return std::nullopt;
  try {
    auto loading = freshLibrary();
    // The library itself isn't needed here. Waiting for it means the caller picks the entry only
    // after the reload has finished.
    co_await std::move(loading);
  } catch (...) {
    // The entry is stored; it can be picked once the library loads.
    if (self) showError(this, std::current_exception());
    co_return std::nullopt;
  }
  if (!self) co_return std::nullopt;
  co_return entry;
}

// Creates a feat for an open decision and picks it there. The parameters are taken by value
// because the coroutine outlives the call that started it, and the decision's key is needed after
// the editor closes.
QCoro::Task<> LevelUpScreen::createFeat(rules::Decision decision, int level) {
  const ContentEditorHooks hooks = _container.read(contentEditorHooksProvider);
  if (!hooks.newFeatFor) co_return;
  const QPointer<LevelUpScreen> self = this;
  std::optional<base::Json> data = hooks.newFeatFor(decision, level);
  auto editing = openEditor(rules::ContentKind::feat, std::nullopt, std::move(data));
  const std::optional<rules::ContentEntry> entry = co_await std::move(editing);
  // The build is checked after the wait and the pick goes onto its current state, so changes made
  // while the editor was open are kept.
  if (!entry || !self || !_newBuild) co_return;
  update(_newBuild->choose(decision.key, {entry->id()}));
}

QCoro::Task<> LevelUpScreen::createSubclass(std::string classId) {
  const QPointer<LevelUpScreen> self = this;
  // The class id goes along as the parent of the new subclass, and no starting data is given.
  auto editing = openEditor(rules::ContentKind::subclass, std::move(classId), std::nullopt);
  const std::optional<rules::ContentEntry> entry = co_await std::move(editing);
  if (!entry || !self) co_return;
  setSubclass(entry->id());
}

// Creates a spell in the campaign's scope, or in homebrew without a campaign, and returns what the
// hook gives back. It neither picks the spell nor reloads the library.
QCoro::Task<std::optional<rules::ContentEntry>> LevelUpScreen::createSpell(std::optional<std::string> classKey) {
  const ContentEditorHooks hooks = _container.read(contentEditorHooksProvider);
  if (!hooks.createCustomSpell) co_return std::nullopt;
  const std::optional<Campaign>& campaign = _home.campaign();
  ContentScope scope = campaign ? ContentScope::ofCampaign(*campaign) : ContentScope::homebrew();
  auto creating = hooks.createCustomSpell(this, _container, std::move(scope), std::move(classKey));
  co_return co_await std::move(creating);
}

}  // namespace app::characters
