#pragma once
// A hand change of one sheet value by an owner or a GM: a bonus, a total, a proficiency, an attack's
// ability, dice or damage type, a resource's recharge, or resistances added and removed; with who made it
// and when. A build keeps them by target key.
//
//   const Adjustment adjustment({.bonus = 2, .by = "u1"});
//   adjustment.toRequestJson();  // {"bonus": 2}
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/timestamp.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/damage_type.h"
#include "vtt_rules/enum_words.h"
#include "vtt_rules/proficiency.h"

namespace rules {

// When an adjusted resource comes back.
enum class AdjustedRecharge { shortRest, longRest, never };

inline constexpr EnumWords<AdjustedRecharge, 3> kAdjustedRechargeWords{{
    {AdjustedRecharge::shortRest, "shortRest", "SHORT_REST", "Short rest"},
    {AdjustedRecharge::longRest, "longRest", "LONG_REST", "Long rest"},
    {AdjustedRecharge::never, "never", "NEVER", "Never"},
}};
static_assert(inDeclarationOrder(kAdjustedRechargeWords));
constexpr const auto& wordsOf(AdjustedRecharge) { return kAdjustedRechargeWords; }

class Adjustment {
 public:
  // Every field optional; the lists empty by default.
  struct Fields {
    // Added to the worked-out value.
    std::optional<int> bonus{};
    // The value becomes this total.
    std::optional<int> set{};
    // A save's or a skill's proficiency.
    std::optional<Proficiency> proficiency{};
    // The ability an attack's to-hit uses.
    std::optional<Ability> ability{};
    // An attack's damage dice.
    std::optional<std::string> dice{};
    std::optional<DamageType> damageType{};
    std::optional<AdjustedRecharge> recharge{};
    // Resistances added and removed.
    std::vector<DamageType> add{};
    std::vector<DamageType> remove{};
    // The id and display name of the user who made the change, and when.
    std::optional<std::string> by{};
    std::optional<std::string> byName{};
    std::optional<base::Timestamp> at{};

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  Adjustment() = default;
  explicit Adjustment(Fields fields) : _fields(std::move(fields)) {}

  // A number (truncated) or none for "bonus" and "set"; an enumeration word for "proficiency", "ability",
  // "damageType" and "recharge" (an unknown word is a FormatError "Unknown <thing>: <text>", a non-string
  // none); a string for "dice", "by" and "byName"; lists of damage type words; "at" none unless it parses.
  static Adjustment fromJson(const base::Json& object);
  // The body stored for the change: the set fields among "bonus", "set", "proficiency", "ability", "dice",
  // "damageType", "recharge", then "add" and "remove" when not empty.
  base::Json toRequestJson() const;
  // The request JSON, then "by", "byName" and "at" when set.
  base::Json toJson() const;

  const std::optional<int>& bonus() const { return _fields.bonus; }
  const std::optional<int>& set() const { return _fields.set; }
  const std::optional<Proficiency>& proficiency() const { return _fields.proficiency; }
  const std::optional<Ability>& ability() const { return _fields.ability; }
  const std::optional<std::string>& dice() const { return _fields.dice; }
  const std::optional<DamageType>& damageType() const { return _fields.damageType; }
  const std::optional<AdjustedRecharge>& recharge() const { return _fields.recharge; }
  const std::vector<DamageType>& add() const { return _fields.add; }
  const std::vector<DamageType>& remove() const { return _fields.remove; }
  const std::optional<std::string>& by() const { return _fields.by; }
  const std::optional<std::string>& byName() const { return _fields.byName; }
  const std::optional<base::Timestamp>& at() const { return _fields.at; }
  const Fields& fields() const { return _fields; }

  friend bool operator==(const Adjustment&, const Adjustment&) = default;

 private:
  Fields _fields;
};

}  // namespace rules

template <>
struct std::hash<rules::Adjustment> {
  std::size_t operator()(const rules::Adjustment& adjustment) const;
};
