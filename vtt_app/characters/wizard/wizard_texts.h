#pragma once
// The character wizard's fixed texts and its placement rules: each step's title and description, the house
// rule sentence of hit points, the step a draft opens at and the step that stands in for one that no longer
// applies. Pure: worked out from what it is given.
//
//   frame.title = wizardStepTitle(step);
//   step = applicableStep(steps, openingStep(steps, gaps).value_or(step));
#include <QString>
#include <optional>
#include <vector>

#include "vtt_rules/sheet/build_steps.h"
#include "vtt_rules/sheet/character_build.h"
#include "vtt_rules/table_rules.h"

namespace app::characters {

QString wizardStepTitle(rules::BuildStep step);
QString wizardStepDescription(rules::BuildStep step);
QString wizardStepLabel(rules::BuildStep step);

// How the class step's hit point switch reads under a table's rules.
struct HitPointSwitchText {
  bool rolled = false;
  bool forced = false;
  // "This table uses rolled hit points" (rules of the table) or "Its house rules use fixed hit points".
  QString houseRule;
  // The house rule with a final "." when forced, else the word on the average.
  QString subtitle;
};
// `tableRules`: the library's table rules, none for a library without them (the build's own then hold).
HitPointSwitchText hitPointSwitchText(const std::optional<rules::TableRules>& tableRules, const rules::CharacterBuild& build);

// A draft opened without a step: the first step with a gap that is not the class step, else "about".
rules::BuildStep openingStep(const std::vector<rules::BuildStep>& steps, const std::vector<rules::BuildGap>& gaps);
// `step` when it applies; else the first applying step at or after it, else the last one.
rules::BuildStep applicableStep(const std::vector<rules::BuildStep>& steps, rules::BuildStep step);

}  // namespace app::characters
