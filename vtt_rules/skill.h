/*
 * Defines the skills with their words and maps each to its ability. The enum's declaration order
 * ties the parts together: the word table must follow it, and the ability lookup uses a skill's
 * position as an index. Parsing goes through the word table, in one form that throws and one that
 * returns none.
 */
#pragma once
// The eighteen skills, each based on one ability. Stored as "ACROBATICS" ... "SURVIVAL"; hand adjustments key
// them by value name ("skill:sleightOfHand").
#include <array>
#include <optional>
#include <string_view>

#include "vtt_rules/ability.h"
#include "vtt_rules/enum_words.h"

namespace rules {

// Adding or moving a skill means changing the word table and the array in skillAbility at the same
// position.
enum class Skill {
  acrobatics,
  animalHandling,
  arcana,
  athletics,
  deception,
  history,
  insight,
  intimidation,
  investigation,
  medicine,
  nature,
  perception,
  performance,
  persuasion,
  religion,
  sleightOfHand,
  stealth,
  survival,
};

// Each row holds the value, its value name, the stored word and the label shown to people.
inline constexpr EnumWords<Skill, 18> kSkillWords{{
    {Skill::acrobatics, "acrobatics", "ACROBATICS", "Acrobatics"},
    {Skill::animalHandling, "animalHandling", "ANIMAL_HANDLING", "Animal Handling"},
    {Skill::arcana, "arcana", "ARCANA", "Arcana"},
    {Skill::athletics, "athletics", "ATHLETICS", "Athletics"},
    {Skill::deception, "deception", "DECEPTION", "Deception"},
    {Skill::history, "history", "HISTORY", "History"},
    {Skill::insight, "insight", "INSIGHT", "Insight"},
    {Skill::intimidation, "intimidation", "INTIMIDATION", "Intimidation"},
    {Skill::investigation, "investigation", "INVESTIGATION", "Investigation"},
    {Skill::medicine, "medicine", "MEDICINE", "Medicine"},
    {Skill::nature, "nature", "NATURE", "Nature"},
    {Skill::perception, "perception", "PERCEPTION", "Perception"},
    {Skill::performance, "performance", "PERFORMANCE", "Performance"},
    {Skill::persuasion, "persuasion", "PERSUASION", "Persuasion"},
    {Skill::religion, "religion", "RELIGION", "Religion"},
    {Skill::sleightOfHand, "sleightOfHand", "SLEIGHT_OF_HAND", "Sleight of Hand"},
    {Skill::stealth, "stealth", "STEALTH", "Stealth"},
    {Skill::survival, "survival", "SURVIVAL", "Survival"},
}};
// Stops the build when the rows leave enum order. It does not cover the ability array below, which
// must be kept in step by hand.
static_assert(inDeclarationOrder(kSkillWords));
// The argument only selects this overload by its type; its value is not used.
constexpr const auto& wordsOf(Skill) { return kSkillWords; }

// Reads the ability at the skill's position: sleightOfHand is 15, counted from 0, and entry 15 is
// dexterity.
constexpr Ability skillAbility(Skill skill) {
  using enum Ability;
  constexpr std::array<Ability, 18> abilities{dexterity, wisdom,   intelligence, strength,  charisma,     intelligence,
                                              wisdom,    charisma, intelligence, wisdom,    intelligence, wisdom,
                                              charisma,  charisma, intelligence, dexterity, dexterity,    wisdom};
  return abilities[static_cast<std::size_t>(skill)];
}

// Strict: a FormatError "Unknown skill: <text>".
inline Skill skillFromJson(std::string_view text) { return requireWord<Skill>(text, "skill"); }
// Takes the same stored words as skillFromJson but returns none for unknown text.
inline std::optional<Skill> tryParseSkill(std::string_view text) { return findWord<Skill>(text); }

}  // namespace rules
