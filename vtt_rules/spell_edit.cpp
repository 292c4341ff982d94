/*
 * Edits a spell's JSON map in place, in two opposite passes. One walks the roll and its effects
 * and adds an empty dice row where the kind calls for one. The other walks the same places and
 * removes what was left blank, working from the inside out: parts first, then the scaling steps
 * that held them, then the effects list, and last the fields that make sense only beside effects.
 * The small lookups return pointers into the map, so a pointer is not used again once its key is
 * erased.
 */
#include "vtt_rules/spell_edit.h"

#include <optional>

#include "base/ascii_space.h"
#include "vtt_rules/edited_json.h"
#include "vtt_rules/spell_roll.h"

namespace rules {

using base::Json;

namespace {

// A fixed ASCII set, so the result doesn't depend on the locale and bytes of UTF-8 characters are
// left alone.
bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string trimmedText(const Json& map, std::string_view key) {
  return std::string(base::trimAsciiSpace(editedValueText(map, key)));
}

// Compacts every part's dice and drops the parts left empty, then an empty list.
void cleanParts(Json& holder) {
  Json* parts = editedList(holder, "damage");
  if (!parts) return;
  Json kept = Json::array();
  for (Json& part : *parts) {
    if (!part.is_object()) continue;
    // Written before the test, so a part with no expression gets an empty one and is dropped below
    // along with the blank ones.
    part["expression"] = compactDice(editedValueText(part, "expression"));
    if (!part["expression"].get_ref<const std::string&>().empty()) kept.push_back(std::move(part));
  }
  if (kept.empty()) {
    holder.erase("damage");
  } else {
    *parts = std::move(kept);
  }
}

// Shared by the roll and its effects, which hold dice, scaling and "onSave" under the same keys.
void cleanWithScaling(Json& holder) {
  cleanParts(holder);
  if (Json* steps = editedList(holder, "scaling")) {
    Json kept = Json::array();
    for (Json& step : *steps) {
      if (!step.is_object()) continue;
      cleanParts(step);
      // Tested after `cleanParts`, which may just have erased "damage". A step {"at": 2} with one
      // blank part is then left with its level alone and dropped, while {"at": 3, "targets": 2}
      // stays.
      if (step.contains("damage") || step.contains("targets")) kept.push_back(std::move(step));
    }
    if (kept.empty()) {
      holder.erase("scaling");
    } else {
      *steps = std::move(kept);
    }
  }
  if (holder.contains("onSave") && trimmedText(holder, "onSave").empty()) holder.erase("onSave");
}

// Keeps `key` as `value` while the roll still has other effects, else removes it.
void keepWhileEffects(Json& roll, const char* key, std::string value) {
  if (!roll.contains(key)) return;
  // An empty list would still count as effects here, so `cleanSpell` erases it before calling
  // this.
  if (!value.empty() && editedList(roll, "effects")) {
    roll[key] = std::move(value);
  } else {
    roll.erase(key);
  }
}

}  // namespace

Json* rollOf(Json& data) { return editedObject(data, "roll"); }

const Json* rollOf(const Json& data) { return editedObject(data, "roll"); }

Json* rollParts(Json& holder) {
  if (!holder.is_object()) return nullptr;
  if (!holder.contains("damage")) holder["damage"] = Json::array();
  return editedList(holder, "damage");
}

std::string compactDice(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (!isWhiteSpace(c)) out += c;
  }
  return out;
}

Json blankPart(bool typed) {
  Json part = Json::object();
  part["expression"] = "";
  if (typed) part["damageType"] = "FIRE";
  return part;
}

void ensureDiceField(Json& holder, bool typed) {
  Json* parts = rollParts(holder);
  if (parts && parts->empty()) parts->push_back(blankPart(typed));
}

Json& withDiceFields(Json& data) {
  Json* roll = rollOf(data);
  if (!roll) return data;
  if (const auto kind = tryParseSpellRollKind(editedText(*roll, "kind"))) {
    if (*kind == SpellRollKind::damage || *kind == SpellRollKind::rider) ensureDiceField(*roll, true);
    if (*kind == SpellRollKind::healing || *kind == SpellRollKind::tempHp) ensureDiceField(*roll, false);
  }
  if (Json* effects = editedList(*roll, "effects")) {
    for (Json& effect : *effects) {
      // An effect that is no object or has an unknown kind gives an empty optional, which equals
      // none of the kinds below and so gets no row.
      const auto kind = tryParseSpellEffectKind(editedText(effect, "kind"));
      if (kind == SpellEffectKind::damage) ensureDiceField(effect, true);
      if (kind == SpellEffectKind::healing || kind == SpellEffectKind::tempHp) ensureDiceField(effect, false);
    }
  }
  return data;
}

Json& cleanSpell(Json& data) {
  Json* roll = rollOf(data);
  if (!roll) return data;
  cleanWithScaling(*roll);
  // Comes before the two `keepWhileEffects` calls, so a rider loses "effectDie" and "name" as
  // well.
  if (editedTextIs(*roll, "kind", "RIDER")) roll->erase("effects");
  if (Json* effects = editedList(*roll, "effects")) {
    for (Json& effect : *effects) {
      if (!effect.is_object()) continue;
      // Written even when missing: {"kind": "SAVE"} is stored with "name": "".
      effect["name"] = trimmedText(effect, "name");
      cleanWithScaling(effect);
      if (editedTextIs(effect, "kind", "TEXT") && effect.contains("text")) effect["text"] = trimmedText(effect, "text");
    }
    if (effects->empty()) roll->erase("effects");
  }
  keepWhileEffects(*roll, "effectDie", compactDice(editedValueText(*roll, "effectDie")));
  keepWhileEffects(*roll, "name", trimmedText(*roll, "name"));
  return data;
}

}  // namespace rules
