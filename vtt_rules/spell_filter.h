#pragma once
// Which of a character's spells a spell bonus applies to. Every key is optional; the empty filter matches
// every spell the character has.
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/shared.h"
#include "vtt_rules/damage_type.h"
#include "vtt_rules/school.h"
#include "vtt_rules/spell_levels.h"

namespace rules {

class SpellFilter {
 public:
  SpellFilter() = default;  // the empty filter
  // "classes" (strings), "levels" (a word; unknown means no restriction), "school" (a word when a string),
  // "damageTypes", "damaging", "minRange".
  static SpellFilter fromJson(const base::Json& object);

  // The class keys the spell must be cast as ("warlock"); empty means any.
  const std::vector<std::string>& classes() const { return *_classes; }
  const std::optional<SpellLevels>& levels() const { return _levels; }
  const std::optional<School>& school() const { return _school; }
  // The spell must deal one of these; empty means any.
  const std::vector<DamageType>& damageTypes() const { return *_damageTypes; }
  bool damaging() const { return _damaging; }
  // The spell's range must be at least this many feet.
  const std::optional<int>& minRange() const { return _minRange; }

  bool isEmpty() const;

  friend bool operator==(const SpellFilter&, const SpellFilter&) = default;

 private:
  base::Shared<std::vector<std::string>> _classes;
  std::optional<SpellLevels> _levels;
  std::optional<School> _school;
  base::Shared<std::vector<DamageType>> _damageTypes;
  bool _damaging = false;
  std::optional<int> _minRange;
};

}  // namespace rules
