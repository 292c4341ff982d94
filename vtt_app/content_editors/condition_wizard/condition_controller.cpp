/*
 * Keeps one condition's map while the pages edit it in place. The basics, levels and effects steps
 * get a pointer to the map and call `touched` after writing, and every open page and summary
 * refreshes itself from the `changed` signal. `page` and `summary` take in the library first,
 * because the effects page, the sample effects and the gaps read the other conditions gathered
 * from it. Since widgets hold that pointer and callbacks into the controller, it has to outlive
 * them.
 */
#include "vtt_app/content_editors/condition_wizard/condition_controller.h"

#include <cmath>
#include <utility>

#include "base/ascii_space.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content_editors/condition_wizard/condition_pages.h"
#include "vtt_app/content_editors/condition_wizard/condition_steps.h"
#include "vtt_rules/feature_keys.h"
#include "vtt_rules/json_mark.h"

namespace app::content_editors {

using base::Json;

// The base takes just the name, so the parent is set here. Whether a key was given is what later
// tells an edited condition from a new one.
ConditionRulesController::ConditionRulesController(const Json& data, QString name, std::optional<std::string> key,
                                                   QObject* parent)
    : RulesController(std::move(name)), _editedKey(std::move(key)) {
  setParent(parent);
  take(data);
}

// Assigns into the same member, so the pointer to the map held by open pages stays good;
// references to values inside the old map do not.
void ConditionRulesController::take(const Json& data) { _data = rules::withoutJsonMarks(data); }

// Worked out anew on each call, so for a new condition it moves with every typed letter and must
// be asked for again after a change.
std::string ConditionRulesController::key() const {
  if (_editedKey) return *_editedKey;
  return rules::slug(base::trimAsciiSpace(name().toStdString()), "condition");
}

void ConditionRulesController::useLibrary(const rules::ContentLibrary& library) {
  // Each page and summary passes its library in, so the lists are gathered again only when it
  // differs.
  if (_library && _library->isSameAs(library)) return;
  _library = library;
  // Cleared first because the lists below are appended to; otherwise conditions of the previous
  // library would remain or appear twice.
  _others = {};
  for (const rules::ContentEntry* entry : library.inUse(rules::ContentKind::condition)) {
    // The stored form of the edited condition is left out, or it would be offered as its own
    // include and stand beside the preview in `sampleEffects`.
    if (_editedKey && entry->key() == *_editedKey) continue;
    const auto* condition = entry->parsedAs<rules::ConditionData>();
    // An entry that doesn't read as a condition is skipped before anything is added, which keeps
    // the four collections in step.
    if (!condition) continue;
    _others.names.push_back({entry->key(), entry->name()});
    _others.nameOf[entry->key()] = entry->name();
    _others.data.insert_or_assign(entry->key(), *condition);
    _others.entries.push_back(*entry);
  }
}

// The preview joins a copy of the other entries, so what it includes can be looked up among them
// while `_others` stays as it was.
rules::ConditionEffects ConditionRulesController::sampleEffects(const std::optional<rules::ContentEntry>& preview) const {
  if (!preview) return rules::ConditionEffects::none();
  std::vector<rules::ContentEntry> entries = _others.entries;
  entries.push_back(*preview);
  const std::vector<rules::CreatureCondition> marked{{.key = preview->key(), .level = 1}};
  return rules::ConditionEffects::of(marked, entries);
}

QWidget* ConditionRulesController::page(ConditionStep step, const rules::ContentLibrary& library, GoToStep goTo) {
  useLibrary(library);
  const auto touch = [this] { touched(); };
  switch (step) {
    case ConditionStep::basics: {
      auto* basics = new ConditionBasicsStep({.name = name(),
                                              .data = &_data,
                                              .key = key(),
                                              .onName = [this](const QString& typed) { setName(typed); },
                                              .onChanged = touch});
      // The step is the connection's context, so Qt drops the connection when the step is
      // destroyed. Name and key are passed again because a new condition's key follows its name.
      connect(this, &RulesControllerBase::changed, basics, [this, basics] { basics->refresh(name(), key()); });
      return new characters::StepPage({basics});
    }
    case ConditionStep::levels: {
      auto* levels = new ConditionLevelsStep({.data = &_data, .onChanged = touch});
      connect(this, &RulesControllerBase::changed, levels, [levels] { levels->refresh(); });
      return new characters::StepPage({levels});
    }
    case ConditionStep::effects: {
      auto* effects = new ConditionEffectsStep({.data = &_data, .names = _others.names, .onChanged = touch});
      connect(this, &RulesControllerBase::changed, effects, [effects] { effects->refresh(); });
      return new characters::StepPage({effects});
    }
    case ConditionStep::review: {
      auto* review = new ConditionReviewStep(std::move(goTo));
      // One preview feeds both the entry and its effects, so the two describe the same moment. The
      // captures are by value because the connection outlives this call.
      const auto show = [this, review] {
        const std::optional<rules::ContentEntry> entry = preview();
        review->show(entry, sampleEffects(entry), _others.nameOf, conditionGapList());
      };
      // Filled once by hand, as the signal comes only with the next change.
      show();
      connect(this, &RulesControllerBase::changed, review, show);
      return new characters::StepPage({review});
    }
  }
  // The switch has no default label, so a compiler can warn about a step added without a page.
  return new characters::StepPage({});
}

QString ConditionRulesController::title(ConditionStep step) const {
  switch (step) {
    case ConditionStep::basics:
      return QStringLiteral("Name your condition");
    case ConditionStep::levels:
      return QStringLiteral("Does it build up?");
    case ConditionStep::effects:
      return QStringLiteral("What does it do?");
    case ConditionStep::review:
      return QStringLiteral("Look it over");
  }
  return {};
}

QString ConditionRulesController::explainer(ConditionStep step) const {
  switch (step) {
    case ConditionStep::basics:
      return QStringLiteral(
          "A condition is marked on a token: Poisoned, Grappled, or one of your own. Its description is the rules "
          "as players read them.");
    case ConditionStep::levels:
      return QStringLiteral(
          "Most conditions are marked or not. Some build up a level at a time, as Exhaustion does.");
    case ConditionStep::effects:
      return QStringLiteral(
          "What the app does for a marked creature's own rolls and speed, and what it reminds the table of.");
    case ConditionStep::review:
      return QStringLiteral(
          "This is the condition as its page shows it, and as a marked token rolls with it. Go back to any step to "
          "change it.");
  }
  return {};
}

QWidget* ConditionRulesController::summary(const rules::ContentLibrary& library) {
  useLibrary(library);
  auto* view = new ConditionSummary;
  view->refresh(name(), _data, key());
  connect(this, &RulesControllerBase::changed, view, [this, view] { view->refresh(name(), _data, key()); });
  return view;
}

// Carries one non-blocking gap per missing thing and no text: a new condition with a blank name
// and description gives two.
std::vector<RulesGap> ConditionRulesController::gaps() const {
  return std::vector<RulesGap>(conditionGapList().size(), RulesGap{.blocking = std::nullopt});
}

// Passes the edited key and not `key()`, so the checks for including itself or being included back
// are skipped for a new condition.
std::vector<ConditionGap> ConditionRulesController::conditionGapList() const {
  return conditionGaps(name().toStdString(), _data, _editedKey, _others.data);
}

// Checks effects, levels, icon and description in that order; the first that doesn't fit gives the
// message.
std::optional<QString> conditionJsonRefusal(const Json& edited) {
  const auto present = [&edited](const char* key) -> const Json* {
    const auto found = edited.find(key);
    return found == edited.end() || found->is_null() ? nullptr : &*found;
  };
  if (const Json* effects = present("effects")) {
    bool objects = effects->is_array();
    if (objects) {
      // An empty list passes, and a single element that is no object refuses the whole list.
      for (const Json& effect : *effects) objects = objects && effect.is_object();
    }
    if (!objects) return QStringLiteral("Its effects must be a list of objects.");
  }
  if (const Json* levels = present("levels")) {
    // A number written as a fraction passes when nothing follows the point: 3 and 3.0 are taken,
    // 2.5 is refused because it truncates to 2, and the text "3" is no number.
    const bool whole = levels->is_number_integer() ||
                       (levels->is_number_float() && std::trunc(levels->get<double>()) == levels->get<double>());
    if (!whole) return QStringLiteral("Its levels must be a whole number.");
  }
  if (const Json* icon = present("icon"); icon && !icon->is_string()) return QStringLiteral("Its icon must be text.");
  if (const Json* description = present("description"); description && !description->is_string()) {
    return QStringLiteral("Its description must be text.");
  }
  return std::nullopt;
}

}  // namespace app::content_editors
