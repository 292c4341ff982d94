#pragma once
// The spell wizard's last two steps, without their views: the classes whose lists can hold a spell, the
// stored class keys, and the sample rolls the review works out for a fixed sample caster.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/sheet/sheet_spell.h"

namespace rules {

class ContentLibrary;

// The library's classes (not a character's copies) whose data has spellcasting, sorted by name.
std::vector<const ContentEntry*> castingClasses(const ContentLibrary& library);
// The items of "classes" read as text; an absent list is empty.
std::vector<std::string> spellClassKeys(const base::Json& data);
// Takes every `key` out of "classes" and, when on, appends it at the end.
void toggleSpellClass(base::Json& data, std::string_view key, bool on);

// "Sample": Intelligence, full progression, DC 13, +5 to hit, +3 modifier, no lists.
SheetSpellcasting sampleCaster();
// Character levels 1 and 17 for a cantrip; else the spell's level and 9, once each.
std::vector<int> sampleLevels(int spellLevel);

struct SpellSample {
  int level = 0;
  // "At character level 17", "Cast at 3rd level".
  std::string label{};
  SheetSpellRoll roll{};
};

// The sample rolls of a spell entry; none when its data has no roll.
std::vector<SpellSample> spellSamples(const ContentEntry& entry);

}  // namespace rules
