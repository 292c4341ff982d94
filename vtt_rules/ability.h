#pragma once
// The six abilities, stored as "STR" to "CHA", their modifier rule, and a full set of scores.
#include <array>
#include <optional>
#include <string_view>

#include "vtt_rules/enum_words.h"

namespace rules {

enum class Ability { strength, dexterity, constitution, intelligence, wisdom, charisma };

inline constexpr EnumWords<Ability, 6> kAbilityWords{{
    {Ability::strength, "strength", "STR", "Strength"},
    {Ability::dexterity, "dexterity", "DEX", "Dexterity"},
    {Ability::constitution, "constitution", "CON", "Constitution"},
    {Ability::intelligence, "intelligence", "INT", "Intelligence"},
    {Ability::wisdom, "wisdom", "WIS", "Wisdom"},
    {Ability::charisma, "charisma", "CHA", "Charisma"},
}};
static_assert(inDeclarationOrder(kAbilityWords));
constexpr const auto& wordsOf(Ability) { return kAbilityWords; }

// Strict: a FormatError "Unknown ability: <text>" for anything but a stored code.
inline Ability abilityFromJson(std::string_view text) { return requireWord<Ability>(text, "ability"); }
inline std::optional<Ability> tryParseAbility(std::string_view text) { return findWord<Ability>(text); }

// floor((score − 10) / 2): 9 and 8 give −1, 7 gives −2, 30 gives 10.
constexpr int abilityModifier(int score) {
  const long long offset = static_cast<long long>(score) - 10;
  return static_cast<int>(offset >= 0 ? offset / 2 : -((-offset + 1) / 2));
}

// One score per ability, 10 each unless given.
class AbilityScores {
 public:
  constexpr AbilityScores() { _scores.fill(10); }
  constexpr explicit AbilityScores(const std::array<int, 6>& scores) : _scores(scores) {}

  constexpr int operator[](Ability ability) const { return _scores[static_cast<std::size_t>(ability)]; }
  constexpr int modifier(Ability ability) const { return abilityModifier((*this)[ability]); }
  constexpr AbilityScores with(Ability ability, int score) const {
    AbilityScores copy = *this;
    copy._scores[static_cast<std::size_t>(ability)] = score;
    return copy;
  }

  friend constexpr bool operator==(const AbilityScores&, const AbilityScores&) = default;

 private:
  std::array<int, 6> _scores{};
};

}  // namespace rules
