#pragma once
// The three kinds of d20 test a character or creature makes.
#include <algorithm>
#include <span>

#include "vtt_rules/condition_rolls.h"

namespace rules {

enum class D20Test { attack, check, save };

// True when the roll kinds name d20 tests or this test's own kind; an empty list covers nothing.
constexpr bool isIn(D20Test test, std::span<const ConditionRolls> rolls) {
  const ConditionRolls own = test == D20Test::attack  ? ConditionRolls::attack
                             : test == D20Test::check ? ConditionRolls::check
                                                      : ConditionRolls::save;
  return std::any_of(rolls.begin(), rolls.end(),
                     [own](ConditionRolls roll) { return roll == ConditionRolls::d20 || roll == own; });
}

}  // namespace rules
