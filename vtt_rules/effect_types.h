#pragma once
// The records of the effect types, one per stored "type". Each is an immutable value read by its own
// `fromJson` from an object whose "type" has already been matched (Effect::fromJson does that); fields are
// read in the order listed, lists are shared storage, and keys not listed are ignored.
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/shared.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/amount.h"
#include "vtt_rules/condition_rolls.h"
#include "vtt_rules/damage_type.h"
#include "vtt_rules/feat_category.h"
#include "vtt_rules/martial_arts_weapons.h"
#include "vtt_rules/movement.h"
#include "vtt_rules/proficiency_category.h"
#include "vtt_rules/rest.h"
#include "vtt_rules/roll_edge.h"
#include "vtt_rules/sense_kind.h"
#include "vtt_rules/skill.h"
#include "vtt_rules/spell_filter.h"
#include "vtt_rules/weapon_filter.h"
#include "vtt_rules/wild_shape_row.h"

namespace rules {

template <class T>
using SharedList = base::Shared<std::vector<T>>;

// A limited-use resource ("rage"): how many uses, and when they come back.
class ResourceEffect {
 public:
  static ResourceEffect fromJson(const base::Json& object);
  // Lowercase words joined by dashes, unique on the character.
  const std::string& key() const { return _key; }
  const std::string& name() const { return _name; }
  const Amount& uses() const { return _uses; }
  // "SHORT_REST" is a short rest; any other text a long rest.
  Rest recharge() const { return _recharge; }
  // Uses regained on a short rest.
  const std::optional<Amount>& shortRestRegain() const { return _shortRestRegain; }
  friend bool operator==(const ResourceEffect&, const ResourceEffect&) = default;

 private:
  ResourceEffect(std::string key, std::string name, Amount uses, Rest recharge, std::optional<Amount> shortRestRegain);
  std::string _key;
  std::string _name;
  Amount _uses;
  Rest _recharge;
  std::optional<Amount> _shortRestRegain;
};

// Changes when another resource comes back.
class ResourceRechargeEffect {
 public:
  static ResourceRechargeEffect fromJson(const base::Json& object);
  const std::string& resource() const { return _resource; }
  Rest recharge() const { return _recharge; }
  friend bool operator==(const ResourceRechargeEffect&, const ResourceRechargeEffect&) = default;

 private:
  ResourceRechargeEffect() = default;
  std::string _resource;
  Rest _recharge = Rest::longRest;
};

// Proficiencies of one category: skills by stored word ("ATHLETICS"), saving throws by ability ("STR"),
// the rest as free text. With `choose`, the player picks that many of `values`, or of the whole category
// when `values` is empty.
class ProficiencyEffect {
 public:
  static ProficiencyEffect fromJson(const base::Json& object);
  ProficiencyCategory category() const { return _category; }
  const std::vector<std::string>& values() const { return *_values; }
  const std::optional<int>& choose() const { return _choose; }
  friend bool operator==(const ProficiencyEffect&, const ProficiencyEffect&) = default;

 private:
  ProficiencyEffect() = default;
  ProficiencyCategory _category = ProficiencyCategory::skill;
  SharedList<std::string> _values;
  std::optional<int> _choose;
};

// Expertise in `choose` skills out of `from`, or out of the character's proficient skills when empty.
class ExpertiseEffect {
 public:
  static ExpertiseEffect fromJson(const base::Json& object);
  const Amount& choose() const { return _choose; }
  const std::vector<Skill>& from() const { return *_from; }
  friend bool operator==(const ExpertiseEffect&, const ExpertiseEffect&) = default;

 private:
  ExpertiseEffect(Amount choose, std::vector<Skill> from);
  Amount _choose;
  SharedList<Skill> _from;
};

class SenseEffect {
 public:
  static SenseEffect fromJson(const base::Json& object);
  SenseKind sense() const { return _sense; }
  // Feet.
  int range() const { return _range; }
  friend bool operator==(const SenseEffect&, const SenseEffect&) = default;

