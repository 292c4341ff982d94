/*
 * Builders that give the tests small, complete records without a content library. Entries and
 * effects go through the same fromJson parsing as other content, whereas casters and resources are
 * filled field by field. The spell builder combines the others: it makes an entry, a known-spell
 * record and a caster whose ids fit together by default.
 */
#pragma once
// Content entries, effects and casters written inline for the sheet's tests.
#include <optional>
#include <string>

#include "base/json.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/effect.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/sheet_spellcasting.h"

namespace rules::sheet_test {

// The key is derived from the name, so "Eldritch Knight" gets "eldritch-knight"; tests that look
// an entry up by key depend on this. The data must be valid JSON text.
inline ContentEntry entryOf(const char* kind, const std::string& id, const std::string& name, const char* data,
                            const char* source = "CUSTOM", std::optional<std::string> characterId = std::nullopt) {
  std::string key = name;
  // The cast to unsigned char is needed because std::tolower is undefined for negative char
  // values.
  for (char& c : key) c = c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  base::Json object = {{"id", id},   {"source", source}, {"kind", kind},
                       {"key", key}, {"name", name},     {"data", base::Json::parse(data)}};
  if (characterId) object["characterId"] = *characterId;
  return ContentEntry::fromJson(object);
}

template <class Record>
Record effectOf(const char* json) {
  // Record must be the effect type that the JSON describes, because the result is dereferenced
  // without a check.
  return *Effect::fromJson(base::Json::parse(json)).as<Record>();
}

// The defaults agree with each other: a modifier of 3 and a proficiency bonus of 3 give 8 + 3 + 3
// = 14 and 3 + 3 = 6.
inline SheetSpellcasting casterNamed(const std::string& name, std::optional<std::string> sourceId, int modifier = 3,
                                     int saveDc = 14, int attackBonus = 6) {
  SheetSpellcasting caster;
  caster.name = name;
  caster.sourceId = std::move(sourceId);
  caster.modifier = modifier;
  caster.saveDc = saveDc;
  caster.attackBonus = attackBonus;
  return caster;
}

inline SheetResource resourceOf(std::string key, std::string name, int max,
                                std::optional<Rest> recharge = Rest::longRest,
                                std::optional<int> shortRestRegain = std::nullopt) {
  SheetResource resource;
  resource.key = std::move(key);
  resource.name = std::move(name);
  resource.max = max;
  resource.workedMax = max;
  resource.recharge = recharge;
  resource.shortRestRegain = shortRestRegain;
  return resource;
}

// A prepared sheet spell of a spell entry whose id is "<key>-id"; `data` is its spell data.
inline SheetSpell spellOf(const std::string& name, const std::string& data, std::string source = "Wizard",
                          std::optional<std::string> classId = "wizard-id") {
  SheetSpell spell;
  spell.name = name;
  spell.entry = entryOf("SPELL", "", name, data.c_str());
  // The first entry exists just to derive the key from the name; the entry is then rebuilt with an
  // id made from that key.
  spell.key = spell.entry->key();
  spell.entry = entryOf("SPELL", spell.key + "-id", name, data.c_str());
  spell.source = std::move(source);
  spell.classId = classId;
  // Without a class id there is no known-spell record, yet the spell still counts as prepared.
  if (classId) spell.known = KnownSpell({.spellId = spell.entry->id(), .classId = classId, .prepared = true});
  spell.prepared = true;
  // The caster is the Wizard whatever source and classId say, so a test of another caster has to
  // replace it.
  spell.caster = casterNamed("Wizard", "wizard-id");
  return spell;
}

}  // namespace rules::sheet_test
