#pragma once
// What the sheet rolls when a spell is cast: an attack, a saving throw, damage, healing, temporary hit
// points or a rider that adds damage to later attacks; with dice that grow with level and further effects
// that go with the roll (one of which a die may pick).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/shared.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/damage_part.h"
#include "vtt_rules/enum_words.h"

namespace rules {

enum class SpellRollKind { meleeAttack, rangedAttack, save, damage, healing, tempHp, rider };

inline constexpr EnumWords<SpellRollKind, 7> kSpellRollKindWords{{
    {SpellRollKind::meleeAttack, "meleeAttack", "MELEE_ATTACK", "Melee spell attack"},
    {SpellRollKind::rangedAttack, "rangedAttack", "RANGED_ATTACK", "Ranged spell attack"},
    {SpellRollKind::save, "save", "SAVE", "Saving throw"},
    {SpellRollKind::damage, "damage", "DAMAGE", "Damage"},
    {SpellRollKind::healing, "healing", "HEALING", "Healing"},
    {SpellRollKind::tempHp, "tempHp", "TEMP_HP", "Temporary hit points"},
    {SpellRollKind::rider, "rider", "RIDER", "Rider"},
}};
static_assert(inDeclarationOrder(kSpellRollKindWords));
constexpr const auto& wordsOf(SpellRollKind) { return kSpellRollKindWords; }

// Tolerant: none for an unknown word.
inline std::optional<SpellRollKind> tryParseSpellRollKind(std::string_view text) {
  return findWord<SpellRollKind>(text);
}

// Which of the character's attacks a rider's damage is added to.
enum class RiderScope { attacks, weaponAttacks };

inline constexpr EnumWords<RiderScope, 2> kRiderScopeWords{{
    {RiderScope::attacks, "attacks", "ATTACKS", "attacks"},
    {RiderScope::weaponAttacks, "weaponAttacks", "WEAPON_ATTACKS", "weapon attacks"},
}};
static_assert(inDeclarationOrder(kRiderScopeWords));
constexpr const auto& wordsOf(RiderScope) { return kRiderScopeWords; }

inline std::optional<RiderScope> tryParseRiderScope(std::string_view text) { return findWord<RiderScope>(text); }

enum class SpellEffectKind { save, damage, healing, tempHp, text };

inline constexpr EnumWords<SpellEffectKind, 5> kSpellEffectKindWords{{
    {SpellEffectKind::save, "save", "SAVE", "Saving throw"},
    {SpellEffectKind::damage, "damage", "DAMAGE", "Damage"},
    {SpellEffectKind::healing, "healing", "HEALING", "Healing"},
    {SpellEffectKind::tempHp, "tempHp", "TEMP_HP", "Temporary hit points"},
    {SpellEffectKind::text, "text", "TEXT", "Text"},
}};
static_assert(inDeclarationOrder(kSpellEffectKindWords));
constexpr const auto& wordsOf(SpellEffectKind) { return kSpellEffectKindWords; }

inline std::optional<SpellEffectKind> tryParseSpellEffectKind(std::string_view text) {
  return findWord<SpellEffectKind>(text);
}

// A step from which a roll's dice or number of targets change.
class SpellScaling {
 public:
  // "at" (default 0), "damage", "targets" (a JSON integer only).
  static SpellScaling fromJson(const base::Json& object);

  // The level from which the step applies.
  int at() const { return _at; }
  // Replacement dice, position by position.
  const std::vector<DamagePart>& damage() const { return *_damage; }
  const std::optional<int>& targets() const { return _targets; }

  friend bool operator==(const SpellScaling&, const SpellScaling&) = default;

 private:
  SpellScaling() = default;
  int _at = 0;
  base::Shared<std::vector<DamagePart>> _damage;
  std::optional<int> _targets;
};

// The dice at `level`: the steps are walked in list order up to the first one above the level, and each
// step with dice replaces `baseDice` position by position (never lengthening or shortening it).
std::vector<DamagePart> damageAt(const std::vector<DamagePart>& baseDice, const std::vector<SpellScaling>& scaling,
                                 int level);

// A further effect that goes with a roll.
class SpellEffect {
 public:
  // "kind" (tolerant: missing or unknown makes a text effect), "name", "save", "onSave", then for a known
  // kind "damage", "addModifier" and "scaling", last "text".
  static SpellEffect fromJson(const base::Json& object);

