/*
 * Keeps a species as editable JSON and builds the wizard's pages, summary and saved form from it.
 * Loading splits the data: the lineage trait is held apart from the rest, so it can be switched
 * off and on without being lost, and whole() joins the two again for saving, comparing and
 * collecting effects. The steps edit the data through pointers and report back, and the views
 * refresh on the `changed` signal. While a spell is being created from a page, that page is kept
 * and updated in place instead of being rebuilt.
 */
#include "vtt_app/content_editors/species_wizard/species_controller.h"

#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content_editors/modifiers/modifier_list.h"
#include "vtt_app/content_editors/species_wizard/species_steps.h"
#include "vtt_rules/feature_keys.h"

namespace app::content_editors {

using base::Json;

namespace {

// Every resource and state effect with a text key, at any depth, in the order met; without recursion, as
// the data may be deep.
void findKeyedEffects(const Json& root, std::vector<rules::KeyedName>& resources, std::vector<rules::KeyedName>& states) {
  // Holds pointers into `root`, which must not change during the walk.
  std::vector<const Json*> pending{&root};
  while (!pending.empty()) {
    const Json* value = pending.back();
    pending.pop_back();
    if (!value->is_structured()) continue;
    if (value->is_object()) {
      const auto type = value->find("type");
      const auto key = value->find("key");
      if (type != value->end() && type->is_string() && key != value->end() && key->is_string()) {
        const auto name = value->find("name");
        std::string shown;
        // A name that is not a string is shown as its JSON text, so the number 5 becomes "5". A
        // missing or null name stays empty.
        if (name != value->end() && !name->is_null()) shown = name->is_string() ? name->get<std::string>() : name->dump();
        const std::string& kind = type->get_ref<const std::string&>();
        if (kind == "resource") resources.push_back({key->get<std::string>(), shown});
        if (kind == "state") states.push_back({key->get<std::string>(), shown});
      }
    }
    // Children go on in reverse, so they come off in order.
    std::vector<const Json*> children;
    // For [a, b], b is pushed before a, so a and everything inside it are handled before b.
    for (const Json& child : *value) children.push_back(&child);
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
  }
}

}  // namespace

// A free function over a QPointer, since the controller may be destroyed while the spell is being
// made. The caller still gets the spell in that case.
QCoro::Task<std::optional<rules::KeyedName>> createHoldingThePage(QPointer<SpeciesRulesController> self,
                                                                  SpeciesRulesController::SpellCreator create) {
  // A count and not a flag, so that with two creations under way the first to end does not release
  // the page. It goes up before `create` runs, so the page is already held if the library changes
  // during the creation.
  if (self) ++self->_creatingSpell;
  auto making = create();
  std::optional<rules::KeyedName> made = co_await std::move(making);
  if (self) {
    --self->_creatingSpell;
    // Until the library has the new spell, the page stays too.
    if (made) self->_madeSpell = made->key;
  }
  co_return made;
}

SpeciesRulesController::SpeciesRulesController(const Json& data, QString name, QObject* parent)
    : RulesController(std::move(name)) {
  setParent(parent);
  take(data);
}

void SpeciesRulesController::take(const Json& data) {
  // Data that is not an object is replaced by an empty one, so the code below can rely on having
  // an object.
  _data = data.is_object() ? rules::withoutJsonMarks(data) : Json::object();
  traits(_data);
  // The features tracked so far belonged to the data just replaced.
  _added = {};
  std::optional<LineageSplit> split = splitLineage(_data);
  _lineagesOn = split.has_value();
  // The trait's place in the list is remembered so that whole() can put it back there.
  _lineageAt = split ? std::optional<std::size_t>(split->position) : std::nullopt;
  _lineageTrait = split ? std::optional<Json>(std::move(split->trait)) : std::nullopt;
}

// Switching off only clears the flag. The trait stays in memory, so switching on again brings back
// the same lineages; a new trait, with two lineages to start from, is made only when there is
// none.
void SpeciesRulesController::setLineages(bool on) {
  _lineagesOn = on;
  if (on && !_lineageTrait) {
    Json trait = newLineageTrait(name().toStdString());
    _added.add(trait);
    for (int i = 0; i < 2; ++i) {
      Json lineage = newLineage();
      _added.add(lineage);
      trait["choice"]["options"].push_back(std::move(lineage));
    }
    _lineageTrait = std::move(trait);
  }
  touched();
}

// The lineage trait's name follows the species' name only if the trait was made here and still
// bears the generated name. A loaded trait, or one the user has renamed, keeps its own.
void SpeciesRulesController::rename(const QString& typed) {
  if (_lineageTrait && _added.contains(*_lineageTrait)) {
    Json& trait = *_lineageTrait;
    const auto stored = trait.find("name");
    if (stored != trait.end() && stored->is_string() &&
        stored->get_ref<const std::string&>() == lineageTraitName(name().toStdString())) {
      trait["name"] = lineageTraitName(typed.toStdString());
    }
  }
  // Has to come last: the comparison above needs name() to return the old name.
  setName(typed);
}

Json SpeciesRulesController::whole() const {
  Json whole = _data;
  // With lineages switched off the trait is left out of the result, though it is still held. A
  // trait made here has no remembered position.
  if (_lineagesOn && _lineageTrait) putBackLineage(whole, *_lineageTrait, _lineageAt);
  return whole;
}

Json SpeciesRulesController::saved() const {
  const Json shown = whole();
  // Keys are assigned in a copy, so saving leaves the data being edited as it was.
  Json copy = Json::parse(shown.dump());
  rules::assignFeatureKeys(shown, copy, _added, "traits");
  return copy;
}

std::string SpeciesRulesController::snapshot() const {
  Json fingerprint = Json::object();
  fingerprint["name"] = name().toStdString();
  // The marks are stripped so that they do not count as a change. The name is included because it
  // is kept outside the data.
  fingerprint["data"] = rules::withoutJsonMarks(whole());
  return fingerprint.dump();
}

std::vector<SpeciesGap> SpeciesRulesController::speciesGapList() const {
  return speciesGaps(name().toStdString(), _data, lineageTrait());
}

std::vector<RulesGap> SpeciesRulesController::gaps() const {
  // Only the number of gaps carries over: three species gaps give three entries, none with a
  // blocking value.
  return std::vector<RulesGap>(speciesGapList().size(), RulesGap{.blocking = std::nullopt});
}

ModifierContext SpeciesRulesController::modifierContext(const rules::ContentLibrary& library) const {
  ModifierContext context{.levelLabel = QStringLiteral("Your character level"),
                          .fromLevelLabel = QStringLiteral("From character level"),
                          .forItem = false};
  if (_createSpell) {
    // The cast is needed because creating a spell later changes the controller's counters,
    // although building a context does not.
    const QPointer<SpeciesRulesController> self = const_cast<SpeciesRulesController*>(this);
    context.createSpell = [self, create = _createSpell] { return createHoldingThePage(self, create); };
  }
  std::vector<rules::KeyedName> states;
  // Read from the joined data, so that resources and states defined inside the lineages are
  // offered as well.
  const Json shown = whole();
  if (const auto list = shown.find("traits"); list != shown.end()) findKeyedEffects(*list, context.resources, states);
  context.states = rules::libraryStates(library, states);
  context.spells = rules::librarySpells(library);
  return context;
}

std::vector<RulesStep<SpeciesStep>> SpeciesRulesController::steps() const { return everyStep<SpeciesStep>(); }

// Returns the page already shown when a spell creation holds it and neither the step nor the
// data's revision has changed. Rebuilding then would replace the very page the spell was asked for
// from. In other cases a new page is built and remembered.
QWidget* SpeciesRulesController::page(SpeciesStep step, const rules::ContentLibrary& library, GoToStep goTo) {
  const bool holding = _creatingSpell > 0 || _madeSpell.has_value();
  if (holding && _shownPage && _shownStep == step && _shownRevision == revision()) {
    // Once the library lists the new spell the hold ends, but this call still reuses the page,
    // since `holding` was worked out before.
    if (_madeSpell && library.byKey(rules::ContentKind::spell, *_madeSpell)) _madeSpell.reset();
    // The new spell's library: the page's modifiers offer it by name.
    const ModifierContext context = modifierContext(library);
    for (ModifierList* list : _shownPage->findChildren<ModifierList*>()) list->setContext(context);
    return _shownPage;
  }
  QWidget* built = buildPage(step, library, std::move(goTo));
  _shownPage = built;
  _shownStep = step;
  _shownRevision = revision();
  // A page built afresh already has the current library, so there is nothing left to wait for.
  _madeSpell.reset();
  return built;
}

// The pages hold pointers to this controller's data and call back into it, so the controller must
// outlive them.
QWidget* SpeciesRulesController::buildPage(SpeciesStep step, const rules::ContentLibrary& library, GoToStep goTo) {
  const auto changed = [this] { touched(); };
  switch (step) {
    case SpeciesStep::basics: {
      auto* basics = new SpeciesBasicsStep({.data = &_data,
                                            .name = name(),
                                            .onRename = [this](const QString& typed) { rename(typed); },
                                            .onChanged = changed});
      // The step is the connection's context, so Qt drops the connection when the step is
      // destroyed.
      connect(this, &RulesControllerBase::changed, basics, [this, basics] { basics->refresh(name()); });
      return new characters::StepPage({basics});
    }
    case SpeciesStep::traits:
      return new SpeciesTraitsStep(
          {.data = &_data, .added = &_added, .context = modifierContext(library), .onChanged = changed});
    case SpeciesStep::lineages: {
      // Passed as a function and not a value, because the trait appears and disappears as lineages
      // are switched.
      auto* lineages = new SpeciesLineagesStep({.trait = [this] { return lineageTrait(); },
                                                .added = &_added,
                                                .context = modifierContext(library),
                                                .onSetLineages = [this](bool on) { setLineages(on); },
                                                .onChanged = changed});
      connect(this, &RulesControllerBase::changed, lineages, [lineages] { lineages->refresh(); });
      return new characters::StepPage({lineages});
    }
    case SpeciesStep::review: {
      auto* review = new SpeciesReviewStep(std::move(goTo));
      const auto show = [this, review] { review->show(preview(), speciesGapList()); };
      // Filled once by hand, as the signal only covers later changes.
      show();
      connect(this, &RulesControllerBase::changed, review, show);
      return new characters::StepPage({review});
    }
  }
  // Reached only for a value outside the enumeration; it gives an empty page instead of null.
  return new characters::StepPage({});
}

QString SpeciesRulesController::title(SpeciesStep step) const {
  switch (step) {
    case SpeciesStep::basics:
      return QStringLiteral("Name your species");
    case SpeciesStep::traits:
      return QStringLiteral("What does every one of them have?");
    case SpeciesStep::lineages:
      return QStringLiteral("Does it branch?");
    case SpeciesStep::review:
      return QStringLiteral("Look it over");
  }
  return {};
}

QString SpeciesRulesController::explainer(SpeciesStep step) const {
  switch (step) {
    case SpeciesStep::basics:
      return QStringLiteral(
          "A species is the people a character is born to. Give it a name, and say how big and how fast its members "
          "are.");
    case SpeciesStep::traits:
      return QStringLiteral(
          "Traits are what every member has, such as darkvision or a resistance. Most come at level 1; some come "
          "later.");
    case SpeciesStep::lineages:
      return QStringLiteral(
          "Some species branch into lineages, and each character picks one: its own traits, and spells that come as "
          "they level.");
    case SpeciesStep::review:
      return QStringLiteral(
          "This is the species as players will see it when they make a character. Go back to any step to change it.");
  }
  return {};
}

QWidget* SpeciesRulesController::summary(const rules::ContentLibrary& /*library*/) {
  // Made without a parent, so the caller has to place it in a layout or own it. It reads the
  // controller again on each change and therefore must not outlive it.
  auto* view = new SpeciesSummary;
  const auto show = [this, view] { view->refresh(name(), _data, lineageTrait()); };
  show();
  connect(this, &RulesControllerBase::changed, view, show);
  return view;
}

}  // namespace app::content_editors
