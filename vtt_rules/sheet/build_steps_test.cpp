/*
 * These tests check what a character build still lacks, which steps apply to it and how many hit
 * point rolls are missing. Most cases read a build from JSON, derive its sheet against a small
 * library and compare the resulting texts. The cases for decisions and casters fill a sheet by
 * hand instead, so that each open or finished state can be set directly. Comparing whole lists
 * also fixes the order of the entries and shows that nothing extra is reported.
 */
#include "vtt_rules/sheet/build_steps.h"

#include <gtest/gtest.h>

#include "vtt_rules/sheet/derive/derive_sheet.h"
#include "vtt_rules/sheet/derive/walk_fixtures.h"
#include "vtt_rules/sheet/sheet_test_content.h"

namespace rules {
namespace {

using walk_fixtures::buildOf;

// The text joins the step's label and the gap's own, so comparing texts covers both. It leaves out
// the choice key, which needs its own check.
std::vector<std::string> gapTexts(const std::vector<BuildGap>& gaps) {
  std::vector<std::string> texts;
  for (const BuildGap& gap : gaps) texts.push_back(gap.text());
  return texts;
}

// The elf has a single size and the gnoll has two, so a size has to be picked only for the gnoll.
const ContentLibrary kPeoples({
    walk_fixtures::entryOf(ContentKind::species, "elf", "Elf", R"({"sizes":["MEDIUM"]})"),
    walk_fixtures::entryOf(ContentKind::species, "gnoll", "Gnoll", R"({"sizes":["SMALL","MEDIUM"]})"),
    walk_fixtures::entryOf(ContentKind::background, "sage", "Sage", R"({"feat":{"key":"alert"}})"),
    walk_fixtures::classOf("fighter", "Fighter", R"("hitDie":10)"),
    walk_fixtures::classOf("rogue", "Rogue", R"("hitDie":8)"),
});

// The sheet is derived with the same library that the gaps are worked out from. The default name
// keeps the name gap out of cases that are about something else.
std::vector<std::string> gapsOf(const std::string& json, const std::string& name = "Ash",
                                const ContentLibrary& library = kPeoples) {
  const CharacterBuild build = buildOf(json);
  return gapTexts(buildGaps(build, deriveSheet(build, library), library, name));
}

TEST(BuildGaps, WhatAFreshOrHalfMadeBuildLacks) {
  // An empty object reads as manual scores with 10 in each ability, so no abilities gap is
  // expected.
  EXPECT_EQ(gapsOf("{}", ""),
            (std::vector<std::string>{"Class: Class", "Species: Species", "Background: Background", "About: Name"}));
  // A name made of blanks counts as missing. With the standard array chosen, the default scores of
  // 10 no longer pass.
  EXPECT_EQ(gapsOf(R"({"abilityScores":{"method":"STANDARD_ARRAY"}})", "   "),
            (std::vector<std::string>{"Class: Class", "Species: Species", "Background: Background",
                                      "Abilities: Standard array scores", "About: Name"}));
  // This is the tail of a JSON object; each case puts its species and size in front of it.
  const std::string done = R"("backgroundId":"sage","classes":[{"classId":"fighter","level":1}])";
  EXPECT_TRUE(gapsOf(R"({"speciesId":"elf",)" + done + "}").empty());
  EXPECT_EQ(gapsOf(R"({"speciesId":"gnoll",)" + done + "}"), std::vector<std::string>{"Species: Size"});
  EXPECT_TRUE(gapsOf(R"({"speciesId":"gnoll","size":"SMALL",)" + done + "}").empty());
}

TEST(BuildGaps, HitPointRollsUnderPlayersChoice) {
  const std::string json = R"({"speciesId":"elf","backgroundId":"sage","hitPoints":"ROLLED","classes":[
      {"classId":"fighter","level":3,"hitPointRolls":[6]},{"classId":"rogue","level":2,"hitPointRolls":[5]},
      {"classId":"gone","level":4}]})";
  const CharacterBuild build = buildOf(json);
  // The fighter is the first class, so level 3 needs 2 rolls and has 1. The rogue's level 2 needs
  // 2 and has 1. One missing from each makes 2.
  EXPECT_EQ(missingHitPointRolls(build, kPeoples), 2);  // a missing class counts nothing
  // The two missing rolls from two classes make a single gap.
  EXPECT_EQ(gapsOf(json), std::vector<std::string>{"Class: Hit point rolls"});

  // The build still says ROLLED, but the library's table rules ask for fixed hit points and win,
  // so missing rolls are no gap.
  const ContentLibrary fixedTable(kPeoples.entries(), {.tableRules = TableRules().withHitPoints(HitPointRule::fixed)});
  EXPECT_TRUE(gapsOf(json, "Ash", fixedTable).empty());
  // A character outside a campaign follows its own house rules.
  const std::string own = R"({"speciesId":"elf","backgroundId":"sage","hitPoints":"ROLLED",
      "tableRules":{"hitPoints":"FIXED"},"classes":[{"classId":"fighter","level":3}]})";
  EXPECT_TRUE(gapsOf(own).empty());
}

