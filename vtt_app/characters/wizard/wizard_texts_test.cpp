/*
 * Checks the wizard's texts and its step placement against literal expected values. The hit point
 * cases go through builds parsed from short JSON strings, so they also depend on how a build reads
 * its method and table rules. The placement test shares one step list that leaves out feats and
 * spells, which makes those two the steps needing a substitute.
 */
#include "vtt_app/characters/wizard/wizard_texts.h"

#include <gtest/gtest.h>

#include "base/json.h"

namespace app::characters {
namespace {

using rules::BuildStep;

TEST(WizardTexts, TheAbilitiesDescriptionUsesTheMinusAndDivisionSignsAndEveryStepHasItsTitle) {
  EXPECT_EQ(wizardStepTitle(BuildStep::characterClass), "Pick your class");
  EXPECT_EQ(wizardStepTitle(BuildStep::about), "Who is your character?");
  // The escapes spell the real minus and division signs, so a plain hyphen or slash in the text
  // would fail here.
  EXPECT_TRUE(wizardStepDescription(BuildStep::abilities).contains(QString::fromUtf16(u"(score \u2212 10) \u00F7 2")));
  EXPECT_EQ(wizardStepLabel(BuildStep::characterClass), "Class");
  EXPECT_EQ(wizardStepLabel(BuildStep::equipment), "Equipment");
}

rules::CharacterBuild wizardTextBuild(const char* json) { return rules::CharacterBuild::fromJson(base::Json::parse(json)); }

TEST(WizardTexts, TheEquipmentStepOffersBothStartingPackagesOrGold) {
  EXPECT_EQ(wizardStepTitle(rules::BuildStep::equipment), "Choose your equipment");
  EXPECT_EQ(wizardStepDescription(rules::BuildStep::equipment),
            "Your class and background each offer a starting package, or gold to buy your own. Pick one of each, "
            "then add anything else your character carries.");
}

TEST(WizardTexts, TheHitPointSwitchFollowsTheTableElseTheBuildsOwnRules) {
  // One row of input and expected result; an empty table means the library has no rules of its
  // own.
  struct Case {
    const char* name;
    std::optional<rules::TableRules> table;
    const char* build;
    bool rolled, forced;
    const char* houseRule;
  };
  const rules::TableRules rolledTable = rules::TableRules().withHitPoints(rules::HitPointRule::rolled);
  // The second row stores a rolled method under a fixed rule, so it fails if the build's choice
  // leaks through. The third sets table and build against each other, so it fails if the
  // precedence is turned round.
  const Case cases[] = {
      {"a free choice reads the build", std::nullopt, R"({"hitPoints":"ROLLED"})", true, false, ""},
      {"the build's own rules force fixed", std::nullopt, R"({"hitPoints":"ROLLED","tableRules":{"hitPoints":"FIXED"}})",
       false, true, "Its house rules use fixed hit points"},
      {"the table's rules win over the build's", rolledTable, R"({"tableRules":{"hitPoints":"FIXED"}})", true, true,
       "This table uses rolled hit points"},
  };
  for (const Case& c : cases) {
    // Adds the row's name to a failure's output, since the rows share the same expectations.
    SCOPED_TRACE(c.name);
    const HitPointSwitchText text = hitPointSwitchText(c.table, wizardTextBuild(c.build));
    EXPECT_EQ(text.rolled, c.rolled);
    EXPECT_EQ(text.forced, c.forced);
    // The house rule sentence is compared only when forced; for a free choice the subtitle is
    // checked instead, and it stays the same even though the first row is rolled.
    if (c.forced) {
      EXPECT_EQ(text.houseRule, c.houseRule);
      EXPECT_EQ(text.subtitle, QString::fromUtf8(c.houseRule) + ".");
    } else {
      EXPECT_EQ(text.subtitle, "Off: each level after the first takes the hit die's average.");
    }
  }
}

TEST(WizardTexts, ADraftOpensAtItsFirstOpenStepAfterTheClassAndAStepThatNoLongerAppliesGivesTheNext) {
  const std::vector<BuildStep> steps{BuildStep::characterClass, BuildStep::species, BuildStep::background,
                                     BuildStep::abilities,      BuildStep::skills,  BuildStep::equipment,
                                     BuildStep::about};
  // A gap in the class step alone doesn't hold the draft there, so it falls through to the last
  // step.
  EXPECT_EQ(openingStep(steps, {{.step = BuildStep::characterClass, .label = "Class"}}), BuildStep::about);
  EXPECT_EQ(openingStep(steps, {{.step = BuildStep::characterClass, .label = "Class"},
                                {.step = BuildStep::skills, .label = "Skills"},
                                {.step = BuildStep::about, .label = "Name"}}),
            BuildStep::skills);
  EXPECT_EQ(openingStep(steps, {}), BuildStep::about);
  // Spells is not in the list; the first later value that is there is equipment.
  EXPECT_EQ(applicableStep(steps, BuildStep::spells), BuildStep::equipment);
  EXPECT_EQ(applicableStep(steps, BuildStep::feats), BuildStep::skills);
  EXPECT_EQ(applicableStep(steps, BuildStep::species), BuildStep::species);
  // Nothing in this list comes at or after the asked step, so its last entry stands in.
  EXPECT_EQ(applicableStep({BuildStep::characterClass, BuildStep::species}, BuildStep::about), BuildStep::species);
}

}  // namespace
}  // namespace app::characters