  const std::string& name() const { return _name; }
  SpellEffectKind kind() const { return _kind; }
  const std::optional<Ability>& save() const { return _save; }
  // "HALF", "NONE" or free text.
  const std::optional<std::string>& onSave() const { return _onSave; }
  const std::vector<DamagePart>& damage() const { return *_damage; }
  bool addModifier() const { return _addModifier; }
  const std::vector<SpellScaling>& scaling() const { return *_scaling; }
  const std::optional<std::string>& text() const { return _text; }

  friend bool operator==(const SpellEffect&, const SpellEffect&) = default;

 private:
  SpellEffect() = default;
  std::string _name;
  SpellEffectKind _kind = SpellEffectKind::text;
  std::optional<Ability> _save;
  std::optional<std::string> _onSave;
  base::Shared<std::vector<DamagePart>> _damage;
  bool _addModifier = false;
  base::Shared<std::vector<SpellScaling>> _scaling;
  std::optional<std::string> _text;
};

class SpellRoll {
 public:
  // None unless `value` is an object whose "kind" is a known roll kind; a "kind" that is not a string is a
  // TypeError.
  static std::optional<SpellRoll> tryParse(const base::Json& value);
  // A roll object; one without a known "kind" is a FormatError "Unknown spell roll: <kind>" ("null" when
  // there is none). "save" is an ability code when it is a string and none otherwise, never a failure.
  static SpellRoll fromJson(const base::Json& object);

  SpellRollKind kind() const { return _kind; }
  const std::optional<Ability>& save() const { return _save; }
  // What a successful save does: "HALF", "NONE" or free text.
  const std::optional<std::string>& onSave() const { return _onSave; }
  // The dice of the roll (damage, healing or temporary hit points).
  const std::vector<DamagePart>& damage() const { return *_damage; }
  // The spellcasting ability modifier is added.
  bool addModifier() const { return _addModifier; }
  // How many targets at the base level.
  const std::optional<int>& targets() const { return _targets; }
  const std::vector<SpellScaling>& scaling() const { return *_scaling; }
  // For a rider: the attacks it adds to (all attacks when none).
  const std::optional<RiderScope>& appliesTo() const { return _appliesTo; }
  const std::vector<SpellEffect>& effects() const { return *_effects; }
  // A die that picks which of the roll's effects happens ("1d3"), passed on unchanged.
  const std::optional<std::string>& effectDie() const { return _effectDie; }
  // The main roll's own name among its effects.
  const std::optional<std::string>& name() const { return _name; }

  // The targets of the last step in list order that applies at `level` and sets them, else the roll's own.
  std::optional<int> targetsAt(int level) const;
  std::vector<DamagePart> damageAt(int level) const { return rules::damageAt(*_damage, *_scaling, level); }

  // "half on a success", "nothing on a success", or the free text itself.
  std::optional<std::string> onSaveLabel() const;
  // The one line shown with the spell: "Dex save · 8d6 Fire · 3 effects".
  std::string summary() const;
  // Each part's spaced dice and damage type label, joined with " + " ("2d6 Fire + 1d4 + 3").
  static std::string damageLabel(const std::vector<DamagePart>& parts);

  friend bool operator==(const SpellRoll&, const SpellRoll&) = default;

 private:
  SpellRoll() = default;
  SpellRollKind _kind = SpellRollKind::damage;
  std::optional<Ability> _save;
  std::optional<std::string> _onSave;
  base::Shared<std::vector<DamagePart>> _damage;
  bool _addModifier = false;
  std::optional<int> _targets;
  base::Shared<std::vector<SpellScaling>> _scaling;
  std::optional<RiderScope> _appliesTo;
  base::Shared<std::vector<SpellEffect>> _effects;
  std::optional<std::string> _effectDie;
  std::optional<std::string> _name;
};

}  // namespace rules
