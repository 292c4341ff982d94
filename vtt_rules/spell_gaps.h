#pragma once
// What a spell being written still lacks or gets wrong, step by step, and which of those gaps hold back
// saving; with the dice arithmetic the check rests on: whether a dice text is valid, its average, the
// effect die, and the scaling table that unfolds a roll's higher-level steps into one row per level.
//
// The check never refuses data and never throws: values of the wrong JSON type read as absent, a level or
// a step's "at" that is not a whole number is skipped, and dice too large to count saturate.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "vtt_rules/rules_steps.h"

namespace rules {

struct SpellGap {
  SpellStep step = SpellStep::basics;
  std::string text;
  friend bool operator==(const SpellGap&, const SpellGap&) = default;
};

// One row of the scaling table: from which level it applies, one dice text per part of the roll, and the
// number of targets (none when the roll has no count).
struct ScalingRow {
  int at = 0;
  std::vector<std::string> dice;
  std::optional<int> targets;
  friend bool operator==(const ScalingRow&, const ScalingRow&) = default;
};

// The gaps of a spell named `name`, in the editor's order.
std::vector<SpellGap> spellGaps(std::string_view name, const base::Json& data);
// The gaps of a roll's other effects and its effect die.
std::vector<SpellGap> effectGaps(const base::Json& roll, const base::Json& effects);
// A gap of the casting step, or one of the thirteen texts that hold saving back.
bool blocksSaving(const SpellGap& gap);
bool blocksSaving(const std::vector<SpellGap>& gaps);

// One or more terms joined by + or -: dice of 1 to 3 digits each side of the "d", or constants of 1 to 4
// digits; white space is ignored.
bool validDice(std::string_view text);
// The average of a dice text: constants as they are, dice as count × (faces + 1) / 2, "-" terms subtracted,
// characters that belong to no term skipped ("2d6+3" → 10, "1d4-1" → 1.5).
double spellDiceAverage(std::string_view text);
// The faces of one die "1d<N>" (N of 1 to 3 digits); none for anything else.
std::optional<int> effectDieFaces(std::string_view text);
// Where a scaling step can apply: 5, 11 and 17 for a cantrip; the slot levels above the spell's for others.
std::vector<int> scalingLevels(int spellLevel);
// The roll's own dice and targets, then one row per scaling level.
std::vector<ScalingRow> scalingTable(const base::Json& roll, int spellLevel);

}  // namespace rules