 private:
  SenseEffect() = default;
  SenseKind _sense = SenseKind::darkvision;
  int _range = 0;
};

// Sets a speed (`value` feet), raises it (`bonus` feet), or makes it equal the walking speed.
class SpeedEffect {
 public:
  static SpeedEffect fromJson(const base::Json& object);
  Movement movement() const { return _movement; }
  const std::optional<int>& value() const { return _value; }
  const std::optional<Amount>& bonus() const { return _bonus; }
  bool equalToWalk() const { return _equalToWalk; }
  // When the speed applies, in words.
  const std::optional<std::string>& condition() const { return _condition; }
  friend bool operator==(const SpeedEffect&, const SpeedEffect&) = default;

 private:
  SpeedEffect() = default;
  Movement _movement = Movement::walk;
  std::optional<int> _value;
  std::optional<Amount> _bonus;
  bool _equalToWalk = false;
  std::optional<std::string> _condition;
};

// An alternative armor class formula: `base` plus the modifiers of `abilities`.
class ArmorClassEffect {
 public:
  static ArmorClassEffect fromJson(const base::Json& object);
  int base() const { return _base; }
  const std::vector<Ability>& abilities() const { return *_abilities; }
  bool shieldAllowed() const { return _shieldAllowed; }
  // Such as "While you aren't wearing armor"; empty when there is none.
  const std::string& condition() const { return _condition; }
  friend bool operator==(const ArmorClassEffect&, const ArmorClassEffect&) = default;

 private:
  ArmorClassEffect() = default;
  int _base = 10;
  SharedList<Ability> _abilities;
  bool _shieldAllowed = false;
  std::string _condition;
};

class ArmorClassBonusEffect {
 public:
  static ArmorClassBonusEffect fromJson(const base::Json& object);
  int bonus() const { return _bonus; }
  const std::optional<std::string>& condition() const { return _condition; }
  // The key of a state (such as a rage) the bonus needs to be on.
  const std::optional<std::string>& whileState() const { return _whileState; }
  friend bool operator==(const ArmorClassBonusEffect&, const ArmorClassBonusEffect&) = default;

 private:
  ArmorClassBonusEffect() = default;
  int _bonus = 0;
  std::optional<std::string> _condition;
  std::optional<std::string> _whileState;
};

// Added to the hit point maximum.
class HitPointsEffect {
 public:
  static HitPointsEffect fromJson(const base::Json& object);
  const Amount& bonus() const { return _bonus; }
  friend bool operator==(const HitPointsEffect&, const HitPointsEffect&) = default;

 private:
  explicit HitPointsEffect(Amount bonus) : _bonus(std::move(bonus)) {}
  Amount _bonus;
};

class ResistanceEffect {
 public:
  static ResistanceEffect fromJson(const base::Json& object);
  const std::vector<DamageType>& damageTypes() const { return *_damageTypes; }
  const std::optional<std::string>& condition() const { return _condition; }
  const std::optional<std::string>& whileState() const { return _whileState; }
  friend bool operator==(const ResistanceEffect&, const ResistanceEffect&) = default;

 private:
  ResistanceEffect() = default;
  SharedList<DamageType> _damageTypes;
  std::optional<std::string> _condition;
  std::optional<std::string> _whileState;
};

// A spell that comes with a feature, always prepared, from `level` on.
class SpellGrant {
 public:
  // "spell" (required key, such as "misty-step"), "level" (default 1).
  static SpellGrant fromJson(const base::Json& object);
  const std::string& spell() const { return _spell; }
  int level() const { return _level; }
  friend bool operator==(const SpellGrant&, const SpellGrant&) = default;

 private:
  SpellGrant() = default;
  std::string _spell;
  int _level = 1;
};

class SpellsEffect {
 public:
  static SpellsEffect fromJson(const base::Json& object);
  const std::vector<SpellGrant>& spells() const { return *_spells; }
  friend bool operator==(const SpellsEffect&, const SpellsEffect&) = default;

