#pragma once
// What resting and spending do to a character's spent uses: hit dice left and their roll, short and long
// rests, and spending a resource use (which may switch on the states it starts).
//
//   hitDiceRoll(sheet, {{8, 2}, {10, 1}});   // "2d8+1d10+6" with Constitution 14
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/character_uses.h"

namespace rules {

// A character keeps at most this many states on.
inline constexpr std::size_t kMaxStates = 20;

// Die size to a number of dice, largest die first.
using HitDiceCounts = std::map<int, int, std::greater<>>;

// Die size to dice left, never below 0.
HitDiceCounts hitDiceLeft(const CharacterSheet& sheet, const CharacterUses& uses);
// The spent hit dice with `spent` added per die size.
CharacterUses withHitDiceSpent(const CharacterUses& uses, const std::map<int, int>& spent);
// `dice` in the order given: "<count>d<size>" terms joined with "+", plus the Constitution modifier once per die; none
// without dice.
std::optional<std::string> hitDiceRoll(const CharacterSheet& sheet, const std::vector<std::pair<int, int>>& dice);
// Short-rest resources come back, others regain their short-rest uses, pact slots come back.
CharacterUses afterShortRest(const CharacterSheet& sheet, const CharacterUses& uses);
// Everything comes back but the spent charges of what never recharges; riders, states and the form end.
CharacterUses afterLongRest(const CharacterSheet& sheet, const CharacterUses& uses);
// The spent count of a resource set; spending more switches on the states it starts.
CharacterUses withResourceSpent(const CharacterSheet& sheet, const CharacterUses& uses, const std::string& key,
                                int spent);

}  // namespace rules
