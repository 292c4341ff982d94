#pragma once
// A roll's growth as the scaling grid edits it: the grid (`scalingTable`, one row per level) written back as
// the roll's `scaling` steps, which hold only the levels at which something changes, each with the full dice
// of that level; the two fill-in rules and the dice arithmetic they rest on.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "vtt_rules/spell_gaps.h"

namespace rules {

// The first row becomes the roll's own dice and targets; every later row that differs from the one before
// becomes a step. `scaling` is removed when no row differs.
void writeScaling(base::Json& roll, const std::vector<ScalingRow>& table);
// Same length and equal texts at every position.
bool same(const std::vector<std::string>& a, const std::vector<std::string>& b);
// Every later row computed from the first: the first part grows by `addedDice` per level (when not blank),
// the targets by `addedTargets` per level (when the first row has targets and the count is not 0).
std::vector<ScalingRow> eachLevelAdds(const std::vector<ScalingRow>& table, std::string_view addedDice,
                                      int addedTargets);
// Two, three and four times the first row at 5, 11 and 17: its targets when it has any, else its dice.
std::vector<ScalingRow> cantripSteps(const std::vector<ScalingRow>& table);
// `dice` with `added` added `times` times, terms of the same sides merged ("8d6" + "1d6" × 2 → "10d6").
// An added "-" term is subtracted: it merges into a "-" term of the same sides or is appended with its "-".
std::string addDice(std::string_view dice, std::string_view added, int times);
// Every NdS of the compacted text becomes (N × factor)dS; constants stay ("2d6+1" × 3 → "6d6+1").
std::string multiplyDice(std::string_view dice, int factor);

// The shown table with one cell typed: a dice cell takes the text without white space; a targets cell takes
// a whole number, and keeps the old count for any other text.
std::vector<ScalingRow> withDiceCell(std::vector<ScalingRow> table, std::size_t row, std::size_t part,
                                     std::string_view typed);
std::vector<ScalingRow> withTargetsCell(std::vector<ScalingRow> table, std::size_t row, std::string_view typed);

}  // namespace rules
