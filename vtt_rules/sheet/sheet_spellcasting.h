#pragma once
// The spellcasting arithmetic of the sheet: the spell slot table, the multiclass spellcaster level, pact
// slots, one caster as the sheet shows it, and the caster a character without a spellcasting class uses.
//
//   spellSlotsAt(spellcasterLevel({{CasterProgression::full, 5}, {CasterProgression::full, 3}}));
//   // {1: 4, 2: 3, 3: 3, 4: 2}
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vtt_rules/ability.h"
#include "vtt_rules/sheet/adjusted_value.h"
#include "vtt_rules/spell_data.h"
#include "vtt_rules/spellcasting.h"

namespace rules {

// One caster's share of the multiclass spellcaster level.
struct CasterLevels {
  CasterProgression progression = CasterProgression::full;
  int level = 0;
  friend bool operator==(const CasterLevels&, const CasterLevels&) = default;
};

// The pact slots: how many, all of one level.
struct PactMagic {
  int count = 0;
  int level = 0;
  friend bool operator==(const PactMagic&, const PactMagic&) = default;
};

// Slot level (from 1) to number of slots for a spellcaster level; empty below 1, the row of 20 above it.
std::map<int, int> spellSlotsAt(int level);
// Pact casters are left out; a third caster alone rounds up, beside others down.
int spellcasterLevel(std::span<const CasterLevels> casters);
// The slot level of a pact caster's class level (at most 5) and its number of slots; 0 below level 1.
int pactSlotLevel(int level);
int pactSlotCount(int level);

// One caster on the sheet.
struct SheetSpellcasting {
  // The class or subclass name; the ability's name for the fallback caster.
  std::string name{};
  Ability ability = Ability::intelligence;
  int saveDc = 0;
  int attackBonus = 0;
  int workedSaveDc = 0;
  int workedAttackBonus = 0;
  CasterProgression progression = CasterProgression::full;
  int modifier = 0;
  // The class entry's id, also for a subclass caster; the adjustments of the DC and attack are stored under
  // it ("other" for the fallback caster, which has none).
  std::optional<std::string> sourceId{};
  // The key spells name this class by in their class lists.
  std::optional<std::string> listKey{};
  int level = 0;
  int maxSpellLevel = 0;
  std::optional<int> cantripsKnown{};
  std::optional<int> preparedCount{};
  std::vector<std::string> extraLists{};
  bool allSpellLists = false;

  // Whether this caster may learn the spell: every list, its own, or one of its extra lists.
  bool offers(const SpellData& spell) const;

  friend bool operator==(const SheetSpellcasting&, const SheetSpellcasting&) = default;
};

using ModifierOf = std::function<int(Ability)>;

// The caster of a character with no spellcasting class: the best of Intelligence, Wisdom and Charisma (ties
// keep the earlier), with the "other" adjustments of DC and attack.
SheetSpellcasting bestCasting(int proficiencyBonus, const ModifierOf& modifierOf, const AdjustmentMap& adjustments);

}  // namespace rules
