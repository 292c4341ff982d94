#pragma once
// What a hand adjustment changes, and the key a build stores it under ("ability:STR", "skill:sleightOfHand",
// "attack:<id>:toHit"); with the ranges each target accepts and the floor a result may not fall below.
//
//   const auto target = AdjustmentTarget::parse("vital:maxHp");   // the hit point maximum
//   target->problem(Adjustment({.set = 0}));                       // "It can be set from 1 to 999"
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "vtt_rules/ability.h"
#include "vtt_rules/adjustment.h"
#include "vtt_rules/enum_words.h"
#include "vtt_rules/sense_kind.h"
#include "vtt_rules/skill.h"

namespace rules {

class CharacterSheet;

enum class TargetKind {
  ability,
  save,
  skill,
  vital,
  sense,
  resistances,
  spellDc,
  spellAttack,
  attackToHit,
  attackDamage,
  resourceMax,
};

// The sheet's single values that take adjustments; keyed by value name ("vital:maxHp").
enum class Vital { armorClass, maxHp, speed, initiative, passivePerception, proficiency };

inline constexpr EnumWords<Vital, 6> kVitalWords{{
    {Vital::armorClass, "armorClass", "", "Armor Class"},
    {Vital::maxHp, "maxHp", "", "Hit point maximum"},
    {Vital::speed, "speed", "", "Speed"},
    {Vital::initiative, "initiative", "", "Initiative"},
    {Vital::passivePerception, "passivePerception", "", "Passive Perception"},
    {Vital::proficiency, "proficiency", "", "Proficiency bonus"},
}};
static_assert(inDeclarationOrder(kVitalWords));
constexpr const auto& wordsOf(Vital) { return kVitalWords; }

// An inclusive range of integers.
struct IntRange {
  int low;
  int high;
  constexpr bool contains(int value) const { return value >= low && value <= high; }
  friend constexpr bool operator==(const IntRange&, const IntRange&) = default;
};

class AdjustmentTarget {
 public:
  static AdjustmentTarget ofAbility(Ability ability);
  static AdjustmentTarget ofSave(Ability ability);
  static AdjustmentTarget ofSkill(Skill skill);
  static AdjustmentTarget ofVital(Vital vital);
  static AdjustmentTarget ofSense(SenseKind sense);
  static AdjustmentTarget resistances();
  // `sourceId` is the spellcasting's source id, "other" for spells given outside a class.
  static AdjustmentTarget spellDc(std::string sourceId);
  static AdjustmentTarget spellAttack(std::string sourceId);
  static AdjustmentTarget attackToHit(std::string attackId);
  static AdjustmentTarget attackDamage(std::string attackId);
  static AdjustmentTarget resourceMax(std::string resourceKey);

  // The target a stored key names, or none. A spell target's id holds no ":"; an attack's may.
  static std::optional<AdjustmentTarget> parse(std::string_view key);

  TargetKind kind() const { return _kind; }
  // The part the kind needs; none for the other kinds.
  std::optional<Ability> ability() const;
  std::optional<Skill> skill() const;
  std::optional<Vital> vital() const;
  std::optional<SenseKind> sense() const;
  // The source id, attack id or resource key; empty for the other kinds.
  const std::string& id() const;

  // The stored key, which is also the target's text form.
  const std::string& key() const { return _key; }

  // The lowest value the adjusted result may end at, if any.
  std::optional<int> floor() const;
  // None when the target takes no bonus, or no total.
  std::optional<IntRange> bonusRange() const;
  std::optional<IntRange> setRange() const;

  // The name of the sheet row the target changes ("Strength save", "Wizard · spell save DC", "Longsword ·
  // to hit"); none when the sheet has no such row.
  std::optional<std::string> describe(const CharacterSheet& sheet) const;
  // The name shown when `describe` gives none.
  std::string fallbackName() const;

  // What is wrong with an adjustment on this target, as the value editor says it; none when it fits.
  std::optional<std::string> problem(const Adjustment& adjustment) const;

  // Targets are their keys.
  friend bool operator==(const AdjustmentTarget& a, const AdjustmentTarget& b) { return a._key == b._key; }

 private:
  using Part = std::variant<std::monostate, Ability, Skill, Vital, SenseKind, std::string>;
  AdjustmentTarget(TargetKind kind, Part part);

  TargetKind _kind;
  Part _part;
  std::string _key;
};

}  // namespace rules

template <>
struct std::hash<rules::AdjustmentTarget> {
  std::size_t operator()(const rules::AdjustmentTarget& target) const { return std::hash<std::string>{}(target.key()); }
};
