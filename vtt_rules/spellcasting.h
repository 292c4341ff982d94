#pragma once
// The spellcasting of a class or subclass: how fast the caster's slots grow, the spellcasting ability and
// the spell lists the caster may learn from besides the class's own.
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/shared.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/enum_words.h"

namespace rules {

enum class CasterProgression { full, half, third, pact };

inline constexpr EnumWords<CasterProgression, 4> kCasterProgressionWords{{
    {CasterProgression::full, "full", "FULL", ""},
    {CasterProgression::half, "half", "HALF", ""},
    {CasterProgression::third, "third", "THIRD", ""},
    {CasterProgression::pact, "pact", "PACT", ""},
}};
static_assert(inDeclarationOrder(kCasterProgressionWords));
constexpr const auto& wordsOf(CasterProgression) { return kCasterProgressionWords; }

// Strict: a FormatError "Unknown caster progression: <text>" ("full" is not "FULL").
inline CasterProgression casterProgressionFromJson(std::string_view text) {
  return requireWord<CasterProgression>(text, "caster progression");
}

class Spellcasting {
 public:
  // "progression", "ability" (required, strict), "spellLists", "allSpellLists".
  static Spellcasting fromJson(const base::Json& object);

  CasterProgression progression() const { return _progression; }
  Ability ability() const { return _ability; }
  // The keys of further classes whose spell lists the caster may learn from.
  const std::vector<std::string>& spellLists() const { return *_spellLists; }
  // The caster may draw from every list.
  bool allSpellLists() const { return _allSpellLists; }

  friend bool operator==(const Spellcasting&, const Spellcasting&) = default;

 private:
  Spellcasting() = default;
  CasterProgression _progression = CasterProgression::full;
  Ability _ability = Ability::intelligence;
  base::Shared<std::vector<std::string>> _spellLists;
  bool _allSpellLists = false;
};

}  // namespace rules
