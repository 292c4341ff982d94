#pragma once
// A spell's data map as the spell editor changes it. Data entering the editor gets blank dice rows to type
// into (`withDiceFields`); data leaving it is cleaned (`cleanSpell`): dice texts compacted, blank parts,
// empty lists and empty scaling steps removed, names and texts trimmed. Cleaning what was prepared gives
// back the data as it was stored.
//
// Data edited as JSON may hold any shape: a roll that is no object, and `damage`, `scaling` or `effects`
// values that are not lists, are left as they are and read as absent; nothing here throws.
#include <string>
#include <string_view>

#include "base/json.h"

namespace rules {

// The "roll" object; null when there is none (or it is no object).
base::Json* rollOf(base::Json& data);
const base::Json* rollOf(const base::Json& data);
// The "damage" list of a roll, an effect or a scaling step, stored empty first when missing; null when the
// holder is no object or its "damage" is not a list.
base::Json* rollParts(base::Json& holder);
// The text without any white space: "2d6 + 1d4" → "2d6+1d4".
std::string compactDice(std::string_view text);
// {"expression": ""}, with "damageType": "FIRE" when typed.
base::Json blankPart(bool typed);
// Adds a blank part when the holder has no part.
void ensureDiceField(base::Json& holder, bool typed);
// Blank parts for DAMAGE and RIDER rolls (typed), HEALING and TEMP_HP rolls (untyped), and likewise for
// damage, healing and temporary hit point effects.
base::Json& withDiceFields(base::Json& data);
// Cleans the roll and its other effects for storing.
base::Json& cleanSpell(base::Json& data);

}  // namespace rules
