#pragma once
// What the spell effect step writes into a spell's roll and its other effects. Each routine changes the
// given map in place; values of the wrong shape (after Edit as JSON) read as absent and nothing throws.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "vtt_rules/spell_roll.h"

namespace rules {

// Sets the roll kind with its defaults; no kind removes "roll" altogether. Parts, scaling, effects, the
// effect die and the name stay across a change of kind.
void setRollKind(base::Json& data, std::optional<SpellRollKind> kind);
// Removes the targets from the roll and its scaling steps, and the steps then left without damage.
void dropTargets(base::Json& roll);
// Gives every part of the holder and of its scaling steps a damage type ("FIRE" where missing), or takes
// it away.
void typeParts(base::Json& holder, bool typed);
// A new DAMAGE effect with no name and one blank typed part.
base::Json newEffect();
// The roll's "effects", stored empty first when missing; null when it is not a list.
base::Json* rollEffects(base::Json& roll);
// Moves the effect at `from` so that it ends at `to`; out-of-range indices change nothing.
void moveEffect(base::Json& roll, std::size_t from, std::size_t to);
// Removes effect `index`; the last one gone takes "effectDie" and "name" with it.
void removeEffect(base::Json& roll, std::size_t index);
// On: "effectDie" is 1d(effects + 1), the roll itself being face 1; off: removed.
void setEffectPicker(base::Json& roll, bool on);
// Sets an effect's kind with its defaults; `rollSave` is the roll's "save" code, when it has one.
void setEffectKind(base::Json& effect, SpellEffectKind kind, const std::optional<std::string>& rollSave);
// Removes part `index` and the same entry of every scaling step, so the rows stay aligned.
void removeDamagePart(base::Json& holder, std::size_t index);
// Stores typed text as "targets": a whole number of at least 1, capped at 99; anything else removes it.
void setTargetsText(base::Json& roll, std::string_view text);
// "<name> · <detail>": the trimmed name or "Unnamed effect"; the text of a text effect, else the spaced dice
// of each filled part with its type, and "modifier", joined with " + ".
std::string effectSummary(const base::Json& effect);

}  // namespace rules
