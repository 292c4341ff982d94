/*
 * Holds one feat while it is edited and builds the page for each step. The loaded JSON is split in
 * two: `_data`, which the pages edit in place, and an ability increase kept beside it. Pages
 * report edits through touched(), and the base's changed signal makes the pages and the summary
 * read the state again. whole() joins the two parts, and both saved() and snapshot() start from
 * its result.
 */
#include "vtt_app/content_editors/feat_controller.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content_editors/feat_steps.h"
#include "vtt_rules/edited_json.h"
#include "vtt_rules/feature_keys.h"
#include "vtt_rules/library_states.h"

namespace app::content_editors {

using base::Json;
using rules::FeatStep;

namespace {

// Every map under `root`, each before the values inside it, in map and list order; without recursion, as
// data edited as JSON may be deep.
template <class Visit>
void walkFeatMaps(const Json& root, const Visit& visit) {
  std::vector<const Json*> pending{&root};
  while (!pending.empty()) {
    const Json* value = pending.back();
    pending.pop_back();
    if (!value->is_structured()) continue;
    if (value->is_object()) visit(*value);
    // Children are pushed in order and then only this new stretch is reversed, since the last one
    // pushed is visited first. For [a, b] the stack ends in b, a, so a and everything inside it
    // comes before b.
    const std::size_t at = pending.size();
    for (const Json& inner : *value) pending.push_back(&inner);
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(at), pending.end());
  }
}

}  // namespace

FeatRulesController::FeatRulesController(const Json& data, QString name, QObject* parent)
    : RulesController(std::move(name)) {
  setParent(parent);
  take(data);
}

// Replaces all editing state but the name, and does not call touched(). `_added` is cleared first
// so that no record from earlier data reaches the new feat's keys.
void FeatRulesController::take(const Json& data) {
  _added = {};
  _data = rules::withoutJsonMarks(data);
  // The result is dropped: the call is made for its effect on `_data`, before the split reads it.
  rules::benefits(_data);
  // From here the increase lives outside `_data`; whole() puts it back.
  _increase = rules::splitIncrease(_data);
  _increaseOn = _increase.has_value();
}

// Switching off only clears the flag and keeps `_increase`, so switching on again brings back the
// same one with its edits. A new one is made, and recorded in `_added`, only when none exists; it
// gets 30 for an epic boon and 20 otherwise, by the category at that moment.
void FeatRulesController::setIncrease(bool on) {
  _increaseOn = on;
  if (on && !_increase) {
    _increase = rules::newIncrease(rules::categoryOf(_data) == rules::FeatCategory::epicBoon ? 30 : 20);
    _added.add(*_increase);
  }
  touched();
}

// Works on a copy and puts the increase first: an increase and two other benefits give a list of
// three. "benefits" is always a list in the result, empty when there is nothing to put in it.
Json FeatRulesController::whole() const {
  Json copy = _data;
  Json list = Json::array();
  if (const Json* lifted = increase()) list.push_back(*lifted);
  if (const Json* own = rules::editedList(_data, "benefits")) {
    for (const Json& benefit : *own) list.push_back(benefit);
  }
  copy["benefits"] = std::move(list);
  return copy;
}

// Keys are assigned in the returned copy only, so saving leaves the data under edit as it was and
// can be repeated.
Json FeatRulesController::saved() const {
  const Json all = whole();
  Json copy = all;
  rules::assignFeatureKeys(all, copy, _added, "benefits");
  return copy;
}

// A text to compare states by. The name is added because it is kept outside `_data`, and marks are
// stripped so that a difference in them alone does not count as a change.
std::string FeatRulesController::snapshot() const {
  Json fingerprint = Json::object();
  fingerprint["name"] = name().toStdString();
  fingerprint["data"] = rules::withoutJsonMarks(whole());
  return fingerprint.dump();
}

