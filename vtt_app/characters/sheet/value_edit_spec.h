#pragma once
// What every hand-change view needs of one sheet value: its name, what the sheet shows now, what the rules
// work out and how (short breakdown lines), how the number is written, and the extra choices the value takes
// (a proficiency, an attack's ability, dice and a damage type, a recharge, resistances). Made on demand from
// a derived sheet; it keeps nothing but copies.
//
//   const auto spec = ValueEditSpec::of(sheet, rules::AdjustmentTarget::ofVital(rules::Vital::speed));
//   spec->format(spec->base);   // "30 ft"
//   spec->workedNow();          // what the rules give, before the hand change
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#pragma push_macro("slots")
#undef slots
#include "vtt_rules/adjustment.h"
#include "vtt_rules/adjustment_target.h"
#include "vtt_rules/sheet/character_sheet.h"
#pragma pop_macro("slots")

namespace app::characters {

struct ValueEditSpec {
  // The breakdown lines and the worked-out value for a proficiency and an ability (each may be left out).
  using Calculator = std::function<std::pair<std::vector<std::string>, int>(std::optional<rules::Proficiency>,
                                                                            std::optional<rules::Ability>)>;

  rules::AdjustmentTarget target;
  std::string label = {};
  // "DEX": the ability behind the value.
  std::optional<std::string> abilityName = {};
  Calculator calculator = {};
  // What the sheet shows now, after hand changes.
  int base = 0;
  bool isSigned = false;
  // "" or " ft".
  std::string unit = {};
  std::vector<rules::Proficiency> proficiencyChoices = {};
  std::optional<rules::Proficiency> proficiency = {};
  std::optional<rules::Ability> ability = {};
  std::optional<std::string> abilityNote = {};
  std::optional<std::string> dice = {};
  std::optional<rules::DamageType> damageType = {};
  std::optional<rules::AdjustedRecharge> recharge = {};
  std::optional<std::set<rules::DamageType>> resistances = {};

  // None when the sheet has no such value. `unadjusted` is the same character's sheet derived without this
  // target's adjustment; only an attack's to-hit reads it.
  static std::optional<ValueEditSpec> of(const rules::CharacterSheet& sheet, const rules::AdjustmentTarget& target,
                                         const rules::CharacterSheet* unadjusted = nullptr);

  // "+2", "-1", "+0" when signed, else the plain number; then the unit ("30 ft").
  std::string format(int n) const;
  // The worked-out value for the proficiency and ability the sheet shows now.
  int workedNow() const;
};

// "STR".
std::string abilityShortName(rules::Ability ability);

}  // namespace app::characters
