#pragma once
// The attacks of the sheet: one per carried weapon, per attack a feature grants, the Unarmed Strike, one per
// custom attack and, in a wild shape, the form's own; with to-hit and damage worked out, the weapon bonuses
// of features folded in or kept as conditional extras, martial arts, and the character's hand adjustments.
//
//   const auto attacks = sheetAttacks({.items = items, .modifierOf = modifierOf, .proficiencyBonus = 2, ...});
//   attacks[0].damage[0].expression();  // "1d8+3"
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vtt_rules/ability.h"
#include "vtt_rules/amount_context.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/damage_part.h"
#include "vtt_rules/effect_types.h"
#include "vtt_rules/monster_data.h"
#include "vtt_rules/sheet/adjusted_value.h"
#include "vtt_rules/sheet/attack_extra.h"
#include "vtt_rules/sheet/custom_attack.h"
#include "vtt_rules/weapon.h"

namespace rules {

struct SheetItem;

enum class AttackKind { weapon, unarmed, feature, custom, form };

// One damage line of an attack.
struct SheetDamage {
  // "One-handed" and "Two-handed" for a versatile weapon; "Usual" and the conditions of a form's attack.
  std::optional<std::string> label{};
  // With extra dice appended ("1d8+1d6").
  std::string dice{};
  int bonus = 0;
  DamageType damageType = DamageType::bludgeoning;

  // The dice with the bonus appended ("1d8+1d6+3").
  std::string expression() const;

  friend bool operator==(const SheetDamage&, const SheetDamage&) = default;
};

struct SheetAttack {
  std::string name{};
  AttackKind kind = AttackKind::weapon;
  // After hand adjustment.
  int toHit = 0;
  // The key of the attack's hand adjustments: the row id, "unarmed", the custom attack's id,
  // "feature:<featureKey>~<hash>" or "form:<entry id>/<name>".
  std::string id{};
  int workedToHit = 0;
  // What the worked to-hit is made of ("STR" 3, "Proficiency" 2, "Other" 1); empty for form attacks.
  std::vector<std::pair<std::string, int>> toHitParts{};
  std::vector<SheetDamage> workedDamage{};
  std::vector<SheetDamage> damage{};
  std::string source{};
  std::optional<Ability> ability{};
  bool proficient = false;
  bool ranged = false;
  std::optional<std::string> range{};
  std::vector<std::string> properties{};
  std::vector<WeaponProperty> weaponProperties{};
  std::optional<Mastery> mastery{};
  std::string description{};
  std::vector<AttackExtra> extras{};

  friend bool operator==(const SheetAttack&, const SheetAttack&) = default;
};

// A weapon bonus the effect pass worked out: the effect, the name and source it is credited to, its
// evaluated to-hit and damage, and its extra dice.
struct WeaponBonus {
  WeaponBonusEffect effect;
  std::string name{};
  std::string source{};
  int toHit = 0;
  int damage = 0;
  std::optional<std::string> dice{};
};

// Martial arts and the die its class table column gives at the class level.
struct MartialArts {
  MartialArtsEffect effect;
  std::optional<std::string> die{};
};

// An "attack" effect the walk handed on.
struct AppliedAttack {
  AttackEffect effect;
  std::string source{};
  std::string featureKey{};
  // The effect's own key, hashed into the attack id.
  std::string key{};
  std::string description{};
};

using AttackModifierOf = std::function<int(Ability)>;

// Everything the attack list is worked out from.
struct AttackInputs {
  // The sheet's items, in build order.
  std::span<const SheetItem> items{};
  std::span<const AppliedAttack> attackEffects{};
  std::span<const WeaponBonus> weaponBonuses{};
  // Passed only without armor and shield.
  std::span<const MartialArts> martialArts{};
  AttackModifierOf modifierOf{};
  int proficiencyBonus = 2;
  // The walk's weapon proficiency texts followed by its multiclass proficiency notes.
  std::span<const std::string> proficiencies{};
  std::span<const CustomAttack> customAttacks{};
  const AdjustmentMap* adjustments = nullptr;
};

// Weapons, feature attacks, the Unarmed Strike and custom attacks, in that order, each hand-adjusted.
std::vector<SheetAttack> sheetAttacks(const AttackInputs& inputs);

// The folded to-hit, damage and dice of the weapon bonuses that match one attack, and the conditional ones as
// extras.
struct MatchedBonuses {
  int toHit = 0;
  int damage = 0;
  std::vector<std::string> dice{};
  std::vector<AttackExtra> extras{};
};
MatchedBonuses bonusesFor(std::span<const WeaponBonus> bonuses, bool ranged, bool finesse, bool weapon,
                          std::optional<Ability> ability);

// Whether a proficiency text covers the weapon: its type as a word, "simple", or "martial" (limited by
// "that have" and property names).
bool proficientWith(const Weapon& weapon, std::string_view type, std::span<const std::string> proficiencies);

// The attack with its to-hit parts and its hand adjustments applied (an ability switch, a to-hit bonus or
// total, a damage bonus, total, type or first die).
SheetAttack adjustAttack(const SheetAttack& attack, const AttackModifierOf& modifierOf, int proficiencyBonus,
                         const AdjustmentMap& adjustments);

// The attacks of a wild-shape form's actions and bonus actions.
std::vector<SheetAttack> formAttacks(const ContentEntry& formEntry, const MonsterData& monster);

// What a weapon bonus bound to a state does while it is on, as (long, short) texts.
using WhileOn =
    std::function<void(const std::string& state, const std::string& longText, const std::string& shortText)>;
void whileWeaponBonus(const WeaponBonusEffect& effect, const AmountContext& context, const WhileOn& whileOn);

// `dice` followed by the text from its first "+" on.
std::string withFirstDiceTerm(std::string_view text, std::string_view dice);
// "1d6 fire": the expression, then the type's label in lower case.
std::string typedDiceLabel(const DamagePart& part);
// count × (sides + 1) for "<n>d<s>", a number doubled, else 0.
int twiceAverage(std::string_view text);
// The die with the highest average, the first on ties.
std::optional<std::string> largestDie(std::span<const std::string> dice);
// The first ability, replaced only by a strictly higher modifier.
Ability bestAbility(std::span<const Ability> abilities, const AttackModifierOf& modifierOf);
// 32-bit FNV-1a over the text's UTF-16 code units, 8 lower-case hex digits.
std::string attackIdHash(std::string_view text);

}  // namespace rules