// The pages hold pointers into this controller, so it must outlive them. Each connection names the
// widget it refreshes as its context, so it ends when that widget is destroyed.
QWidget* FeatRulesController::page(FeatStep step, const rules::ContentLibrary& library, GoToStep goTo) {
  const auto touch = [this] { touched(); };
  switch (step) {
    case FeatStep::basics: {
      auto* basics = new FeatBasicsStep({.name = name(),
                                         .data = &_data,
                                         .onName = [this](const QString& typed) { setName(typed); },
                                         .onChanged = touch});
      connect(this, &RulesControllerBase::changed, basics, [this, basics] { basics->refresh(name()); });
      return new characters::StepPage({basics});
    }
    case FeatStep::requirements: {
      auto* requirements = new FeatRequirementsStep({.data = &_data, .onChanged = touch});
      connect(this, &RulesControllerBase::changed, requirements, [requirements] { requirements->refresh(); });
      return new characters::StepPage({requirements});
    }
    case FeatStep::benefits: {
      // The panes scroll by themselves.
      auto* benefits = new FeatBenefitsStep({.data = &_data,
                                             .increase = [this] { return increase(); },
                                             .added = &_added,
                                             .context = modifierContext(library),
                                             .onIncrease = [this](bool on) { setIncrease(on); },
                                             .onChanged = touch});
      connect(this, &RulesControllerBase::changed, benefits, [benefits] { benefits->refresh(); });
      return benefits;
    }
    case FeatStep::review: {
      SpellNames spellNames;
      // A later spell of the same key wins.
      for (const rules::KeyedName& spell : rules::librarySpells(library)) spellNames[spell.key] = spell.name;
      auto* review = new FeatReviewStep(std::move(goTo));
      // `spellNames` is captured by value because the handler runs long after this call returns.
      // The signal fires only on later changes, so the first showing is made by hand.
      const auto show = [this, review, spellNames] { review->show(preview(), spellNames, featGapList()); };
      show();
      connect(this, &RulesControllerBase::changed, review, show);
      return new characters::StepPage({review});
    }
  }
  // Reached only by a value outside the four steps, which gets an empty page rather than null.
  return new characters::StepPage({});
}

QString FeatRulesController::title(FeatStep step) const {
  switch (step) {
    case FeatStep::basics:
      return QStringLiteral("Name your feat");
    case FeatStep::requirements:
      return QStringLiteral("Who can take it?");
    case FeatStep::benefits:
      return QStringLiteral("What does it give?");
    case FeatStep::review:
      return QStringLiteral("Look it over");
  }
  return {};
}

QString FeatRulesController::explainer(FeatStep step) const {
  switch (step) {
    case FeatStep::basics:
      return QStringLiteral(
          "A feat is a talent a character picks up: from their background, in place of an Ability Score "
          "Improvement, or from a Fighting Style.");
    case FeatStep::requirements:
      return QStringLiteral("The level a character must reach to take it, and what else it asks of them.");
    case FeatStep::benefits:
      return QStringLiteral(
          "Benefits are what the feat gives, all at once when it is taken. Many General feats begin with an Ability "
          "Score Increase.");
    case FeatStep::review:
      return QStringLiteral(
          "This is the feat as players will see it when they pick one. Go back to any step to change it.");
  }
  return {};
}

QWidget* FeatRulesController::summary(const rules::ContentLibrary& /*library*/) {
  auto* view = new FeatSummary;
  // Fills the view once by hand; after that each change refreshes it with the name, data and
  // increase of that moment.
  view->refresh(name(), _data, increase());
  connect(this, &RulesControllerBase::changed, view, [this, view] { view->refresh(name(), _data, increase()); });
  return view;
}

// Only the number carries over: three feat gaps become three entries with no blocking value. The
// review page shows the details from featGapList().
std::vector<RulesGap> FeatRulesController::gaps() const {
  return std::vector<RulesGap>(featGapList().size(), RulesGap{.blocking = std::nullopt});
}

std::vector<rules::FeatGap> FeatRulesController::featGapList() const {
  // The increase is passed separately because `_data` does not contain it.
  return rules::featGaps(name().toStdString(), _data, increase());
}

// Collects what the feat itself defines, at any depth under its benefits, by the state of the data
// at the time of the call. A map counts when its "key" is a string: type "resource" goes to the
// resources, "state" to the states, and other types are passed over.
ModifierContext FeatRulesController::modifierContext(const rules::ContentLibrary& library) const {
  ModifierContext context{.levelLabel = QStringLiteral("Your character level"),
                          .fromLevelLabel = QStringLiteral("From character level")};
  std::vector<rules::KeyedName> states;
  if (const Json* list = rules::editedList(_data, "benefits")) {
    walkFeatMaps(*list, [&](const Json& map) {
      const auto key = map.find("key");
      if (key == map.end() || !key->is_string()) return;
      rules::KeyedName found{key->get<std::string>(), rules::editedText(map, "name")};
      if (rules::editedTextIs(map, "type", "resource")) context.resources.push_back(std::move(found));
      else if (rules::editedTextIs(map, "type", "state")) states.push_back(std::move(found));
    });
  }
  // The feat's own states go in together with the library, whereas its own resources were added to
  // the context directly above.
  context.states = rules::libraryStates(library, states);
  context.spells = rules::librarySpells(library);
  return context;
}

}  // namespace app::content_editors
