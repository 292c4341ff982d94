#pragma once
// What a condition does while it lies on a creature, one record per stored "type": advantage or
// disadvantage, saves that fail, penalties and bonuses to d20 tests, a changed speed, extra damage, reminders
// of rules the app does not enforce, and other conditions that come with it. Condition content is read
// forgivingly: an effect that does not read is dropped, never failing its condition.
//
//   if (const auto effect = ConditionEffect::tryParse(object)) effect->visit([](const auto& record) { ... });
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/shared.h"
#include "base/shared_variant.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/condition_rolls.h"
#include "vtt_rules/damage_type.h"
#include "vtt_rules/roll_edge.h"
#include "vtt_rules/sheet/d20_test.h"

namespace rules {

// Advantage or disadvantage on some d20 tests.
class ConditionRollMode {
 public:
  ConditionRollMode(RollEdge mode, std::vector<ConditionRolls> rolls, std::vector<Ability> abilities)
      : _mode(mode), _rolls(std::move(rolls)), _abilities(std::move(abilities)) {}
  RollEdge mode() const { return _mode; }
  const std::vector<ConditionRolls>& rolls() const { return *_rolls; }
  // When not empty, checks and saves count only for these abilities (attack rolls always).
  const std::vector<Ability>& abilities() const { return *_abilities; }
  // The rolls cover the test (an empty list covers nothing), and the abilities allow it.
  bool appliesTo(D20Test test, std::optional<Ability> ability = std::nullopt) const;
  friend bool operator==(const ConditionRollMode&, const ConditionRollMode&) = default;

 private:
  RollEdge _mode;
  base::Shared<std::vector<ConditionRolls>> _rolls;
  base::Shared<std::vector<Ability>> _abilities;
};

// Saving throws of these abilities fail without a roll.
class ConditionFailSaves {
 public:
  explicit ConditionFailSaves(std::vector<Ability> abilities) : _abilities(std::move(abilities)) {}
  const std::vector<Ability>& abilities() const { return *_abilities; }
  friend bool operator==(const ConditionFailSaves&, const ConditionFailSaves&) = default;

 private:
  base::Shared<std::vector<Ability>> _abilities;
};

// Subtracted from d20 tests; empty rolls mean every d20 test.
class ConditionD20Penalty {
 public:
  ConditionD20Penalty(int amount, bool perLevel, std::vector<ConditionRolls> rolls)
      : _amount(amount), _perLevel(perLevel), _rolls(std::move(rolls)) {}
  int amount() const { return _amount; }
  // The amount is multiplied by the condition's level.
  bool perLevel() const { return _perLevel; }
  const std::vector<ConditionRolls>& rolls() const { return *_rolls; }
  friend bool operator==(const ConditionD20Penalty&, const ConditionD20Penalty&) = default;

 private:
  int _amount;
  bool _perLevel;
  base::Shared<std::vector<ConditionRolls>> _rolls;
};

// A changed speed: set, lowered or halved (in that order of strength).
class ConditionSpeed {
 public:
  ConditionSpeed(std::optional<int> set, std::optional<int> reduce, bool perLevel, bool halve)
      : _set(set), _reduce(reduce), _perLevel(perLevel), _halve(halve) {}
  // In feet: the speed becomes this.
  const std::optional<int>& set() const { return _set; }
  // In feet: the speed is lowered by this.
  const std::optional<int>& reduce() const { return _reduce; }
  // The reduction is multiplied by the condition's level.
  bool perLevel() const { return _perLevel; }
  bool halve() const { return _halve; }
  friend bool operator==(const ConditionSpeed&, const ConditionSpeed&) = default;

 private:
  std::optional<int> _set;
  std::optional<int> _reduce;
  bool _perLevel;
  bool _halve;
};

// A reminder: attacks against the creature have advantage or disadvantage.
class ConditionAttacksAgainst {
 public:
  ConditionAttacksAgainst(RollEdge mode, std::optional<int> within) : _mode(mode), _within(within) {}
  RollEdge mode() const { return _mode; }
  // In feet: only attacks from within this distance.
  const std::optional<int>& within() const { return _within; }
  friend bool operator==(const ConditionAttacksAgainst&, const ConditionAttacksAgainst&) = default;

 private:
  RollEdge _mode;
  std::optional<int> _within;
};

// A reminder: hits from within this distance are critical hits.
class ConditionCriticalWithin {
 public:
  explicit ConditionCriticalWithin(int feet) : _feet(feet) {}
  int feet() const { return _feet; }
  friend bool operator==(const ConditionCriticalWithin&, const ConditionCriticalWithin&) = default;

 private:
  int _feet;
};

// A rule as written.
class ConditionReminder {
 public:
  explicit ConditionReminder(std::string text) : _text(std::move(text)) {}
  const std::string& text() const { return _text; }
  friend bool operator==(const ConditionReminder&, const ConditionReminder&) = default;

 private:
  std::string _text;
};

// Another condition that comes with this one.
class ConditionIncludes {
 public:
  explicit ConditionIncludes(std::string condition) : _condition(std::move(condition)) {}
  // The other condition entry's key.
  const std::string& condition() const { return _condition; }
  friend bool operator==(const ConditionIncludes&, const ConditionIncludes&) = default;

 private:
  std::string _condition;
};

// Dice or a number added to d20 tests ("1d4", "-1d4"); empty rolls mean every d20 test.
class ConditionD20Bonus {
 public:
  ConditionD20Bonus(std::string amount, std::vector<ConditionRolls> rolls)
      : _amount(std::move(amount)), _rolls(std::move(rolls)) {}
  // Without spaces.
  const std::string& amount() const { return _amount; }
  const std::vector<ConditionRolls>& rolls() const { return *_rolls; }
  friend bool operator==(const ConditionD20Bonus&, const ConditionD20Bonus&) = default;

 private:
  std::string _amount;
  base::Shared<std::vector<ConditionRolls>> _rolls;
};

// Extra damage on hits.
class ConditionDamageBonus {
 public:
  ConditionDamageBonus(std::string amount, DamageType damageType, bool weaponOnly)
      : _amount(std::move(amount)), _damageType(damageType), _weaponOnly(weaponOnly) {}
  // Without spaces.
  const std::string& amount() const { return _amount; }
  DamageType damageType() const { return _damageType; }
  // Only on weapon attacks.
  bool weaponOnly() const { return _weaponOnly; }
  friend bool operator==(const ConditionDamageBonus&, const ConditionDamageBonus&) = default;

 private:
  std::string _amount;
  DamageType _damageType;
  bool _weaponOnly;
};

class ConditionEffect
    : public base::SharedVariant<ConditionRollMode, ConditionFailSaves, ConditionD20Penalty, ConditionSpeed,
                                 ConditionAttacksAgainst, ConditionCriticalWithin, ConditionReminder, ConditionIncludes,
                                 ConditionD20Bonus, ConditionDamageBonus> {
 public:
  using SharedVariant::SharedVariant;

  // The effect stored in `json`, or none for anything but an object of a known "type" whose fields read
  // (required fields present, JSON types right, stored words known, amounts dice or numbers). Never throws.
  static std::optional<ConditionEffect> tryParse(const base::Json& json);
};

}  // namespace rules
