#pragma once
// The checks the builder, the derivation and level-up apply to a build under a table's rules: which hit
// point method applies, whether the scores must be rolled in the app, and what is wrong with the base scores.
//
//   abilityScoreProblems(build, rules, std::nullopt);  // {"Point buy spends 36 of 27 points."}
#include <optional>
#include <string>
#include <vector>

#include "vtt_rules/sheet/character_build.h"
#include "vtt_rules/sheet/hit_point_method.h"
#include "vtt_rules/table_rules.h"

namespace rules {

// A table that fixes the method decides; else the build's own choice.
HitPointMethod hitPointsFor(const TableRules& rules, const CharacterBuild& build);
// The build enters its scores by hand where the rules allow that only through the app's dice.
bool rollsInApp(const CharacterBuild& build, const TableRules& rules);
// The problems of the base scores, in the wording the builder shows; empty when they are acceptable.
// `campaignId` is the campaign the character plays in, none outside one (which changes the wording).
std::vector<std::string> abilityScoreProblems(const CharacterBuild& build, const TableRules& rules,
                                              const std::optional<std::string>& campaignId);

}  // namespace rules
