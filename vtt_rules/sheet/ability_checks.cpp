/*
 * Judges a build's hit point method and base scores against a table's rules, without changing
 * either. abilityScoreProblems first asks whether the rules allow the build's ability method at
 * all, then runs the check that belongs to it: a fixed set of numbers, limits with a budget, or
 * matching in-app rolls. Problems come back as finished sentences, worded by whose rules they
 * break.
 */
#include "vtt_rules/sheet/ability_checks.h"

#include <algorithm>
#include <array>
#include <functional>

#include "vtt_rules/enum_words.h"

namespace rules {

namespace {

constexpr std::array<Ability, 6> kCheckedAbilities{Ability::strength,     Ability::dexterity, Ability::constitution,
                                                   Ability::intelligence, Ability::wisdom,    Ability::charisma};

std::array<int, 6> checkedScores(const CharacterBuild& build) {
  std::array<int, 6> scores{};
  for (std::size_t i = 0; i < scores.size(); ++i) {
    const auto it = build.scores().find(kCheckedAbilities[i]);
    // An ability the build has no score for counts as 10, so a build without scores fails the
    // standard array but stays within the default point buy limits.
    scores[i] = it == build.scores().end() ? 10 : it->second;
  }
  return scores;
}

}  // namespace

HitPointMethod hitPointsFor(const TableRules& rules, const CharacterBuild& build) {
  switch (rules.hitPoints()) {
    case HitPointRule::rolled:
      return HitPointMethod::rolled;
    case HitPointRule::fixed:
      return HitPointMethod::fixed;
    case HitPointRule::playerChoice:
      break;
  }
  return build.hitPoints();
}

bool rollsInApp(const CharacterBuild& build, const TableRules& rules) {
  return build.abilityMethod() == AbilityMethod::manual && rules.methods().contains(AbilityMethod::manual) &&
         rules.rolling() == RollingRule::inApp;
}

std::vector<std::string> abilityScoreProblems(const CharacterBuild& build, const TableRules& rules,
                                              const std::optional<std::string>& campaignId) {
  const bool atTable = campaignId.has_value();
  const bool ownRules = build.tableRules().has_value();
  // A campaign takes precedence in the wording, even when the build has house rules too.
  const std::string whose = atTable ? "this table's" : ownRules ? "its house rules'" : "point buy's";
  const AbilityMethod method = build.abilityMethod();
  if (!rules.methods().contains(method)) {
    const std::string name(label(method));
    if (atTable) return {name + " isn't used at this table."};
    if (ownRules) return {name + " isn't in its house rules."};
    return {name + " isn't allowed."};
  }
  const std::array<int, 6> scores = checkedScores(build);
  switch (method) {
    case AbilityMethod::standardArray: {
      // Sorts a copy from high to low, so the array may be spread over the abilities in any order,
      // but each value has to be used once: 15, 15, 13, 12, 10, 8 fails.
      std::array<int, 6> sorted = scores;
      std::sort(sorted.begin(), sorted.end(), std::greater<>());
      if (sorted != std::array<int, 6>{15, 14, 13, 12, 10, 8}) return {"The scores aren't the standard array."};
      return {};
    }
    case AbilityMethod::pointBuy: {
      std::vector<std::string> problems;
      const PointBuyRules& limits = rules.pointBuy();
      for (std::size_t i = 0; i < scores.size(); ++i) {
        const std::string ability(label(kCheckedAbilities[i]));
        const std::string score = std::to_string(scores[i]);
        if (scores[i] > limits.highest()) {
          problems.push_back(ability + " " + score + " is over " + whose + " highest, " +
                             std::to_string(limits.highest()) + ".");
        } else if (scores[i] < limits.lowest()) {
          problems.push_back(ability + " " + score + " is under " + whose + " lowest, " +
                             std::to_string(limits.lowest()) + ".");
        }
      }
      // The budget is checked even when a score is out of range, so one build can get both kinds
      // of message.
      const std::int64_t spent = PointBuyRules::spent(scores);
      if (spent > limits.budget()) {
        problems.push_back("Point buy spends " + std::to_string(spent) + " of " + std::to_string(limits.budget()) +
                           " points.");
      }
      return problems;
    }
    case AbilityMethod::manual:
      break;
  }
  if (rules.rolling() == RollingRule::typed) return {};
  const auto& rolls = build.abilityRolls();
  // Rolls from another campaign don't count, nor do rolls made outside one once the character is
  // at a table.
  if (rolls && rolls->madeAt(campaignId) && rolls->arrangedAs(scores)) return {};
  return {atTable ? "Roll your scores at this table." : "Roll your scores in the app."};
}

}  // namespace rules
