#pragma once
// A conditional bonus that may apply to an attack, shown beside it (a condition's extra fire damage, a
// feature's extra dice while raging).
#include <optional>
#include <string>
#include <vector>

#include "base/shared.h"
#include "vtt_rules/damage_part.h"
#include "vtt_rules/damage_type.h"

namespace rules {

class AttackExtra {
 public:
  AttackExtra(std::string name, std::string source, std::string condition, int toHit, int damage,
              std::optional<std::string> dice, std::vector<DamagePart> parts, std::vector<DamageType> choices)
      : _name(std::move(name)),
        _source(std::move(source)),
        _condition(std::move(condition)),
        _toHit(toHit),
        _damage(damage),
        _dice(std::move(dice)),
        _parts(std::move(parts)),
        _choices(std::move(choices)) {}

  const std::string& name() const { return _name; }
  const std::string& source() const { return _source; }
  // When it applies, as written ("While Raging").
  const std::string& condition() const { return _condition; }
  int toHit() const { return _toHit; }
  int damage() const { return _damage; }
  // Extra dice without a typed part.
  const std::optional<std::string>& dice() const { return _dice; }
  // Extra dice with a damage type.
  const std::vector<DamagePart>& parts() const { return *_parts; }
  // The types the player may pick for the parts; empty unless there are two or more.
  const std::vector<DamageType>& choices() const { return *_choices; }

  // "+1 to hit, +1d6, +2 damage, +1d6 fire": what applies, in that order.
  std::string summary() const;
  // The extra with every part of that type, when the type is one of its choices; else unchanged.
  AttackExtra pickedAs(std::optional<DamageType> type) const;
  AttackExtra copyWith(std::vector<DamagePart> parts) const;

  friend bool operator==(const AttackExtra&, const AttackExtra&) = default;

 private:
  std::string _name;
  std::string _source;
  std::string _condition;
  int _toHit;
  int _damage;
  std::optional<std::string> _dice;
  base::Shared<std::vector<DamagePart>> _parts;
  base::Shared<std::vector<DamageType>> _choices;
};

}  // namespace rules
