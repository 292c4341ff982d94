/*
 * Reads a spell's roll from JSON and answers questions about it by level or as display text.
 * SpellRoll::fromJson is the root: it reads its own fields and hands the items of "damage",
 * "scaling" and "effects" to the fromJson of their types. Dice and targets are stored as written,
 * and damageAt and targetsAt work through the steps on each call. An unknown kind is an error for
 * a roll but turns an effect into text.
 */
#include "vtt_rules/spell_roll.h"

#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

namespace {

// An ability code when the value is a string; any other value and an unknown code read as none.
std::optional<Ability> readSpellSave(const Json& object) {
  const auto it = object.find("save");
  // The type is tested first because get_ref throws when the value is not a string.
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return tryParseAbility(it->get_ref<const std::string&>());
}

std::vector<DamagePart> readSpellDamageParts(const Json& object) {
  return readObjectList(object, "damage", DamagePart::fromJson);
}

std::vector<SpellScaling> readSpellScalingSteps(const Json& object) {
  return readObjectList(object, "scaling", SpellScaling::fromJson);
}

}  // namespace

SpellScaling SpellScaling::fromJson(const Json& object) {
  base::requireObject(object, "A scaling step");
  SpellScaling step;
  step._at = readTruncatedInt(object, "at");
  step._damage = base::Shared(readSpellDamageParts(object));
  step._targets = readOptionalWholeNumber(object, "targets");
  return step;
}

std::vector<DamagePart> damageAt(const std::vector<DamagePart>& baseDice, const std::vector<SpellScaling>& scaling,
                                 int level) {
  // The steps overwrite a copy, so the stored base dice stay as they are for the next level asked.
  std::vector<DamagePart> current = baseDice;
  for (const SpellScaling& step : scaling) {
    // The walk relies on steps in ascending order: with steps at 5 and then 3, level 4 stops at
    // once and gets the base dice.
    if (step.at() > level) break;
    const std::vector<DamagePart>& parts = step.damage();
    // A step replaces dice and does not add to them: base 8d6 with steps 4: 9d6 and 5: 10d6 gives
    // 9d6 at level 4. Positions the step doesn't reach keep what they had, so a step that only
    // sets targets leaves the dice alone.
    for (std::size_t i = 0; i < current.size() && i < parts.size(); ++i) current[i] = parts[i];
  }
  return current;
}

SpellEffect SpellEffect::fromJson(const Json& object) {
  base::requireObject(object, "A spell effect");
  SpellEffect effect;
  const auto kind = base::readOptionalString(object, "kind");
  const auto known = kind ? tryParseSpellEffectKind(*kind) : std::nullopt;
  effect._kind = known.value_or(SpellEffectKind::text);
  effect._name = readText(object, "name");
  effect._save = readSpellSave(object);
  effect._onSave = base::readOptionalString(object, "onSave");
  // An effect of a kind this app does not know is shown as text, so its dice are never read.
  if (known) {
    effect._damage = base::Shared(readSpellDamageParts(object));
    effect._addModifier = readFlag(object, "addModifier");
    effect._scaling = base::Shared(readSpellScalingSteps(object));
  }
  effect._text = base::readOptionalString(object, "text");
  return effect;
}

std::optional<SpellRoll> SpellRoll::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto kind = base::readOptionalString(value, "kind");
  // Testing the kind here keeps fromJson from throwing over it. Errors that fromJson raises for
  // other fields still reach the caller.
  if (!kind || !tryParseSpellRollKind(*kind)) return std::nullopt;
  return fromJson(value);
}

SpellRoll SpellRoll::fromJson(const Json& object) {
  base::requireObject(object, "A spell roll");
  const auto kind = base::readOptionalString(object, "kind");
  const auto known = kind ? tryParseSpellRollKind(*kind) : std::nullopt;
  // Control must not pass this line without a known kind, since *known is read just below.
  if (!known) throwUnknown("spell roll", kind ? *kind : "null");
  SpellRoll roll;
  roll._kind = *known;
  roll._save = readSpellSave(object);
  roll._onSave = base::readOptionalString(object, "onSave");
  roll._damage = base::Shared(readSpellDamageParts(object));
  roll._addModifier = readFlag(object, "addModifier");
  roll._targets = readOptionalWholeNumber(object, "targets");
  roll._scaling = base::Shared(readSpellScalingSteps(object));
  // An unknown scope leaves _appliesTo empty, which summary words as plain "attacks".
  if (const auto scope = base::readOptionalString(object, "appliesTo")) roll._appliesTo = tryParseRiderScope(*scope);
  roll._effects = base::Shared(readObjectList(object, "effects", SpellEffect::fromJson));
  roll._effectDie = base::readOptionalString(object, "effectDie");
  roll._name = base::readOptionalString(object, "name");
  return roll;
}

std::optional<int> SpellRoll::targetsAt(int level) const {
  std::optional<int> targets = _targets;
  std::optional<int> stepped;
  for (const SpellScaling& step : *_scaling) {
    // Unlike damageAt, this passes over a step above the level and goes on. A step without targets
    // doesn't clear an earlier one: with 2 targets from level 3 and a dice-only step at 5, level 5
    // still gives 2.
    if (step.at() <= level && step.targets()) stepped = step.targets();
  }
  return stepped ? stepped : targets;
}

std::optional<std::string> SpellRoll::onSaveLabel() const {
  if (!_onSave) return std::nullopt;
  if (*_onSave == "HALF") return "half on a success";
  if (*_onSave == "NONE") return "nothing on a success";
  return *_onSave;
}

std::string SpellRoll::damageLabel(const std::vector<DamagePart>& parts) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += " + ";
    text += spacedDice(parts[i].expression());
    if (parts[i].damageType()) text += " " + std::string(label(*parts[i].damageType()));
  }
  return text;
}

std::string SpellRoll::summary() const {
  std::string head;
  if (_kind == SpellRollKind::save) {
    // The first three letters of the ability's label are used, so "Dexterity" gives "Dex save".
    head = _save ? std::string(rules::label(*_save).substr(0, 3)) + " save" : "A save";
  } else if (_kind == SpellRollKind::rider) {
    head = "Rider on " + std::string(rules::label(_appliesTo.value_or(RiderScope::attacks)));
  } else {
    head = rules::label(_kind);
  }

  std::string amount;
  if (!_damage->empty()) {
    // The modifier appears as a word because a roll doesn't know its caster and has no number to
    // show.
    amount = damageLabel(*_damage) + (_addModifier ? " + modifier" : "");
  } else if (_addModifier && _kind == SpellRollKind::tempHp) {
    // Temporary hit points may come from the modifier alone. Other kinds without dice show no
    // amount.
    amount = "modifier";
  }

  std::string line = head;
  if (!amount.empty()) line += " · " + amount;
  // The main roll counts as an effect too, so two stored effects read as "3 effects".
  if (!_effects->empty()) line += " · " + std::to_string(_effects->size() + 1) + " effects";
  return line;
}

}  // namespace rules
