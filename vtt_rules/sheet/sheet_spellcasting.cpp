/*
 * Works out spell slots, pact slots and the save DC and attack of a fallback caster from levels
 * and ability modifiers. The sum from spellcasterLevel is what spellSlotsAt expects, while pact
 * levels stay out of it and go to the two pact functions. Nothing here keeps state; the slot table
 * is constant.
 */
#include "vtt_rules/sheet/sheet_spellcasting.h"

#include <algorithm>
#include <array>

namespace rules {

namespace {

// Rows are spellcaster levels and columns slot levels, both shifted down by one. Entries left out
// are zero.
constexpr std::array<std::array<int, 9>, 20> kSpellSlotRows{{
    {2},
    {3},
    {4, 2},
    {4, 3},
    {4, 3, 2},
    {4, 3, 3},
    {4, 3, 3, 1},
    {4, 3, 3, 2},
    {4, 3, 3, 3, 1},
    {4, 3, 3, 3, 2},
    {4, 3, 3, 3, 2, 1},
    {4, 3, 3, 3, 2, 1},
    {4, 3, 3, 3, 2, 1, 1},
    {4, 3, 3, 3, 2, 1, 1},
    {4, 3, 3, 3, 2, 1, 1, 1},
    {4, 3, 3, 3, 2, 1, 1, 1},
    {4, 3, 3, 3, 2, 1, 1, 1, 1},
    {4, 3, 3, 3, 3, 1, 1, 1, 1},
    {4, 3, 3, 3, 3, 2, 1, 1, 1},
    {4, 3, 3, 3, 3, 2, 2, 1, 1},
}};

}  // namespace

std::map<int, int> spellSlotsAt(int level) {
  std::map<int, int> slots;
  if (level < 1) return slots;
  const auto& row = kSpellSlotRows[static_cast<std::size_t>(std::min(level, 20) - 1)];
  // Stops at the first zero, so a row must not have a gap before its last slot level.
  for (std::size_t i = 0; i < row.size() && row[i] > 0; ++i) slots.emplace(static_cast<int>(i) + 1, row[i]);
  return slots;
}

int spellcasterLevel(std::span<const CasterLevels> casters) {
  // Counted ahead of the sum because a third caster's rounding depends on it; a pact caster
  // alongside doesn't count as company.
  const auto slotted = std::count_if(casters.begin(), casters.end(), [](const CasterLevels& caster) {
    return caster.progression != CasterProgression::pact;
  });
  int sum = 0;
  for (const CasterLevels& caster : casters) {
    switch (caster.progression) {
      case CasterProgression::full:
        sum += caster.level;
        break;
      case CasterProgression::half:
        sum += (caster.level + 1) / 2;
        break;
      case CasterProgression::third:
        // At level 4 this gives 2 when alone and 1 beside another slotted caster.
        sum += slotted == 1 ? (caster.level + 2) / 3 : caster.level / 3;
        break;
      case CasterProgression::pact:
        break;
    }
  }
  return sum;
}

// Rises every second level, so level 9 reaches 5 and later levels stay there.
int pactSlotLevel(int level) { return level < 1 ? 0 : std::min((level + 1) / 2, 5); }

int pactSlotCount(int level) {
  if (level < 1) return 0;
  if (level == 1) return 1;
  if (level <= 10) return 2;
  if (level <= 16) return 3;
  return 4;
}

bool SheetSpellcasting::offers(const SpellData& spell) const {
  if (allSpellLists) return true;
  for (const std::string& list : spell.classes()) {
    // Without a list key, only the extra lists can match.
    if (listKey && list == *listKey) return true;
    if (std::find(extraLists.begin(), extraLists.end(), list) != extraLists.end()) return true;
  }
  return false;
}

SheetSpellcasting bestCasting(int proficiencyBonus, const ModifierOf& modifierOf, const AdjustmentMap& adjustments) {
  Ability best = Ability::intelligence;
  for (const Ability ability : {Ability::wisdom, Ability::charisma}) {
    if (modifierOf(ability) > modifierOf(best)) best = ability;
  }
  const int modifier = modifierOf(best);
  // With proficiency 3 and modifier 3 the DC is 14 and the attack +6. Both are also stored
  // unadjusted, next to the adjusted values.
  const int workedDc = 8 + proficiencyBonus + modifier;
  const int workedAttack = proficiencyBonus + modifier;
  SheetSpellcasting caster;
  caster.name = std::string(label(best));
  caster.ability = best;
  caster.saveDc = adjustedValue(adjustments, AdjustmentTarget::spellDc("other"), workedDc);
  caster.attackBonus = adjustedValue(adjustments, AdjustmentTarget::spellAttack("other"), workedAttack);
  caster.workedSaveDc = workedDc;
  caster.workedAttackBonus = workedAttack;
  caster.modifier = modifier;
  return caster;
}

}  // namespace rules
