/*
 * Runs the subclass editor: one controller holds the working Json, and the step pages, the
 * summary, the gap list and the saved copy are made from it. Pages write into that Json directly
 * or through callbacks, the controller's touched() follows, and widgets connected to changed read
 * their state again. The features page is kept and handed out again while step, revision and class
 * match; the other pages are built on each call. take() must run whenever new data arrives, since
 * it drops the kept page and the stashes tied to the old data. SubclassWizard::model wires the
 * controller to the entry being edited and to the spell editor.
 */
#include "vtt_app/content_editors/subclass_wizard/subclass_wizard_screen.h"

#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>
#include <utility>

#include "base/ascii_space.h"
#include "vtt_app/characters/wizard/class_overview.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content_editors/class_wizard/class_json.h"
#include "vtt_app/content_editors/class_wizard/spellcasting_step.h"
#include "vtt_app/content_editors/content_editor_screen.h"
#include "vtt_app/content_editors/features/feature_lists.h"
#include "vtt_app/content_editors/modifiers/modifier_context.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/content_editors/spell_wizard_screen.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/class_data.h"
#include "vtt_rules/class_table.h"
#include "vtt_rules/feature_keys.h"

namespace app::content_editors {

using base::Json;

namespace {

QString subclassText(const std::string& text) { return QString::fromStdString(text); }

// Constructing the layout on `owner` installs it there, so `owner` must not have a layout yet.
QVBoxLayout* subclassColumn(QWidget* owner, int spacing) {
  auto* column = new QVBoxLayout(owner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  return column;
}

// Plain text is set because the lines carry names from the data, which QLabel would otherwise show
// as rich text when they look like markup.
QLabel* subclassLine(const QString& text, QWidget* parent) {
  QLabel* label = styledLabel(text, spellNoteStyle(), parent);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  return label;
}

const char* const kUnreadableSubclass = "It can't be shown until its data is fixed (Edit as JSON).";

// "features" or "table" of another type than a list: the kit would replace it, losing what was written.
bool featuresUnreadable(const Json& data) {
  // Expects the controller's working copy, which preparedSubclassData has made an object. That
  // step adds missing lists but leaves a number or text under these keys, and those are what is
  // found here.
  const auto features = data.find("features");
  const auto table = data.find("table");
  return (features != data.end() && !features->is_array()) || (table != data.end() && !table->is_array());
}

// Takes its arguments by value: the coroutine is suspended while the spell is being made, and
// references to the caller's variables could be gone by the time it resumes.
QCoro::Task<std::optional<rules::KeyedName>> createSubclassSpell(SubclassSpellOpener open, QPointer<QWidget> context) {
  Json data = newContentData(rules::ContentKind::spell);
  // The QPointer turns null once the page is deleted, and then there is no widget to open the
  // spell editor on.
  if (!open || !context) co_return std::nullopt;
  auto opening = open(context.data(), std::move(data));
  const std::optional<rules::ContentEntry> made = co_await std::move(opening);
  if (!made) co_return std::nullopt;
  // Hands back the same key and name pair that modifierContext lists for the library's spells.
  co_return rules::KeyedName{made->key(), made->name()};
}

}  // namespace

RulesWizardColumn SubclassWizard::column() {
  RulesWizardColumn column = wordedWizardColumn(rules::ContentKind::subclass, QStringLiteral("subclass"),
                                                QStringLiteral("A"), static_cast<int>(SubclassStep::basics));
  column.fallbackStep = static_cast<int>(SubclassStep::features);
  return column;
}

// -- controller ------------------------------------------------------------------------------------------

SubclassRulesController::SubclassRulesController(const Json& data, QString name, std::optional<std::string> parentId,
                                                 QObject* parent)
    : RulesController(std::move(name)), _parentId(std::move(parentId)) {
  setParent(parent);
  // Goes through take() so that a new controller starts from the same prepared copy as one that is
  // given new data later.
  take(data);
}

// The class is held beside the data, not inside it, which is why keep() and snapshot() record it
// separately.
void SubclassRulesController::setParentId(std::string id) {
  _parentId = std::move(id);
  touched();
}

// Looks in _library, which page() and summary() set. Both replace it, so ask again after calling
// them instead of holding on to the pointer.
const rules::ContentEntry* SubclassRulesController::parentClass() const {
  if (!_parentId) return nullptr;
  const rules::ContentEntry* entry = _library.ofKindById(rules::ContentKind::characterClass, *_parentId);
  // An entry whose data doesn't parse as a class counts as no class, so a result that isn't null
  // can be paired with classDataOf without a further check.
  return classDataOf(entry) ? entry : nullptr;
}

// Falls back to 1 without a known class, the same level subclassGaps assumes.
int SubclassRulesController::subclassLevel() const {
  const rules::ClassData* data = classDataOf(parentClass());
  return data ? data->subclassLevel() : 1;
}

// Switching casting off puts the block and its spell columns aside, and switching it on brings
// them back, so trying the switch loses nothing. With no block put aside it starts as a third
// caster using INT.
void SubclassRulesController::setCasting(bool on, int level) {
  if (on) {
    _data["spellcasting"] = _stashedCasting.value_or(Json{{"progression", "THIRD"}, {"ability", "INT"}});
    // Stashed columns go back as they were. Without any, counts that can already be read from the
    // table are left alone, and just a table without them gets the progression's preset.
    if (!_stashedColumns.empty()) {
      Json& table = rules::table(_data);
      for (const Json& column : _stashedColumns) table.push_back(column);
    } else if (!readSpellCounts(_data)) {
      // Reads the block written a few lines up, so that assignment has to come first. A restored
      // block whose progression can't be read falls back to third.
      const rules::CasterProgression progression = progressionOf(_data).value_or(rules::CasterProgression::third);
      writeSpellCounts(_data, countsFrom(spellCountPreset(progression), level));
    }
  } else {
    // `block` points into _data, so it is copied before the erase below. The stash is overwritten
    // on each switch-off, so what returns later is the latest state.
    const Json* block = spellcasting(_data);
    _stashedCasting = block ? std::optional<Json>(*block) : std::nullopt;
    _stashedColumns = takeSpellColumns(_data);
    _data.erase("spellcasting");
  }
  touched();
}

// Gathers the names a feature's modifiers can refer to: resources, states, counters and spells.
// The subclass's own resources and counters go in first and its class's follow.
ModifierContext SubclassRulesController::modifierContext(const rules::ContentLibrary& library,
                                                         QPointer<QWidget> context) const {
  ModifierContext made{.levelLabel = QStringLiteral("Your level in its class"), .fromLevelLabel = QStringLiteral("From level")};
  std::vector<rules::KeyedName> states;
  // One pass fills two lists: resources go straight into the result, while states wait to be
  // joined with the library's further down.
  if (const auto features = _data.find("features"); features != _data.end()) featureEffects(*features, made.resources, states);
  for (const Json* column : rules::counters(_data)) made.counters.push_back(column->value("name", std::string()));
  // Uses the library passed in, not _library, so the class, states and spells of one context come
  // from the same library.
  const rules::ContentEntry* parent = _parentId ? library.ofKindById(rules::ContentKind::characterClass, *_parentId) : nullptr;
  if (const rules::ClassData* classData = classDataOf(parent)) {
    for (const rules::TableColumn& column : classCounters(*classData)) made.counters.push_back(column.name());
    // The class's own resources, feature by feature; their options' are the class's business.
    if (const auto features = parent->data().find("features"); features != parent->data().end() && features->is_array()) {
      for (const Json& feature : *features) {
        if (!feature.is_object()) continue;
        const auto effects = feature.find("effects");
        if (effects == feature.end() || !effects->is_array()) continue;
        for (const Json& effect : *effects) {
          // The default is a Json, not a string: value() with a string default throws when "type"
          // holds a number, whereas comparing two Json values just comes out unequal.
          if (!effect.is_object() || effect.value("type", Json()) != "resource") continue;
          const auto key = effect.find("key");
          // Without a text key there is nothing to refer to the resource by, so it is left out. A
          // missing name does no such harm and becomes empty.
          if (key == effect.end() || !key->is_string()) continue;
          const auto name = effect.find("name");
          made.resources.push_back({key->get<std::string>(),
                                    name != effect.end() && name->is_string() ? name->get<std::string>() : std::string()});
        }
      }
    }
  }
  made.states = rules::libraryStates(library, states);
  for (const rules::ContentEntry* spell : library.ofKind(rules::ContentKind::spell)) made.spells.push_back({spell->key(), spell->name()});
  // Compares bytes, so capitals come before small letters: "Zeal" is listed ahead of "aid".
  std::sort(made.spells.begin(), made.spells.end(),
            [](const rules::KeyedName& a, const rules::KeyedName& b) { return a.name < b.name; });
  // Captures copies of the opener and the guarded widget pointer instead of `this`, so the
  // callback doesn't depend on the controller still being there.
  made.createSpell = [open = _openSpell, context] { return createSubclassSpell(open, context); };
  return made;
}

std::vector<RulesStep<SubclassStep>> SubclassRulesController::steps() const {
  std::vector<RulesStep<SubclassStep>> steps = everyStep<SubclassStep>();
  const rules::ContentEntry* parent = parentClass();
  const rules::ClassData* classData = classDataOf(parent);
  // A class that casts gives its subclasses its own spells; only one with a block of its own keeps the step.
  if (classData && classData->spellcasting() && !spellcasting(_data)) {
    // Indexes by the enum's value, which relies on everyStep listing the steps in declaration
    // order without a gap.
    RulesStep<SubclassStep>& casting = steps[static_cast<std::size_t>(SubclassStep::spellcasting)];
    // The step stays in the list and carries the reason as its note, for example "Not for a
    // Cleric", instead of being removed, so the other steps keep their places.
    casting.offered = false;
    casting.note = QStringLiteral("Not for a ") + subclassText(parent->name());
  }
  return steps;
}

// Records the conditions under which page() may hand out this page again. The revision is the one
// at the time of the call, so call it once the page is finished.
void SubclassRulesController::keep(QWidget* page, SubclassStep step) {
  _keptPage = page;
  _keptStep = step;
  _keptRevision = revision();
  _keptParent = _parentId;
}

QWidget* SubclassRulesController::page(SubclassStep step, const rules::ContentLibrary& library, GoToStep goTo) {
  // Set before anything else, because parentClass() and subclassLevel(), used by the pages below,
  // look in it.
  _library = library;
  const auto touch = [this] { touched(); };
  if (_keptPage && _keptStep == step && _keptRevision == revision() && _keptParent == _parentId) {
    // The kept page stays as it is, with its selection. The newer library waits here until the
    // page's changed handler turns it into a fresh context for the panes.
    _pendingLibrary = _library;
    return _keptPage;
  }
  switch (step) {
    case SubclassStep::basics: {
      std::vector<const rules::ContentEntry*> classes = _library.ofKind(rules::ContentKind::characterClass);
      // A stable sort keeps classes of the same name in the library's order, so the list doesn't
      // shuffle between visits.
      std::stable_sort(classes.begin(), classes.end(),
                       [](const rules::ContentEntry* a, const rules::ContentEntry* b) { return a->name() < b->name(); });
      auto* basics = new SubclassBasicsStep({.name = name(),
                                             .data = &_data,
                                             .parentId = _parentId,
                                             .classes = std::move(classes),
                                             .onName = [this](const QString& typed) { setName(typed); },
                                             .onClass = [this](const std::string& id) { setParentId(id); },
                                             .onChanged = touch});
      // Naming the widget as the connection's context ends the connection when it is deleted, so
      // the lambda can't run on a step that is gone. The other connections in this class rely on
      // the same.
      connect(this, &RulesControllerBase::changed, basics, [this, basics] { basics->refresh(name(), _parentId); });
      return new characters::StepPage({basics});
    }
    case SubclassStep::spellcasting: {
      // Fixed when the page is built. The class is picked on the basics step, and coming back from
      // there builds this page again with the new level.
      const int level = subclassLevel();
      auto* casting = new SpellcastingStep({.data = &_data,
                                            .library = _library,
                                            .classKey = std::nullopt,
                                            .subclassLevel = level,
                                            .onCasting = [this, level](bool on) { setCasting(on, level); },
                                            .onChanged = touch});
      connect(this, &RulesControllerBase::changed, casting, [casting] { casting->refresh(); });
      return new characters::StepPage({casting});
    }
    case SubclassStep::features:
      return featuresPage();
    case SubclassStep::review: {
      auto* review = new SubclassReviewStep(std::move(goTo));
      // Shown once right away, since the connection below fills the page only from the next change
      // on.
      review->show(preview(), subclassLevel(), subclassGapList());
      connect(this, &RulesControllerBase::changed, review,
              [this, review] { review->show(preview(), subclassLevel(), subclassGapList()); });
      return new characters::StepPage({review});
    }
  }
  // Reached only with a value outside the enum. The switch has no default, so a compiler that
  // checks enum switches can point out a step added later.
  return new characters::StepPage({});
}

QWidget* SubclassRulesController::featuresPage() {
  // The new page gets its context from _library directly, so a library still waiting for the old
  // page is dropped.
  _pendingLibrary.reset();
  auto* holder = new QWidget;
  auto* column = subclassColumn(holder, 0);
  // Returns before keep(), so the note isn't kept as the features page and the next visit looks at
  // the data again.
  if (featuresUnreadable(_data)) {
    QLabel* line = subclassLine(QString::fromUtf8(kUnreadableSubclass), holder);
    line->setObjectName(QStringLiteral("features-unreadable"));
    column->addWidget(line);
    column->addStretch();
    return holder;
  }
  const QString plainIntro = QStringLiteral(
      "Pick a level's + to add a feature. Features can grant modifiers such as resistance, a speed or limited uses; "
      "counters are numbers that grow by level, which a modifier can use.");
  // The panes edit _data in place. `_added` is shared with them too, and saved() later passes it
  // on when it assigns the feature keys.
  FeaturesPanesOptions options{.data = &_data,
                               .added = &_added,
                               .context = modifierContext(_library, holder),
                               .onChanged = [this] { touched(); },
                               .noun = QStringLiteral("subclass"),
                               .explainer = plainIntro};
  // Becomes the panes' object name, which with a class carries its id, so the pages of two classes
  // can be told apart.
  QString key = QStringLiteral("features-no-class");
  const rules::ContentEntry* parent = parentClass();
  if (const rules::ClassData* classData = classDataOf(parent)) {
    const int level = classData->subclassLevel();
    const QString className = subclassText(parent->name());
    key = QStringLiteral("features-") + subclassText(parent->id());
    options.firstLevel = level;
    options.foldedText = QStringLiteral("before the subclass");
    std::vector<const rules::ContentEntry*> others;
    for (const rules::ContentEntry* other : _library.subclassesOf(parent->id())) {
      // The saved version of the subclass being edited is skipped; otherwise its own levels would
      // be marked as the ones other subclasses use.
      if (!_editedId || other->id() != *_editedId) others.push_back(other);
    }
    for (int marked : subclassLevels(*classData, others)) options.marked.insert(marked);
    options.markNote = QStringLiteral("Marked levels are where this class's subclasses usually gain features.");
    // Starts at the subclass level, so with level 3 a class feature gained at 1 isn't listed,
    // while one with levels 4 and 8 appears under both.
    for (int at = level; at <= rules::kClassTableLevels; ++at) {
      for (const rules::Feature& feature : classData->features()) {
        const std::vector<int>& levels = feature.levels();
        // A feature without levels belongs to level 1, and so shows up here only if the class
        // picks its subclass at 1.
        const bool holds = levels.empty() ? at == 1 : std::find(levels.begin(), levels.end(), at) != levels.end();
        if (holds) options.inherited[at].push_back(subclassText(feature.name()) + QStringLiteral(" (") + className + QLatin1Char(')'));
      }
    }
    for (const rules::TableColumn& counter : classCounters(*classData)) {
      // counterRange works on a stored column, so the typed one is put back into that shape first.
      const Json stored{{"name", counter.name()}, {"values", counter.values()}};
      options.inheritedCounters.emplace_back(subclassText(counter.name()), subclassText(rules::counterRange(stored)));
    }
    options.parentName = QStringLiteral("the ") + className;
    // For a casting class the spellcasting step is normally not offered, so its subclass gets
    // spells through a feature and this button makes one.
    if (classData->spellcasting()) {
      options.explainer = QStringLiteral(
          "Pick a level's + to add a feature. Subclass spells it always has prepared (Domain Spells, Oath Spells) are "
          "a feature with Spells always prepared.");
      // `level` is fixed with the page, but the name is read when the button is pressed, so the
      // feature takes the name as it stands then.
      options.action = FeaturesPanesAction{
          .key = QStringLiteral("add-subclass-spells"),
          .label = QStringLiteral("Add subclass spells"),
          .make = [this, level] { return subclassSpellsFeature(name().toStdString(), level); }};
    }
  }
  // Built last, as `options` is moved into it and can't be read afterwards.
  auto* panes = new FeaturesPanes(std::move(options), holder);
  panes->setObjectName(key);
  // Made afresh (a new library, a new spell), the page keeps what was selected.
  if (_featureSelection != 0) panes->select(_featureSelection);
  column->addWidget(panes);
  connect(this, &RulesControllerBase::changed, panes, [this, panes, holder] {
    // A page no longer on show (new data, another class) leaves the data alone.
    if (_keptPage != holder) return;
    // Remembered in the controller, because the panes and their selection go when the page is
    // rebuilt.
    _featureSelection = panes->selected();
    if (_pendingLibrary) {
      // Emptied before setContext runs, so a change raised from inside that call finds nothing
      // pending and doesn't start the swap again.
      const rules::ContentLibrary library = *std::exchange(_pendingLibrary, std::nullopt);
      panes->setContext(modifierContext(library, _keptPage));
    }
  });
  // Done once the panes exist, so page() can't hand out a half-built page.
  keep(holder, SubclassStep::features);
  return holder;
}

QString SubclassRulesController::title(SubclassStep step) const {
  switch (step) {
    case SubclassStep::basics:
      return QStringLiteral("Name your subclass");
    case SubclassStep::spellcasting:
      return QStringLiteral("Does it add spells?");
    case SubclassStep::features:
      return QStringLiteral("What does it gain as it levels?");
    case SubclassStep::review:
      return QStringLiteral("Look it over");
  }
  return {};
}

QString SubclassRulesController::explainer(SubclassStep step) const {
  switch (step) {
    case SubclassStep::basics:
      return QStringLiteral(
          "A subclass is the path a character takes within their class. Pick the class it belongs to, then give it a "
          "name.");
    case SubclassStep::spellcasting:
      return QStringLiteral(
          "Some subclasses add spellcasting to a class that doesn't cast: a few slots, and spells from a class's list.");
    case SubclassStep::features:
      return QStringLiteral(
          "Features are what the subclass adds at each level, beside its class's own. Counters hold numbers that grow "
          "by level, such as Superiority Dice.");
    case SubclassStep::review:
      return QStringLiteral(
          "This is the subclass as players will see it when they level up. Go back to any step to change it.");
  }
  return {};
}

// Sets the library itself, so the class is found whether page() or summary() is called first.
QWidget* SubclassRulesController::summary(const rules::ContentLibrary& library) {
  _library = library;
  auto* view = new SubclassSummary;
  view->refresh(name(), parentClass(), _data);
  // Looks the class up anew at each change, since the picked class or the library may have been
  // replaced.
  connect(this, &RulesControllerBase::changed, view, [this, view] { view->refresh(name(), parentClass(), _data); });
  return view;
}

std::vector<RulesGap> SubclassRulesController::gaps() const {
  // Carries over just the number of gaps, each with `blocking` left unset; the texts and steps
  // come from subclassGapList.
  return std::vector<RulesGap>(subclassGapList().size(), RulesGap{.blocking = std::nullopt});
}

std::vector<SubclassGap> SubclassRulesController::subclassGapList() const {
  // For an id the library doesn't know, parentClass() is null while _parentId is still set. That
  // is how subclassGaps tells an unknown class from none picked.
  return subclassGaps(name().toStdString(), _parentId, _data, parentClass());
}

Json SubclassRulesController::saved() const {
  // Works on a copy, so the working data keeps the empty table list that the pages count on.
  Json copy = _data;
  orderTable(copy);
  // Undoes what preparedSubclassData added: an empty table isn't stored. A table of another type
  // stays, and so does an empty features list.
  if (const auto table = copy.find("table"); table != copy.end() && table->is_array() && table->empty()) copy.erase(table);
  // Ordering and dropping the table touch no feature, so the features still pair with the working data's.
  rules::assignFeatureKeys(_data, copy, _added);
  return copy;
}

std::string SubclassRulesController::snapshot() const {
  Json fingerprint = Json::object();
  fingerprint["name"] = name().toStdString();
  // Null without a class, so having none differs from an id of any text.
  fingerprint["parent"] = _parentId ? Json(*_parentId) : Json();
  // Marks are stripped here, so two states that differ only in them give the same fingerprint.
  fingerprint["data"] = rules::withoutJsonMarks(_data);
  return fingerprint.dump();
}

void SubclassRulesController::take(const Json& data) {
  // The features page writes into the data it was made for (a resize lays its list out again, and makes
  // "features" a list); new data gets a page of its own.
  if (_keptPage) {
    // Hidden now and deleted by the event loop later, so code of the page that is still running
    // can return. With _keptPage null, the old page's changed handler also stops before touching
    // anything.
    _keptPage->hide();
    _keptPage->deleteLater();
    _keptPage = nullptr;
  }
  _data = preparedSubclassData(rules::withoutJsonMarks(data));
  _added = {};
  // The stashes belong to the data just replaced. Left in place, switching casting on would put
  // the old subclass's block and columns into the new one.
  _stashedCasting.reset();
  _stashedColumns.clear();
  // 0 means nothing selected, so the next features page skips its select call.
  _featureSelection = 0;
}

// -- basics ----------------------------------------------------------------------------------------------

SubclassBasicsStep::SubclassBasicsStep(SubclassBasicsStepOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  QVBoxLayout* column = subclassColumn(this, 0);
  std::vector<BrindleMenuItem> items;
  for (const rules::ContentEntry* entry : _options.classes) {
    QString label = subclassText(entry->name());
    // Tells a custom class from another of the same name, since the list shows no other
    // difference.
    if (entry->source() == rules::ContentSource::custom) label += QStringLiteral(" (custom)");
    items.push_back({.value = subclassText(entry->id()), .label = label});
  }
  _class = new BrindleSelect(std::move(items), this);
  _class->setLook(BrindleSelectLook::filled);
  _class->setDecoration(BrindleFieldDecoration{QStringLiteral("Class")});
  _class->setObjectName(QStringLiteral("subclass-class"));
  _class->setOnChanged([this](const QVariant& value) {
    const QString picked = value.toString();
    // Copied to a local first: the callback may end in this step being refreshed or replaced, and
    // a std::function must not be destroyed while it runs.
    const auto onClass = _options.onClass;
    // An empty value is what refresh() sets when no listed class matches, so it isn't passed on as
    // a pick.
    if (!picked.isEmpty() && onClass) onClass(picked.toStdString());
  });
  column->addWidget(_class);
  column->addSpacing(4);
  _classNote = subclassLine(QString(), this);
  _classNote->setObjectName(QStringLiteral("subclass-class-note"));
  column->addWidget(_classNote);
  column->addSpacing(16);
  _name = new SpellField({.value = _options.name,
                          .onChanged = [this](const QString& typed) {
                            // Copied for the same reason as the class callback.
                            const auto onName = _options.onName;
                            if (onName) onName(typed);
                          },
                          .label = QStringLiteral("Name")},
                         this);
  _name->setObjectName(QStringLiteral("subclass-name"));
  column->addWidget(_name);
  column->addSpacing(12);
  const Json& data = *_options.data;
  const auto description = data.find("description");
  // A description of another type shows as an empty box, and the stored value stays until
  // something is typed. Unlike name and class, the text is part of the data, so the box writes it
  // there itself.
  _description = new SpellTextBox({.value = description != data.end() && description->is_string()
                                                ? subclassText(description->get<std::string>())
                                                : QString(),
                                   .onChanged = [this](const QString& text) {
                                     (*_options.data)["description"] = text.toStdString();
                                     const auto onChanged = _options.onChanged;
                                     if (onChanged) onChanged();
                                   },
                                   .label = QStringLiteral("Description"),
                                   .help = QStringLiteral("What level up shows beside the subclass"),
                                   .lines = 3},
                                  this);
  _description->setObjectName(QStringLiteral("subclass-description"));
  column->addWidget(_description);
  column->addStretch();
  // Sets the picked class and its note through the same code as later changes, so the two can't
  // drift apart.
  refresh(_options.name, _options.parentId);
}

void SubclassBasicsStep::refresh(const QString& name, const std::optional<std::string>& parentId) {
  // Stays null for an id that isn't in the list. The select then shows no pick and the note asks
  // for a class, though subclassGaps counts the id as set.
  const rules::ContentEntry* listed = nullptr;
  for (const rules::ContentEntry* entry : _options.classes) {
    if (parentId && entry->id() == *parentId) listed = entry;
  }
  _class->setValue(listed ? QVariant(subclassText(listed->id())) : QVariant());
  if (const rules::ClassData* data = classDataOf(listed)) {
    // Reads, for example, "Fighters pick a subclass at level 3."
    _classNote->setText(QStringLiteral("%1s pick a subclass at level %2.").arg(subclassText(listed->name())).arg(data->subclassLevel()));
  } else {
    _classNote->setText(QStringLiteral("Pick the class it belongs to."));
  }
  _name->setValue(name);
}

// -- review ----------------------------------------------------------------------------------------------

SubclassReviewStep::SubclassReviewStep(std::function<void(SubclassStep)> goTo, QWidget* parent)
    : QWidget(parent), _goTo(std::move(goTo)) {
  // The layout stays empty until show() puts a body into it, which it reaches through layout().
  subclassColumn(this, 0);
}

void SubclassReviewStep::show(const std::optional<rules::ContentEntry>& preview, int fromLevel,
                              const std::vector<SubclassGap>& gaps) {
  // A gap row's own tap may be what is running: the old view goes once it has returned.
  if (_body) {
    // Hidden at once because deletion waits for the event loop; until then the old body would show
    // beside the new one.
    _body->hide();
    _body->deleteLater();
  }
  _body = new QWidget(this);
  QVBoxLayout* column = subclassColumn(_body, 12);
  // The rows get a pointer to the member _goTo, which lives as long as this widget and so outlasts
  // the rows inside it.
  const std::vector<ReviewGap> missing = reviewGapRows(gaps, &_goTo);
  addReviewGaps(column, missing, _body, 110);
  // Without a preview the gaps above are still listed, so the page remains of use while the data
  // can't be shown.
  if (preview) {
    column->addWidget(new characters::SubclassOverview({.entry = *preview, .fromLevel = fromLevel, .tableOpen = true}, _body));
  } else {
    QLabel* line = subclassLine(QString::fromUtf8(kUnreadableSubclass), _body);
    line->setObjectName(QStringLiteral("review-unreadable"));
    column->addWidget(line);
  }
  column->addStretch();
  layout()->addWidget(_body);
}

// -- summary ---------------------------------------------------------------------------------------------

SubclassSummary::SubclassSummary(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("subclass-summary"));
  QVBoxLayout* column = subclassColumn(this, 4);
  _name = new SummaryTitle(appTheme().text.titleSmall.withColor(palette::onSurface), QStringLiteral("Unnamed subclass"), this);
  _name->setObjectName(QStringLiteral("subclass-summary-name"));
  // The lines are created empty and filled by refresh(), which has to run once before the view
  // says anything of use.
  _class = subclassLine(QString(), this);
  _casting = subclassLine(QString(), this);
  _features = subclassLine(QString(), this);
  for (QWidget* line : std::initializer_list<QWidget*>{_name, _class, _casting, _features}) column->addWidget(line);
  column->addStretch();
}

void SubclassSummary::refresh(const QString& name, const rules::ContentEntry* parentClass, const Json& data) {
  _name->setName(name);
  const rules::ClassData* classData = classDataOf(parentClass);
  _class->setText(classData ? QStringLiteral("%1 · from level %2").arg(subclassText(parentClass->name())).arg(classData->subclassLevel())
                            : QStringLiteral("No class yet"));
  // Tested for an object first, and again for the features below, so data of another shape reads
  // as no casting and no features.
  const Json* block = data.is_object() ? spellcasting(data) : nullptr;
  _casting->setVisible(block != nullptr);
  if (block) {
    const auto ability = block->find("ability");
    // A missing or unknown ability becomes a dash, and the line still appears because the block
    // itself exists.
    const std::optional<rules::Ability> known =
        ability != block->end() && ability->is_string() ? rules::tryParseAbility(ability->get<std::string>()) : std::nullopt;
    QString text = QStringLiteral("Adds spells: ") + (known ? QString::fromUtf8(rules::label(*known).data()) : QStringLiteral("\u2014"));
    if (const std::optional<rules::CasterProgression> progression = progressionOf(data)) {
      // Indexed by the enum's value, so the words must keep the order of CasterProgression and a
      // new progression needs a word of its own.
      static const char* const words[] = {"full", "half", "third", "Pact Magic"};
      text += QStringLiteral(", ") + QString::fromUtf8(words[static_cast<int>(*progression)]);
    }
    _casting->setText(text);
  }
  const auto features = data.is_object() ? data.find("features") : data.end();
  // A missing list or one of another type counts as 0, which reads "0 features"; the singular is
  // used for exactly 1.
  const std::size_t count = data.is_object() && features != data.end() && features->is_array() ? features->size() : 0;
  _features->setText(count == 1 ? QStringLiteral("1 feature") : QStringLiteral("%1 features").arg(count));
}

QString SubclassSummary::text() const {
  QStringList lines{_name->text(), _class->text()};
  // isVisibleTo asks whether the line would show if the summary did. isVisible would be false
  // while the summary itself is hidden, and the casting line would drop out of the text.
  if (_casting->isVisibleTo(this)) lines << _casting->text();
  lines << _features->text();
  return lines.join(QLatin1Char('\n'));
}

// -- screen ----------------------------------------------------------------------------------------------

std::unique_ptr<RulesWizardModel> SubclassWizard::model(const WizardStart& start,
                                                        std::optional<std::string> parentId) {
  // The class stored with the entry wins over the one passed in, which therefore counts only for a
  // new subclass or an entry without a class.
  if (start.entry && start.entry->parentId()) parentId = start.entry->parentId();
  auto controller = std::make_unique<SubclassRulesController>(start.data, start.name(), std::move(parentId));
  // Lets the features page leave this entry out when it marks the levels of the class's other
  // subclasses.
  if (start.entry) controller->setEditedId(start.entry->id());
  // Made on the spot, spells are stored at once in the subclass's scope.
  controller->setSpellOpener([&container = start.container, scope = start.scope](QWidget* context, Json made) {
    // The container is held by reference and must outlive the controller. The scope is a copy,
    // because `start` may be gone when a spell is made.
    return SpellWizardScreen::open(context, container, scope, std::nullopt, made);
  });
  // The model takes over the controller, so the functions after it get the controller as an
  // argument instead of capturing it.
  return std::make_unique<RulesWizardModelWith<SubclassStep, SubclassRulesController>>(
      std::move(controller), [](const SubclassRulesController& rules) { return plainWizardGaps(rules.subclassGapList()); },
      [](const SubclassRulesController& rules) { return rules::withoutJsonMarks(rules.data()); });
}

}  // namespace app::content_editors
