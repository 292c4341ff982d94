#pragma once
// Riders (spells whose damage rides on later attacks while they last) and states (a rage) as the sheet and
// the table show them: each stored rider with its roll and whether it still fits the damage-part limit, the
// extras riders add to an attack, and the states that are on.
#include <optional>
#include <string>
#include <vector>

#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/character_uses.h"

namespace rules {

// The riders that apply add at most this many damage parts in all.
inline constexpr std::size_t kMaxRiderParts = 5;

struct ActiveRider {
  // The spell entry's id.
  std::string key;
  // The sheet spell's name, "A rider" when the sheet has none.
  std::string name;
  bool on = false;
  // Present when the spell is prepared and rolls a rider with a scope and damage.
  std::optional<SheetSpellRoll> roll{};
  // False for a rider that is on but whose parts no longer fit the limit.
  bool applies = true;

  // "+1d6 radiant + 1d4": the roll's parts; "+" without a roll.
  std::string summary() const;
};

struct ActiveState {
  std::string key;
  std::string name;
  // None when no feature of the sheet gives the state any more.
  std::optional<SheetState> state{};
};

// The stored riders, by spell name and then key.
std::vector<ActiveRider> activeRiders(const CharacterSheet& sheet, const CharacterUses& uses);
// The extras the riders that are on and apply add to an attack; riders of weapon attacks only to those.
std::vector<AttackExtra> riderExtras(const std::vector<ActiveRider>& riders, bool weaponAttack);
// The sheet's states that are on, in its order, then stored keys no state has, by key.
std::vector<ActiveState> activeStates(const CharacterSheet& sheet, const CharacterUses& uses);

}  // namespace rules