 private:
  SpellsEffect() = default;
  SharedList<SpellGrant> _spells;
};

// Points to spread over abilities (any when `from` is empty), at most `maxPerAbility` on one, none past
// `limit`.
class AbilityScoresEffect {
 public:
  static AbilityScoresEffect fromJson(const base::Json& object);
  int points() const { return _points; }
  int maxPerAbility() const { return _maxPerAbility; }
  int limit() const { return _limit; }
  const std::vector<Ability>& from() const { return *_from; }
  friend bool operator==(const AbilityScoresEffect&, const AbilityScoresEffect&) = default;

 private:
  AbilityScoresEffect() = default;
  int _points = 0;
  int _maxPerAbility = 0;
  int _limit = 20;
  SharedList<Ability> _from;
};

class InitiativeEffect {
 public:
  static InitiativeEffect fromJson(const base::Json& object);
  const Amount& bonus() const { return _bonus; }
  friend bool operator==(const InitiativeEffect&, const InitiativeEffect&) = default;

 private:
  explicit InitiativeEffect(Amount bonus) : _bonus(std::move(bonus)) {}
  Amount _bonus;
};

// A natural or feature attack of the character, with the best modifier of `abilities`.
class AttackEffect {
 public:
  static AttackEffect fromJson(const base::Json& object);
  const std::string& name() const { return _name; }
  const std::vector<Ability>& abilities() const { return *_abilities; }
  // Dice such as "1d8".
  const std::string& damage() const { return _damage; }
  DamageType damageType() const { return _damageType; }
  friend bool operator==(const AttackEffect&, const AttackEffect&) = default;

 private:
  AttackEffect() = default;
  std::string _name;
  SharedList<Ability> _abilities;
  std::string _damage;
  DamageType _damageType = DamageType::bludgeoning;
};

// A to-hit or damage bonus, or extra dice, on the attacks `weapons` names; with a condition it is a toggle
// offered when rolling.
class WeaponBonusEffect {
 public:
  static WeaponBonusEffect fromJson(const base::Json& object);
  const std::optional<Amount>& attack() const { return _attack; }
  const std::optional<Amount>& damage() const { return _damage; }
  // Extra damage dice ("1d6"), or the class table column that gives them (Sneak Attack).
  const std::optional<std::string>& dice() const { return _dice; }
  const std::optional<std::string>& diceColumn() const { return _diceColumn; }
  WeaponFilter weapons() const { return _weapons; }
  // Only attacks made with this ability; none means any.
  const std::optional<Ability>& ability() const { return _ability; }
  const std::optional<std::string>& condition() const { return _condition; }
  // The extra dice deal one of these, picked when rolling.
  const std::vector<DamageType>& damageTypes() const { return *_damageTypes; }
  // The class level from which the extra dice double.
  const std::optional<int>& diceAt() const { return _diceAt; }
  const std::optional<std::string>& whileState() const { return _whileState; }
  friend bool operator==(const WeaponBonusEffect&, const WeaponBonusEffect&) = default;

 private:
  WeaponBonusEffect() = default;
  std::optional<Amount> _attack;
  std::optional<Amount> _damage;
  std::optional<std::string> _dice;
  std::optional<std::string> _diceColumn;
  WeaponFilter _weapons = WeaponFilter::any;
  std::optional<Ability> _ability;
  std::optional<std::string> _condition;
  SharedList<DamageType> _damageTypes;
  std::optional<int> _diceAt;
  std::optional<std::string> _whileState;
};

// A feat for the player to pick, of these categories (any when empty).
class FeatEffect {
 public:
  static FeatEffect fromJson(const base::Json& object);
  const std::vector<FeatCategory>& categories() const { return *_categories; }
  friend bool operator==(const FeatEffect&, const FeatEffect&) = default;

 private:
  FeatEffect() = default;
  SharedList<FeatCategory> _categories;
};

// Attacks with the best of `abilities` instead of Strength, the damage die from a class table column.
class MartialArtsEffect {
 public:
  static MartialArtsEffect fromJson(const base::Json& object);
  const std::vector<Ability>& abilities() const { return *_abilities; }
  // None for an empty text too.
  const std::optional<std::string>& diceColumn() const { return _diceColumn; }
  MartialArtsWeapons weapons() const { return _weapons; }
  friend bool operator==(const MartialArtsEffect&, const MartialArtsEffect&) = default;

