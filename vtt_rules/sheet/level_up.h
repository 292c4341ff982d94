#pragma once
// The pure operations behind the level-up flow: one more level in a class, the hit point roll of that level,
// why a class cannot be taken as a new one, and what the level brought, from the sheets before and after.
// Nothing is stored: every operation returns a new value.
//
//   const CharacterBuild next = withHitPointRoll(withLevelIn(build, "wizard"), "wizard", 4, 6);
//   const LevelUpChanges changes = levelUpChanges(deriveSheet(build, library), deriveSheet(next, library));
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vtt_rules/content_entry.h"
#include "vtt_rules/enum_words.h"
#include "vtt_rules/sheet/character_build.h"
#include "vtt_rules/sheet/character_sheet.h"

namespace rules {

// The steps of the level-up flow, in order, with the labels of its step rail and "Next: <label>" button.
enum class LevelUpStep { characterClass, hitPoints, whatsNew, subclass, improvement, choices, spells, review };

inline constexpr EnumWords<LevelUpStep, 8> kLevelUpStepWords{{
    {LevelUpStep::characterClass, "characterClass", "", "Class"},
    {LevelUpStep::hitPoints, "hitPoints", "", "Hit points"},
    {LevelUpStep::whatsNew, "whatsNew", "", "What's new"},
    {LevelUpStep::subclass, "subclass", "", "Subclass"},
    {LevelUpStep::improvement, "improvement", "", "Improvement"},
    {LevelUpStep::choices, "choices", "", "Choices"},
    {LevelUpStep::spells, "spells", "", "Spells"},
    {LevelUpStep::review, "review", "", "Review"},
}};
static_assert(inDeclarationOrder(kLevelUpStepWords));
constexpr const auto& wordsOf(LevelUpStep) { return kLevelUpStepWords; }

// A caster that can know more cantrips or prepare more spells after the level.
struct SpellChange {
  std::string caster;
  int cantrips = 0;
  int prepared = 0;
  friend bool operator==(const SpellChange&, const SpellChange&) = default;
};

struct LevelUpChanges {
  // Of the new sheet and missing from the old one, in the new sheet's order.
  std::vector<SheetFeature> features;
  std::vector<Decision> decisions;
  // Before and after.
  std::pair<int, int> proficiencyBonus;
  // Slot level to the counts before and after, for the levels whose count changed.
  std::map<int, std::pair<int, int>> slots;
  std::vector<SpellChange> spells;
};

// One more level in the class: every entry of it rises by one, else the class is appended at level 1.
CharacterBuild withLevelIn(const CharacterBuild& build, const std::string& classId);
// Sets the roll of the class's newest level (none drops it), filling missing rolls of earlier levels with the
// die's average when both a roll and the die are given. The first level of the first class is never rolled.
CharacterBuild withHitPointRoll(const CharacterBuild& build, const std::string& classId, std::optional<int> roll,
                                std::optional<int> hitDie);
// "Needs 13 Wisdom (Cleric)": the first of the new class and the sheet's classes whose scores fall short;
// none when the class may be taken.
std::optional<std::string> multiclassBlocker(const CharacterSheet& sheet, const ContentEntry& entry);
LevelUpChanges levelUpChanges(const CharacterSheet& before, const CharacterSheet& after);

}  // namespace rules