// Three options by default leave enough to choose from when a count is above the picks. Name and
// source give the "Pick · Fighter" part of the gap text.
Decision decisionOf(std::string key, DecisionTopic topic, int count, std::vector<std::string> picks,
                    std::vector<DecisionOption> options = {{"a", "A"}, {"b", "B"}, {"c", "C"}}) {
  return Decision{.key = std::move(key),
                  .name = "Pick",
                  .source = "Fighter",
                  .count = count,
                  .options = std::move(options),
                  .picks = std::move(picks),
                  .topic = topic};
}

TEST(BuildGaps, OpenDecisionsAndSpellsToPick) {
  // A text decision without picks raises no gap, though its count is 1.
  Decision text = decisionOf("text", DecisionTopic::classOptions, 1, {});
  text.kind = DecisionKind::text;
  SheetSpellcasting wizard = sheet_test::casterNamed("Wizard", "wizard-id");
  wizard.cantripsKnown = 3;
  wizard.preparedCount = 4;
  // "skills" is open with 1 of 2 picked. "all-taken" wants 3, but its only option is already
  // picked, so nothing is left to choose. "again" has the same shape, yet stays open because its
  // option carries the true flag. A count of 0 is not open, and the open languages decision is not
  // listed either. Fire Bolt at level 0 counts as a cantrip and Shield as a spell, giving 1 of 3
  // and 1 of 4; the second caster with the same source adds no gap.
  const CharacterSheet sheet({
      .decisions =
          {
              decisionOf("skills", DecisionTopic::skills, 2, {"a"}),
              decisionOf("full", DecisionTopic::skills, 2, {"a", "b"}),
              decisionOf("all-taken", DecisionTopic::classOptions, 3, {"a"}, {{"a", "A"}}),
              decisionOf("again", DecisionTopic::feats, 3, {"a"}, {{"a", "A", "", true}}),
              decisionOf("none", DecisionTopic::feats, 0, {}),
              decisionOf("languages", DecisionTopic::languages, 2, {}),
              decisionOf("equipment", DecisionTopic::equipment, 1, {}),
              decisionOf("items", DecisionTopic::items, 1, {}),
              text,
          },
      .spells = {sheet_test::spellOf("Fire Bolt", R"({"school":"EVOCATION","level":0})"),
                 sheet_test::spellOf("Shield", R"({"school":"ABJURATION","level":1})")},
      .spellcasting = {wizard, sheet_test::casterNamed("Wizard again", "wizard-id"),
                       sheet_test::casterNamed("Other", std::nullopt)},
  });
  // The library is empty, yet no class, species or background gap is expected: an id or a class
  // row in the build is enough.
  const std::vector<BuildGap> gaps = buildGaps(
      CharacterBuild(CharacterBuild::Fields{.speciesId = "elf", .backgroundId = "sage", .classes = {ClassLevel({})}}),
      sheet, ContentLibrary(), "Ash");
  EXPECT_EQ(gapTexts(gaps),
            (std::vector<std::string>{"Skills: Pick · Fighter", "Feats: Pick · Fighter", "Equipment: Pick · Fighter",
                                      "Spells: Cantrips 1 of 3, Spells 1 of 4 · Wizard"}));
  // A gap raised by a decision carries that decision's key; the spells gap comes from a caster and
  // has none.
  EXPECT_EQ(gaps[0].key, "skills");
  EXPECT_EQ(gaps[3].key, std::nullopt);

  EXPECT_EQ(buildStepOf(DecisionTopic::languages), BuildStep::about);
  EXPECT_EQ(buildStepOf(DecisionTopic::classOptions), BuildStep::characterClass);
  EXPECT_EQ((SpellsToPick{"Wizard", 3, 3, 2, 4}.text()), "Spells 2 of 4 · Wizard");
  EXPECT_EQ((SpellsToPick{"Wizard", 1, 3, 4, 4}.text()), "Cantrips 1 of 3 · Wizard");
}

TEST(BuildSteps, FeatsAndSpellsOnlyWhenTheyApply) {
  const auto labels = [](const std::vector<BuildStep>& steps) {
    std::string text;
    for (const BuildStep step : steps) text += std::string(label(step)) + ",";
    return text;
  };
  EXPECT_EQ(labels(buildSteps(CharacterBuild(), CharacterSheet({}))),
            "Class,Species,Background,Abilities,Skills,Equipment,About,");
  // The feat decision is already filled with 1 of 1, and the Feats step still shows: the
  // decision's presence counts, not whether it is open.
  const CharacterSheet featSheet({.decisions = {decisionOf("feat", DecisionTopic::feats, 1, {"a"})}});
  EXPECT_EQ(labels(buildSteps(CharacterBuild(), featSheet)),
            "Class,Species,Background,Abilities,Feats,Skills,Equipment,About,");
  // One known spell brings in the Spells step even though the sheet has no caster.
  const CharacterBuild knows = buildOf(R"({"spells":[{"spellId":"light"}]})");
  EXPECT_EQ(labels(buildSteps(knows, CharacterSheet({}))),
            "Class,Species,Background,Abilities,Skills,Spells,Equipment,About,");
  const CharacterSheet caster({.spellcasting = {sheet_test::casterNamed("Wizard", "w")}});
  EXPECT_EQ(labels(buildSteps(CharacterBuild(), caster)),
            "Class,Species,Background,Abilities,Skills,Spells,Equipment,About,");
}

}  // namespace
}  // namespace rules
