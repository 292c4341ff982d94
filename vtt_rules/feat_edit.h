#pragma once
// A feat's data map as the feat editor changes it: new data per category, the benefits list, the category
// with the minimum level that follows it, what the feat still lacks, and the ability score increase benefit
// that the editor lifts out of the list into a switch of its own.
//
//   std::optional<base::Json> increase = splitIncrease(data);   // while editing
//   if (increase) setIncreaseFrom(*increase, {Ability::strength, Ability::dexterity});
//
// Data edited as JSON may hold any shape: values of the wrong type read as absent (numbers cut toward
// zero), and nothing here throws. An increase whose "from" is not a list reads as any ability.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/feat_category.h"
#include "vtt_rules/rules_steps.h"

namespace rules {

struct Decision;

struct FeatGap {
  FeatStep step = FeatStep::basics;
  std::string text;
  friend bool operator==(const FeatGap&, const FeatGap&) = default;
};

// The character level a feat of the category needs unless the author sets another: origin 1, general 4,
// fighting style 1, epic boon 19.
int defaultMinimumLevel(FeatCategory category);
// {"category", "minimumLevel", "repeatable": false, "description": "", "benefits": []}.
base::Json newFeatData(FeatCategory category);
// A feat for a feat decision: its first allowed category (general when it allows any), needing no more
// than the character's level (at least 1).
base::Json newFeatFor(const Decision& decision, int level);
// The "benefits" list, stored empty first when missing or no list.
base::Json& benefits(base::Json& data);
// General for an absent or unknown category.
FeatCategory categoryOf(const base::Json& data);
// Stores the category; a minimum level still at the old category's default follows to the new one's.
void setCategory(base::Json& data, FeatCategory category);
// What the feat still lacks; none of it holds back saving. `increase` is the lifted ability score
// increase, which counts as a benefit.
std::vector<FeatGap> featGaps(std::string_view name, const base::Json& data, const base::Json* increase);

// No choice and exactly one effect: "abilityScores" with 1 point and at most 1 per ability.
bool isIncrease(const base::Json& benefit);
// Removes the first benefit and gives it when it is an increase; otherwise none, changing nothing.
std::optional<base::Json> splitIncrease(base::Json& data);
// A described increase from any ability up to `limit`.
base::Json newIncrease(int limit);
// The increase's single effect; null when the benefit has no effect object first.
base::Json* increaseEffect(base::Json& benefit);
const base::Json* increaseEffect(const base::Json& benefit);
// The abilities named in the effect's "from", as listed; unknown names are skipped.
std::vector<Ability> increaseFrom(const base::Json& benefit);
// Writes "from" in ability order, then the description.
void setIncreaseFrom(base::Json& benefit, const std::set<Ability>& abilities);
// "Increase your Strength or Dexterity score by 1, to a maximum of 20."
void describeIncrease(base::Json& benefit);

}  // namespace rules
