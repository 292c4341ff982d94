#pragma once
// The structured attack a stat block entry may carry (a claw, a longbow): its kind, to-hit bonus, reach or
// range and its damage options, and the entry itself.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/shared.h"
#include "vtt_rules/damage_part.h"
#include "vtt_rules/enum_words.h"
#include "vtt_rules/weapon_range.h"

namespace rules {

enum class MonsterAttackKind { melee, ranged, meleeOrRanged };

inline constexpr EnumWords<MonsterAttackKind, 3> kMonsterAttackKindWords{{
    {MonsterAttackKind::melee, "melee", "MELEE", "Melee"},
    {MonsterAttackKind::ranged, "ranged", "RANGED", "Ranged"},
    {MonsterAttackKind::meleeOrRanged, "meleeOrRanged", "MELEE_OR_RANGED", "Melee or Ranged"},
}};
static_assert(inDeclarationOrder(kMonsterAttackKindWords));
constexpr const auto& wordsOf(MonsterAttackKind) { return kMonsterAttackKindWords; }

// Strict: a FormatError "Unknown attack kind: <text>".
inline MonsterAttackKind monsterAttackKindFromJson(std::string_view text) {
  return requireWord<MonsterAttackKind>(text, "attack kind");
}

// One damage option of an attack (one-handed, two-handed, against a prone target).
class MonsterDamage {
 public:
  // "condition" (optional string), "parts" (a list of damage part objects).
  static MonsterDamage fromJson(const base::Json& object);

  // When this damage applies.
  const std::optional<std::string>& condition() const { return _condition; }
  const std::vector<DamagePart>& parts() const { return *_parts; }

  // The one type every part shares; none when they differ (an untyped part differs from every type) or when
  // there is no type at all.
  std::optional<DamageType> damageType() const;
  // The distinct type labels in the order met, joined with " + " ("Piercing + Poison"); untyped parts add
  // nothing.
  std::string typeLabel() const;
  // The parts' expressions joined with "+".
  std::string expression() const;

  friend bool operator==(const MonsterDamage&, const MonsterDamage&) = default;

 private:
  MonsterDamage() = default;
  std::optional<std::string> _condition;
  base::Shared<std::vector<DamagePart>> _parts;
};

class MonsterAttack {
 public:
  // "kind" (required, strict), "bonus" (default 0), "reach" (optional number), "range" (optional object),
  // "damage" (a list of damage option objects).
  static MonsterAttack fromJson(const base::Json& object);
  // The same read, or none when it fails for any reason: the monster editor reads half-edited attacks.
  static std::optional<MonsterAttack> tryFromJson(const base::Json& object);

  MonsterAttackKind kind() const { return _kind; }
  // The to-hit bonus.
  int bonus() const { return _bonus; }
  // In feet.
  const std::optional<int>& reach() const { return _reach; }
  const std::optional<WeaponRange>& range() const { return _range; }
  const std::vector<MonsterDamage>& damage() const { return *_damage; }

  friend bool operator==(const MonsterAttack&, const MonsterAttack&) = default;

 private:
  MonsterAttack() = default;
  MonsterAttackKind _kind = MonsterAttackKind::melee;
  int _bonus = 0;
  std::optional<int> _reach;
  std::optional<WeaponRange> _range;
  base::Shared<std::vector<MonsterDamage>> _damage;
};

// A trait, action or reaction of a stat block.
class StatBlockEntry {
 public:
  // "name", "description" (texts), "attack" (optional object).
  static StatBlockEntry fromJson(const base::Json& object);

  const std::string& name() const { return _name; }
  // Markdown.
  const std::string& description() const { return _description; }
  const std::optional<MonsterAttack>& attack() const { return _attack; }

  friend bool operator==(const StatBlockEntry&, const StatBlockEntry&) = default;

 private:
  StatBlockEntry() = default;
  std::string _name;
  std::string _description;
  std::optional<MonsterAttack> _attack;
};

}  // namespace rules
