/*
 * Carries out the spell editor's changes to a roll and its effects, directly on the JSON map.
 * Changing a kind fills in the fields the new kind needs, keeps values already there and erases
 * those that no longer apply, then brings the damage types of the base dice and the scaling steps
 * into line. The list operations check their indexes and do nothing when one is out of range.
 * Blank rows and empty lists may be left behind for `cleanSpell` to remove, and the summary is
 * read-only.
 */
#include "vtt_rules/spell_effect_edit.h"

#include <charconv>
#include <vector>

#include "base/ascii_space.h"
#include "vtt_rules/damage_part.h"
#include "vtt_rules/damage_type.h"
#include "vtt_rules/edited_json.h"
#include "vtt_rules/spell_edit.h"

namespace rules {

using base::Json;

namespace {

bool untypedRoll(SpellRollKind kind) { return kind == SpellRollKind::healing || kind == SpellRollKind::tempHp; }

bool untypedEffect(SpellEffectKind kind) {
  return kind == SpellEffectKind::healing || kind == SpellEffectKind::tempHp;
}

// Only fills gaps: a part typed COLD stays COLD. Going through `rollParts` also stores an empty
// "damage" list on an object that had none, including a scaling step that holds only targets.
void typeOne(Json& holder, bool typed) {
  Json* parts = rollParts(holder);
  if (!parts) return;
  for (Json& part : *parts) {
    if (!part.is_object()) continue;
    if (!typed) {
      part.erase("damageType");
    } else if (!part.contains("damageType")) {
      part["damageType"] = "FIRE";
    }
  }
}

std::string jsonString(std::string_view text) { return std::string(text); }

}  // namespace

void setRollKind(Json& data, std::optional<SpellRollKind> kind) {
  if (!data.is_object()) return;
  if (!kind) {
    data.erase("roll");
    return;
  }
  // Works on a copy and stores it at the end. A "roll" that is no object is replaced by a fresh
  // one.
  Json roll = rollOf(data) ? *rollOf(data) : Json::object();
  roll["kind"] = jsonString(jsonText(*kind));
  if (*kind == SpellRollKind::save) {
    if (!roll.contains("save")) roll["save"] = "DEX";
    if (!roll.contains("onSave")) roll["onSave"] = "HALF";
  } else {
    roll.erase("save");
    roll.erase("onSave");
  }
  if (*kind == SpellRollKind::rider) {
    if (!roll.contains("appliesTo")) roll["appliesTo"] = "ATTACKS";
    roll.erase("addModifier");
  } else {
    roll.erase("appliesTo");
  }
  if (*kind == SpellRollKind::rider || *kind == SpellRollKind::tempHp) dropTargets(roll);
  const bool typed = !untypedRoll(*kind);
  if (*kind != SpellRollKind::save) ensureDiceField(roll, typed);
  // Turning 2d6 COLD into healing erases the type, so switching back to damage gives FIRE, not
  // COLD.
  typeParts(roll, typed);
  data["roll"] = std::move(roll);
}

void dropTargets(Json& roll) {
  if (!roll.is_object()) return;
  roll.erase("targets");
  Json* steps = editedList(roll, "scaling");
  if (!steps) return;
  Json kept = Json::array();
  for (Json& step : *steps) {
    if (step.is_object()) step.erase("targets");
    const Json* damage = editedList(step, "damage");
    // Without targets a step is worth keeping only for its dice. {"at": 3, "targets": 2} goes,
    // while a step that also has a 1d6 part stays with its level and dice.
    if (damage && !damage->empty()) kept.push_back(std::move(step));
  }
  if (kept.empty()) {
    roll.erase("scaling");
  } else {
    *steps = std::move(kept);
  }
}

void typeParts(Json& holder, bool typed) {
  typeOne(holder, typed);
  if (Json* steps = editedList(holder, "scaling")) {
    for (Json& step : *steps) typeOne(step, typed);
  }
}

Json newEffect() {
  Json effect = Json::object();
  effect["name"] = "";
  effect["kind"] = "DAMAGE";
  effect["damage"] = Json::array({blankPart(true)});
  return effect;
}

Json* rollEffects(Json& roll) {
  if (!roll.is_object()) return nullptr;
  if (!roll.contains("effects")) roll["effects"] = Json::array();
  return editedList(roll, "effects");
}

// `to` is the position in the finished list. Moving 0 to 2 in [A, B, C] first leaves [B, C], then
// inserts at 2 for [B, C, A]. After the removal `to` is at most the new size, so the insertion
// point is valid.
void moveEffect(Json& roll, std::size_t from, std::size_t to) {
  Json* effects = rollEffects(roll);
  if (!effects || from >= effects->size() || to >= effects->size() || from == to) return;
  Json moved = std::move((*effects)[from]);
  effects->erase(effects->begin() + static_cast<std::ptrdiff_t>(from));
  effects->insert(effects->begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
}

void removeEffect(Json& roll, std::size_t index) {
  Json* effects = editedList(roll, "effects");
  if (!effects || index >= effects->size()) return;
  effects->erase(effects->begin() + static_cast<std::ptrdiff_t>(index));
  // With no other effect left there is nothing to pick between, so the die and the roll's own
  // effect name go too.
  if (effects->empty()) {
    roll.erase("effects");
    roll.erase("effectDie");
    roll.erase("name");
  }
}

void setEffectPicker(Json& roll, bool on) {
  if (!roll.is_object()) return;
  if (!on) {
    roll.erase("effectDie");
    return;
  }
  const Json* effects = editedList(roll, "effects");
  // The roll's own outcome takes one side: two listed effects give "1d3". The size is taken from
  // the list as it is at this call.
  roll["effectDie"] = "1d" + std::to_string((effects ? effects->size() : 0) + 1);
}

void setEffectKind(Json& effect, SpellEffectKind kind, const std::optional<std::string>& rollSave) {
  if (!effect.is_object()) return;
  effect["kind"] = jsonString(jsonText(kind));
  if (kind == SpellEffectKind::save) {
    if (!effect.contains("onSave")) effect["onSave"] = "HALF";
    // An effect without a save of its own gets DEX only when the roll has none either.
    if (!rollSave && !effect.contains("save")) effect["save"] = "DEX";
    effect.erase("addModifier");
  } else {
    effect.erase("save");
    effect.erase("onSave");
  }
  if (kind == SpellEffectKind::text) {
    effect.erase("damage");
    effect.erase("addModifier");
    effect.erase("scaling");
    if (!effect.contains("text")) effect["text"] = "";
    // Returns before `typeParts`, which would store an empty "damage" list again.
    return;
  }
  effect.erase("text");
  const bool typed = !untypedEffect(kind);
  if (kind != SpellEffectKind::save) ensureDiceField(effect, typed);
  typeParts(effect, typed);
}

// Scaling steps replace parts by position, so the same index must go from each step or later parts
// would scale with the wrong dice. With base [1d8, 1d6] and step [2d8], removing index 1 leaves
// the shorter step as it is.
void removeDamagePart(Json& holder, std::size_t index) {
  Json* parts = rollParts(holder);
  if (!parts || index >= parts->size()) return;
  parts->erase(parts->begin() + static_cast<std::ptrdiff_t>(index));
  if (Json* steps = editedList(holder, "scaling")) {
    for (Json& step : *steps) {
      Json* damage = rollParts(step);
      if (damage && index < damage->size()) damage->erase(damage->begin() + static_cast<std::ptrdiff_t>(index));
    }
  }
}

void setTargetsText(Json& roll, std::string_view text) {
  if (!roll.is_object()) return;
  const std::string_view trimmed = base::trimAsciiSpace(text);
  long long value = 0;
  const char* end = trimmed.data() + trimmed.size();
  const auto [rest, error] = std::from_chars(trimmed.data(), end, value);
  // The emptiness check is needed because on empty text the parse stops at the end as well. "3x"
  // stops early and "+3" is not accepted, so both clear the field.
  const bool whole = !trimmed.empty() && rest == end;
  // A run of digits too long for a number is still far above the cap.
  const bool huge = whole && error == std::errc::result_out_of_range && trimmed.front() != '-';
  // On overflow the parse still runs past every digit but leaves `value` at 0, so this case must
  // come before the check for values below 1. Otherwise 250 becomes 99, while 0 and negative
  // numbers remove the key.
  if (huge) {
    roll["targets"] = 99;
  } else if (!whole || error != std::errc() || value < 1) {
    roll.erase("targets");
  } else {
    roll["targets"] = value > 99 ? 99 : value;
  }
}

// Gives, for example, "Burn · 2d6 + 1 Fire + modifier" for a damage effect with the part 2d6+1 and
// the modifier on.
std::string effectSummary(const Json& effect) {
  std::string name(base::trimAsciiSpace(editedValueText(effect, "name")));
  if (name.empty()) name = "Unnamed effect";
  std::string detail;
  // An unreadable or missing kind is a text effect, as the editor shows it.
  if (tryParseSpellEffectKind(editedText(effect, "kind")).value_or(SpellEffectKind::text) == SpellEffectKind::text) {
    detail = std::string(base::trimAsciiSpace(editedValueText(effect, "text")));
  } else {
    std::vector<std::string> items;
    for (const Json* part : partObjects(effect)) {
      // Compacted first because `spacedDice` adds its own spaces around signs and would double
      // those already typed.
      const std::string dice = compactDice(editedValueText(*part, "expression"));
      if (dice.empty()) continue;
      std::string item = spacedDice(dice);
      const auto type = part->find("damageType");
      if (type != part->end() && type->is_string()) {
        const std::string& stored = type->get_ref<const std::string&>();
        // A type the rules don't know shows as stored.
        const auto known = findWord<DamageType>(stored);
        item += " " + (known ? std::string(label(*known)) : stored);
      }
      items.push_back(std::move(item));
    }
    const auto modifier = effect.is_object() ? effect.find("addModifier") : effect.end();
    // Only a true boolean counts; another JSON type is ignored, not reported.
    if (effect.is_object() && modifier != effect.end() && modifier->is_boolean() && modifier->get<bool>()) {
      items.emplace_back("modifier");
    }
    for (const std::string& item : items) detail += (detail.empty() ? "" : " + ") + item;
  }
  return detail.empty() ? name : name + " · " + detail;
}

}  // namespace rules