 private:
  MartialArtsEffect() = default;
  SharedList<Ability> _abilities;
  std::optional<std::string> _diceColumn;
  MartialArtsWeapons _weapons = MartialArtsWeapons::unarmed;
};

// A bonus to the spells `spells` matches (or to `choose` of them, picked by the player).
class SpellBonusEffect {
 public:
  static SpellBonusEffect fromJson(const base::Json& object);
  const SpellFilter& spells() const { return _spells; }
  const std::optional<int>& choose() const { return _choose; }
  // Added to the spell's first damage part of a type it deals.
  const std::optional<Amount>& damage() const { return _damage; }
  const std::optional<Amount>& healing() const { return _healing; }
  // The slot's level is added to the healing.
  bool healingPlusSlot() const { return _healingPlusSlot; }
  // Healing dice count at their maximum.
  bool maxHealingDice() const { return _maxHealingDice; }
  // Hit points the caster regains (plus the slot level).
  const std::optional<Amount>& selfHealing() const { return _selfHealing; }
  // Feet added to the range.
  const std::optional<Amount>& range() const { return _range; }
  const std::optional<std::string>& note() const { return _note; }
  // The level from which the bonus applies.
  const std::optional<int>& fromLevel() const { return _fromLevel; }
  friend bool operator==(const SpellBonusEffect&, const SpellBonusEffect&) = default;

 private:
  SpellBonusEffect() = default;
  SpellFilter _spells;
  std::optional<int> _choose;
  std::optional<Amount> _damage;
  std::optional<Amount> _healing;
  bool _healingPlusSlot = false;
  bool _maxHealingDice = false;
  std::optional<Amount> _selfHealing;
  std::optional<Amount> _range;
  std::optional<std::string> _note;
  std::optional<int> _fromLevel;
};

// A state the character switches on and off ("rage"); spending a use of `startedBy` turns it on.
class StateEffect {
 public:
  static StateEffect fromJson(const base::Json& object);
  const std::string& key() const { return _key; }
  const std::string& name() const { return _name; }
  const std::optional<std::string>& startedBy() const { return _startedBy; }
  friend bool operator==(const StateEffect&, const StateEffect&) = default;

 private:
  StateEffect() = default;
  std::string _key;
  std::string _name;
  std::optional<std::string> _startedBy;
};

// Advantage or disadvantage on kinds of d20 test, for checks and saves of `abilities` (any when empty).
class RollEdgeEffect {
 public:
  static RollEdgeEffect fromJson(const base::Json& object);
  RollEdge edge() const { return _edge; }
  const std::vector<ConditionRolls>& rolls() const { return *_rolls; }
  const std::vector<Ability>& abilities() const { return *_abilities; }
  const std::optional<std::string>& whileState() const { return _whileState; }
  friend bool operator==(const RollEdgeEffect&, const RollEdgeEffect&) = default;

 private:
  RollEdgeEffect() = default;
  RollEdge _edge = RollEdge::advantage;
  SharedList<ConditionRolls> _rolls;
  SharedList<Ability> _abilities;
  std::optional<std::string> _whileState;
};

// The beast forms available at each class level.
class WildShapeEffect {
 public:
  static WildShapeEffect fromJson(const base::Json& object);
  const std::vector<WildShapeRow>& table() const { return *_table; }
  // The row with the highest level not above `level` (the first of equals); none when no row qualifies.
  const WildShapeRow* at(int level) const;
  friend bool operator==(const WildShapeEffect&, const WildShapeEffect&) = default;

 private:
  WildShapeEffect() = default;
  SharedList<WildShapeRow> _table;
};

// An effect of a type this app does not know, kept whole so that content written by a newer app survives.
class UnknownEffect {
 public:
  // Refuses JSON nested deeper than content may be (a FormatError).
  explicit UnknownEffect(const base::Json& json);
  const base::Json& json() const { return *_json; }
  // The stored "type" as text, "null" when there is none.
  std::string type() const;
  friend bool operator==(const UnknownEffect&, const UnknownEffect&) = default;

 private:
  base::Shared<base::Json> _json;
};

}  // namespace rules
