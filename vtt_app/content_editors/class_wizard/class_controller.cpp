/*
 * Holds the working JSON of a class under edit and builds the wizard pages that write into it.
 * Editing pages get a pointer to `_data`, report edits through touched() and listen to `changed`
 * to redraw. The features and equipment pages can be handed back as they are, because a spell or
 * item being made may still have to write into them; the other pages are built on every request.
 * Pages copy the openers and the class key when built, so those have to be set first. saved()
 * works on a copy, which keeps derived columns out of the working data.
 */
#include "vtt_app/content_editors/class_wizard/class_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>
#include <memory>
#include <utility>

#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content_editors/class_wizard/class_steps.h"
#include "vtt_app/content_editors/class_wizard/spellcasting_step.h"
#include "vtt_app/content_editors/content_editor_screen.h"
#include "vtt_app/content_editors/equipment/starting_packages_step.h"
#include "vtt_app/content_editors/features/feature_lists.h"
#include "vtt_app/content_editors/modifiers/modifier_context.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_rules/class_table.h"
#include "vtt_rules/feature_keys.h"
#include "vtt_rules/item_draft.h"

namespace app::content_editors {

using base::Json;

// The base takes only the name, so the parent is set here. Loading goes through take(), which
// inside a constructor runs this class's own version, so opening and later reloading prepare the
// data alike.
ClassRulesController::ClassRulesController(const Json& data, QString name, QObject* parent)
    : RulesController(std::move(name)) {
  setParent(parent);
  take(data);
}

std::vector<RulesStep<ClassStep>> ClassRulesController::steps() const { return everyStep<ClassStep>(); }

namespace {

// A missing or non-integer level reads as 3, and others are held to 1 to 20: 0 gives 1 and 25
// gives 20. The clamp runs on 64 bits before the cast, so 4294967299 gives 20 rather than wrapping
// to 3. The data itself is not corrected.
int subclassLevelOf(const Json& data) {
  const auto found = data.find("subclassLevel");
  if (found == data.end() || !found->is_number_integer()) return 3;
  return static_cast<int>(std::clamp<std::int64_t>(found->get<std::int64_t>(), 1, 20));
}

// Parameters are taken by value because a coroutine keeps them in its frame, where they outlast
// the callback that started it. The result is empty when there is no opener, when the page is
// already gone, or when the editor gives back no entry.
QCoro::Task<std::optional<rules::KeyedName>> createClassSpell(ClassEntryOpener open, QPointer<QWidget> context,
                                                              std::optional<std::string> classKey) {
  Json data = newContentData(rules::ContentKind::spell);
  // A stored class puts its key in the new spell's list; a class without a key yet leaves the list
  // empty.
  data["classes"] = classKey ? Json::array({*classKey}) : Json::array();
  if (!open || !context) co_return std::nullopt;
  auto opening = open(context.data(), std::move(data));
  const std::optional<rules::ContentEntry> made = co_await std::move(opening);
  if (!made) co_return std::nullopt;
  co_return rules::KeyedName{made->key(), made->name()};
}

// `made`, counted in `making` until it is back.
QCoro::Task<std::optional<rules::KeyedName>> countedSpell(QCoro::Task<std::optional<rules::KeyedName>> made,
                                                          std::shared_ptr<int> making) {
  ++*making;
  // A shared_ptr runs its deleter even for a null pointer, so this acts as a scope guard: the
  // count drops on a normal return, on an exception and when the frame is destroyed. Locals are
  // gone before the awaiting caller resumes, so by the time that caller writes its spell into the
  // page, this spell no longer holds back takePendingLibrary. The count is shared, so it also
  // survives the controller.
  const std::shared_ptr<void> back(nullptr, [making](void*) { --*making; });
  co_return co_await std::move(made);
}

QCoro::Task<std::optional<rules::ContentEntry>> createClassItem(ClassEntryOpener open, QPointer<QWidget> context,
                                                                std::optional<rules::ItemCategory> category) {
  // Without a category the new item starts as a weapon.
  Json data = rules::newItemData(category.value_or(rules::ItemCategory::weapon));
  if (!open || !context) co_return std::nullopt;
  auto opening = open(context.data(), std::move(data));
  co_return co_await std::move(opening);
}

}  // namespace

// Stores the revision along with the page; page() hands the widget back only while both the step
// and that number still match.
void ClassRulesController::keep(QWidget* page, ClassStep step) {
  _keptPage = page;
  _keptStep = step;
  _keptRevision = revision();
}

void ClassRulesController::takePendingLibrary() {
  // Keeping the equipment page does not clear `_keptPanes`, so the step has to be compared as
  // well. When a check fails the library stays pending, and the features page tries again on the
  // next `changed`.
  if (!_pendingLibrary || *_spellsBeingMade > 0 || !_keptPanes || _keptStep != ClassStep::features) return;
  // The pending library is emptied before setContext runs, so a nested call would stop at the
  // first check instead of applying it twice.
  const rules::ContentLibrary library = *std::exchange(_pendingLibrary, std::nullopt);
  _keptPanes->setContext(modifierContext(library, _keptPage));
}

void ClassRulesController::setOpeners(ClassEntryOpener spell, ClassEntryOpener item) {
  _openSpell = std::move(spell);
  _openItem = std::move(item);
}

// Expects a real change of state: turning on appends the stashed columns each time, and turning
// off replaces both stashes with what the data holds at that moment.
void ClassRulesController::setCasting(bool on) {
  if (on) {
    _data["spellcasting"] = _stashedCasting.value_or(Json{{"progression", "FULL"}, {"ability", "INT"}});
    // Stashed columns go back at the end of the table. Preset counts are written only when nothing
    // was stashed and the table has no readable counts, so counts already in the data are not
    // overwritten.
    if (!_stashedColumns.empty()) {
      Json& table = rules::table(_data);
      for (const Json& column : _stashedColumns) table.push_back(column);
    } else if (!readSpellCounts(_data)) {
      writeSpellCounts(_data, spellCountPreset(rules::CasterProgression::full));
    }
  } else {
    // `block` points into `_data`, so it is copied before the erase below. With no block the stash
    // is empty, and the next turn on falls back to the default caster.
    const Json* block = spellcasting(_data);
    _stashedCasting = block ? std::optional<Json>(*block) : std::nullopt;
    _stashedColumns = takeSpellColumns(_data);
    _data.erase("spellcasting");
  }
  touched();
}

ModifierContext ClassRulesController::modifierContext(const rules::ContentLibrary& library, QPointer<QWidget> context) const {
  ModifierContext made{.levelLabel = QStringLiteral("Your level in this class"), .fromLevelLabel = QStringLiteral("From level")};
  std::vector<rules::KeyedName> states;
  // One pass over the class's own features fills both the resources and the states; the states are
  // then combined with the library's.
  if (const auto features = _data.find("features"); features != _data.end()) featureEffects(*features, made.resources, states);
  made.states = rules::libraryStates(library, states);
  for (const Json* column : rules::counters(_data)) made.counters.push_back(column->value("name", std::string()));
  for (const rules::ContentEntry* spell : library.ofKind(rules::ContentKind::spell)) made.spells.push_back({spell->key(), spell->name()});
  std::sort(made.spells.begin(), made.spells.end(),
            [](const rules::KeyedName& a, const rules::KeyedName& b) { return a.name < b.name; });
  // Captures copies and no `this`, so a modifier editor can hold this callback longer than the
  // controller lives. An opener or key set later does not reach a context already made.
  made.createSpell = [open = _openSpell, context, key = _key, making = _spellsBeingMade] {
    return countedSpell(createClassSpell(open, context, key), making);
  };
  return made;
}

QWidget* ClassRulesController::page(ClassStep step, const rules::ContentLibrary& library, GoToStep goTo) {
  // Stored before anything else because the equipment page holds a pointer to `_library`; its
  // refresh() below then reads the new entries without being rebuilt.
  _library = library;
  const auto touch = [this] { touched(); };
  // `_keptPage` is a QPointer, so a page deleted by its owner reads as null here and is built
  // again.
  if (_keptPage && _keptStep == step && _keptRevision == revision()) {
    if (step == ClassStep::features) {
      // Applied at once when no spell is being made. Otherwise it waits, and a still newer library
      // simply replaces it.
      _pendingLibrary = _library;
      takePendingLibrary();
    }
    // Package lines name their items from the library, which may now know a new one.
    if (auto* packages = qobject_cast<StartingPackagesStep*>(_keptPage.data())) packages->refresh();
    return _keptPage;
  }
  switch (step) {
    case ClassStep::basics: {
      auto* basics = new BasicsStep({.name = name(),
                                     .data = &_data,
                                     .onName = [this](const QString& typed) { setName(typed); },
                                     .onChanged = touch});
      // The widget is the connection's context object, so Qt drops the connection when the page is
      // deleted and the lambda never runs on a dead pointer. The other pages and the summary rely
      // on the same rule.
      connect(this, &RulesControllerBase::changed, basics, [this, basics] { basics->refresh(name()); });
      return new characters::StepPage({basics});
    }
    case ClassStep::proficiencies: {
      auto* proficiencies = new ProficienciesStep({.data = &_data, .onChanged = touch});
      connect(this, &RulesControllerBase::changed, proficiencies, [proficiencies] { proficiencies->refresh(); });
      return new characters::StepPage({proficiencies});
    }
    case ClassStep::spellcasting: {
      auto* casting = new SpellcastingStep({.data = &_data,
                                            .library = _library,
                                            .classKey = _key,
                                            .onCasting = [this](bool on) { setCasting(on); },
                                            .onChanged = touch});
      connect(this, &RulesControllerBase::changed, casting, [casting] { casting->refresh(); });
      return new characters::StepPage({casting});
    }
    case ClassStep::features: {
      // The new page is built straight from `_library`, so a library still waiting for the
      // previous page has nothing left to do.
      _pendingLibrary.reset();
      auto* holder = new QWidget;
      auto* column = new QVBoxLayout(holder);
      column->setContentsMargins(0, 0, 0, 0);
      const int level = subclassLevelOf(_data);
      auto* header = new QWidget;
      auto* row = new QHBoxLayout(header);
      row->setContentsMargins(0, 0, 0, 8);
      row->setSpacing(8);
      row->addWidget(styledLabel(QStringLiteral("Subclass at level"), appTheme().text.bodyMedium, header));
      // Builds the whole set of options for a given value, because the stepper is updated by
      // replacing its options. Choosing a level writes `subclassLevel` and notifies, and the
      // handler below then moves the marks.
      const auto stepperOptions = [this](int value) {
        return characters::NumberStepperOptions{.value = value,
                                                .min = 1,
                                                .max = 20,
                                                .label = QStringLiteral("subclass level"),
                                                .onChanged = [this](int chosen) {
                                                  _data["subclassLevel"] = chosen;
                                                  touched();
                                                },
                                                .compact = true};
      };
      auto* stepper = new characters::NumberStepper(stepperOptions(level), header);
      stepper->setObjectName(QStringLiteral("class-subclass-level"));
      row->addWidget(stepper);
      row->addStretch();
      auto* panes = new FeaturesPanes(
          {.data = &_data,
           .added = &_added,
           .context = modifierContext(_library, holder),
           .onChanged = touch,
           .header = header,
           .firstLevel = 1,
           .marked = {level},
           .levelLabels = {{level, QStringLiteral("Subclass")}},
           .noun = QStringLiteral("class"),
           .explainer = QStringLiteral(
               "Pick a level's + to add a feature. Features can grant modifiers such as resistance, a speed or "
               "limited uses; counters are numbers that grow by level, which a modifier can use.")},
          holder);
      panes->setObjectName(QStringLiteral("class-features"));
      // Made afresh (a new library, a new spell), the page keeps what was selected.
      if (_featureSelection != 0) panes->select(_featureSelection);
      column->addWidget(panes);
      // The selection is saved before takePendingLibrary, since a new context may remake the pane.
      // `shown` lives in the mutable lambda and remembers the level last marked: an edit elsewhere
      // leaves 3 equal to 3 and returns early, while a change from 3 to 4 moves the "Subclass"
      // mark.
      connect(this, &RulesControllerBase::changed, panes, [this, panes, stepper, stepperOptions, shown = level]() mutable {
        _featureSelection = panes->selected();
        takePendingLibrary();
        const int now = subclassLevelOf(_data);
        stepper->setOptions(stepperOptions(now));
        if (now == shown) return;
        shown = now;
        panes->setLevelMarks({now}, {{now, QStringLiteral("Subclass")}});
      });
      keep(holder, step);
      _keptPanes = panes;
      return holder;
    }
    case ClassStep::equipment: {
      // The page itself is what the item editor opens over.
      auto context = std::make_shared<QPointer<QWidget>>();
      auto* equipment = new StartingPackagesStep(
          {.data = &_data,
           .library = &_library,
           .onChanged = touch,
           .textKey = "startingEquipment",
           .intro = QStringLiteral("Players pick one package when they make a character in this class."),
           .caption = QStringLiteral("What the class page says it starts with"),
           .onCreateItem = [open = _openItem, context](std::optional<rules::ItemCategory> category) {
             return createClassItem(open, *context, category);
           }});
      *context = equipment;
      keep(equipment, step);
      return equipment;
    }
    case ClassStep::review: {
      auto* review = new ReviewStep(std::move(goTo));
      // Shown once by hand, because `changed` only covers edits made after the connection.
      review->show(preview(), classGapList());
      connect(this, &RulesControllerBase::changed, review, [this, review] { review->show(preview(), classGapList()); });
      return new characters::StepPage({review});
    }
  }
  return new characters::StepPage({});
}

QString ClassRulesController::title(ClassStep step) const {
  switch (step) {
    case ClassStep::basics:
      return QStringLiteral("Name your class");
    case ClassStep::proficiencies:
      return QStringLiteral("What is it trained in?");
    case ClassStep::spellcasting:
      return QStringLiteral("Does it cast spells?");
    case ClassStep::features:
      return QStringLiteral("What does it gain as it levels?");
    case ClassStep::equipment:
      return QStringLiteral("What does it start with?");
    case ClassStep::review:
      return QStringLiteral("Look it over");
  }
  return {};
}

QString ClassRulesController::explainer(ClassStep step) const {
  switch (step) {
    case ClassStep::basics:
      return QStringLiteral(
          "A class is what a character does best. Start with its name, how tough it is, and the ability it leans "
          "on.");
    case ClassStep::proficiencies:
      return QStringLiteral(
          "Proficiencies are what a character adds their proficiency bonus to: two saving throws, a few skills, "
          "and the armor and weapons they use well.");
    case ClassStep::spellcasting:
      return QStringLiteral(
          "Casters prepare spells from their lists and cast them with spell slots. Pick how it casts, which lists "
          "it learns from, and how many spells it knows as it levels.");
    case ClassStep::features:
      return QStringLiteral(
          "Features are what the class gains at each level. A feature can grant modifiers, such as resistance or "
          "limited uses, and counters hold numbers that grow by level.");
    case ClassStep::equipment:
      return QStringLiteral(
          "A character who starts in this class picks one of its packages, or gold to buy their own. This step is "
          "optional.");
    case ClassStep::review:
      return QStringLiteral(
          "This is the class as players will see it when they make a character. Go back to any step to change "
          "it.");
  }
  return {};
}

QWidget* ClassRulesController::summary(const rules::ContentLibrary& library) {
  (void)library;
  auto* view = new ClassSummary;
  view->refresh(name(), _data);
  connect(this, &RulesControllerBase::changed, view, [this, view] { view->refresh(name(), _data); });
  return view;
}

// Carries over only the number of gaps: three class gaps give three entries, none of them
// blocking. The details come from classGapList(), which the review page reads directly.
std::vector<RulesGap> ClassRulesController::gaps() const {
  return std::vector<RulesGap>(classGapList().size(), RulesGap{.blocking = std::nullopt});
}

std::vector<ClassGap> ClassRulesController::classGapList() const { return classGaps(name().toStdString(), _data); }

Json ClassRulesController::saved() const {
  Json copy = _data;
  writeDerivedColumns(copy);
  // The derived columns touch only the table, so the features still pair with the working data's.
  rules::assignFeatureKeys(_data, copy, _added);
  return copy;
}

// The marks are stripped so that two states with the same content give the same text even if their
// marks differ. The name is added separately because it is held outside `_data`.
std::string ClassRulesController::snapshot() const {
  Json fingerprint = Json::object();
  fingerprint["name"] = name().toStdString();
  fingerprint["data"] = rules::withoutJsonMarks(_data);
  return fingerprint.dump();
}

// Incoming marks are dropped before the data is prepared. Added identities and the selection refer
// to the previous data's features, so they are reset with it; 0 means nothing is selected. The
// class key and openers stay, so the edit still belongs to the same stored class.
void ClassRulesController::take(const Json& data) {
  _data = preparedClassData(rules::withoutJsonMarks(data));
  _added = {};
  _stashedCasting.reset();
  _stashedColumns.clear();
  _featureSelection = 0;
}

}  // namespace app::content_editors
