#pragma once
// The class editor's operations on a class's (or subclass's) data map that concern the class table and
// spellcasting: the spell count columns and their presets per progression, the proficiency bonus and spell
// slot columns worked out before every save, the order of the table, the slot preview of a progression, the
// cleaning of armor and weapon proficiencies, and what a class still lacks. Plain functions; none keeps state.
//
//   base::Json saved = data;     // the copy that is saved; the working data keeps no derived column
//   writeDerivedColumns(saved);   // "Proficiency Bonus" first, then counters, counts and slot columns
//
// Data edited as JSON or written by the service may hold any shape: a value of the wrong type reads as absent,
// a progression no caster has counts as none, and nothing here throws on it.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "vtt_rules/enum_words.h"
#include "vtt_rules/library_states.h"
#include "vtt_rules/spellcasting.h"

namespace rules {
class ClassData;
}

namespace app::content_editors {

// One text per class level 1 to 20, "—" for a level without a value.
using LevelTexts = std::vector<std::string>;

// The spell count columns of a caster; never stored as such.
struct SpellCounts {
  std::optional<LevelTexts> cantrips = std::nullopt;    // "Cantrips"
  LevelTexts prepared = {};                             // "Prepared Spells"
  std::optional<LevelTexts> spellSlots = std::nullopt;  // "Spell Slots" (pact casting only; Qt takes the name `slots`)
  std::optional<LevelTexts> slotLevel = std::nullopt;   // "Slot Level" (pact casting only)
  friend bool operator==(const SpellCounts&, const SpellCounts&) = default;
};

// The class editor's steps, in rail order; a step's name goes into view keys, its label into the rail.
enum class ClassStep { basics, proficiencies, spellcasting, features, equipment, review };

inline constexpr rules::EnumWords<ClassStep, 6> kClassStepWords{{
    {ClassStep::basics, "basics", "", "Basics"},
    {ClassStep::proficiencies, "proficiencies", "", "Proficiencies"},
    {ClassStep::spellcasting, "spellcasting", "", "Spellcasting"},
    {ClassStep::features, "features", "", "Features"},
    {ClassStep::equipment, "equipment", "", "Equipment"},
    {ClassStep::review, "review", "", "Review"},
}};
static_assert(rules::inDeclarationOrder(kClassStepWords));
constexpr const auto& wordsOf(ClassStep) { return kClassStepWords; }

// Something a class still lacks, and the step that fixes it.
struct ClassGap {
  ClassStep step = ClassStep::basics;
  std::string text;
  friend bool operator==(const ClassGap&, const ClassGap&) = default;
};

// The "spellcasting" map; null when there is none or it is not a map.
const base::Json* spellcasting(const base::Json& data);
base::Json* spellcasting(base::Json& data);
// The block's progression; none without a block, or when "progression" is not the stored name of one.
std::optional<rules::CasterProgression> progressionOf(const base::Json& data);

// The counts in the table; none without a "Prepared Spells" column. Each list has exactly 20 texts.
std::optional<SpellCounts> readSpellCounts(const base::Json& data);
// The same, read from a library class.
std::optional<SpellCounts> spellCountsOf(const rules::ClassData& classData);
// Writes the count columns, removing those that are none; "Spell Slots" and "Slot Level" are kept only for
// a pact caster.
void writeSpellCounts(base::Json& data, const SpellCounts& counts);
// The default counts of a progression, numbers as decimal text.
SpellCounts spellCountPreset(rules::CasterProgression progression);
// The counts from class level `level` on, "—" before it.
SpellCounts countsFrom(const SpellCounts& counts, int level);
// Removes every wizard column but "Proficiency Bonus" from the table and returns them in table order.
std::vector<base::Json> takeSpellColumns(base::Json& data);

// "+2" to "+6" by class level.
const LevelTexts& proficiencyValues();
// Writes "Proficiency Bonus" and the "Level <n> Slots" columns of the caster's progression (none for a pact
// caster or a class without a known progression), then orders the table. Runs on copies only.
void writeDerivedColumns(base::Json& data);
// Orders the table: "Proficiency Bonus", the counters, "Cantrips", "Prepared Spells", the other wizard
// columns; stable within each. A "table" that is not a list stays as it is.
void orderTable(base::Json& data);

// The slots at class levels 1, 5, 11 and 20: spell level to number of slots.
std::map<int, std::map<int, int>> slotPreview(rules::CasterProgression progression);

// The list under `key` with every element as text (a number as its figures, other values as their JSON);
// empty when the key holds no list.
std::vector<std::string> strings(const base::Json& data, std::string_view key);

struct SplitProficiencies {
  std::vector<std::string> known;  // in the fixed order "Light armor" … "Martial weapons"
  std::vector<std::string> other;  // as written, in their order
};
// Splits entries into the proficiencies the editor shows as chips and the rest.
SplitProficiencies splitProficiencies(const std::vector<std::string>& entries);
// Rewrites "armor", "weapons" and "multiclassProficiencies" as known followed by other; a key that holds no
// list stays as it is.
void normaliseProficiencies(base::Json& data);

// The working copy the class editor edits: a copy of `data` with its proficiencies normalised and "table"
// and "features" made lists when absent (a "table" of another type too, as every table edit does).
base::Json preparedClassData(const base::Json& data);

// Every resource and state effect found anywhere under `value` (the features, options included), as
// (key, "name"), in the order found.
void featureEffects(const base::Json& value, std::vector<rules::KeyedName>& resources, std::vector<rules::KeyedName>& states);

// What the class lacks, in the order of its steps; none of it blocks saving.
std::vector<ClassGap> classGaps(std::string_view name, const base::Json& data);

}  // namespace app::content_editors
