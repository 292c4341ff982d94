/*
 * Checks the ability of each skill against a written-out table, then how skills are parsed and
 * labelled. The table pairs skills and abilities by name, so it catches a shifted entry in the
 * lookup, which goes by position.
 */
#include "vtt_rules/skill.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "vtt_rules/enum_label.h"
#include "vtt_rules/test_support.h"

namespace rules {
namespace {

TEST(Skill, EachSkillHasItsAbility) {
  const struct {
    Skill skill;
    Ability ability;
  } cases[] = {
      {Skill::acrobatics, Ability::dexterity},
      {Skill::animalHandling, Ability::wisdom},
      {Skill::arcana, Ability::intelligence},
      {Skill::athletics, Ability::strength},
      {Skill::deception, Ability::charisma},
      {Skill::history, Ability::intelligence},
      {Skill::insight, Ability::wisdom},
      {Skill::intimidation, Ability::charisma},
      {Skill::investigation, Ability::intelligence},
      {Skill::medicine, Ability::wisdom},
      {Skill::nature, Ability::intelligence},
      {Skill::perception, Ability::wisdom},
      {Skill::performance, Ability::charisma},
      {Skill::persuasion, Ability::charisma},
      {Skill::religion, Ability::intelligence},
      {Skill::sleightOfHand, Ability::dexterity},
      {Skill::stealth, Ability::dexterity},
      {Skill::survival, Ability::wisdom},
  };
  // Fails when a skill is added to the word table without a case here.
  ASSERT_EQ(std::size(cases), kSkillWords.size());
  for (const auto& c : cases) EXPECT_EQ(skillAbility(c.skill), c.ability) << valueName(c.skill);
}

TEST(Skill, ReadsStoredWordsAndKeepsItsOwnLabels) {
  EXPECT_EQ(skillFromJson("ANIMAL_HANDLING"), Skill::animalHandling);
  // Only the stored word is accepted, not the label.
  EXPECT_EQ(tryParseSkill("Animal Handling"), std::nullopt);
  EXPECT_EQ(errorMessage<base::FormatError>([] { skillFromJson("Animal Handling"); }),
            "Unknown skill: Animal Handling");
  EXPECT_EQ(label(Skill::sleightOfHand), "Sleight of Hand");
  // The general label made from the stored word has a small "hand", while the skill's own label
  // keeps "Hand".
  EXPECT_EQ(enumLabel(jsonText(Skill::sleightOfHand)), "Sleight of hand");
  EXPECT_EQ(valueName(Skill::sleightOfHand), "sleightOfHand");
}

}  // namespace
}  // namespace rules
