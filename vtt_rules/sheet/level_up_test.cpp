#include "vtt_rules/sheet/level_up.h"

#include <gtest/gtest.h>

#include "vtt_rules/sheet/sheet_test_content.h"

namespace rules {
namespace {

using sheet_test::entryOf;

CharacterBuild buildWith(std::vector<ClassLevel> classes) {
  return CharacterBuild(CharacterBuild::Fields{.classes = std::move(classes)});
}

std::vector<std::vector<int>> rollsOf(const CharacterBuild& build) {
  std::vector<std::vector<int>> rolls;
  for (const ClassLevel& entry : build.classes()) rolls.push_back(entry.hitPointRolls());
  return rolls;
}

TEST(LevelUp, LevelInAClassRaisesItOrAppendsIt) {
  const CharacterBuild build =
      buildWith({ClassLevel({.classId = "fighter", .subclassId = "champion", .level = 3, .hitPointRolls = {7, 9}}),
                 ClassLevel({.classId = "wizard", .level = 1, .hitPointRolls = {4}})});
  const CharacterBuild fighter = withLevelIn(build, "fighter");
  ASSERT_EQ(fighter.classes().size(), 2u);
  EXPECT_EQ(fighter.classes()[0].level(), 4);
  EXPECT_EQ(fighter.classes()[0].subclassId(), "champion");
  EXPECT_EQ(fighter.classes()[0].hitPointRolls(), (std::vector<int>{7, 9}));
  EXPECT_EQ(fighter.classes()[1].level(), 1);

  const CharacterBuild cleric = withLevelIn(build, "cleric");
  ASSERT_EQ(cleric.classes().size(), 3u);
  EXPECT_EQ(cleric.classes()[2].classId(), "cleric");
  EXPECT_EQ(cleric.classes()[2].level(), 1);
  EXPECT_TRUE(cleric.classes()[2].hitPointRolls().empty());
  EXPECT_FALSE(cleric.classes()[2].subclassId());
  EXPECT_EQ(cleric.classes()[0].level(), 3);
}

TEST(LevelUp, HitPointRollOfTheNewestLevel) {
  struct Case {
    std::vector<int> stored;
    std::optional<int> roll;
    std::optional<int> hitDie;
    std::vector<int> expected;
  };
  // The first class at level 3: levels 2 and 3 are rolled.
  const std::vector<Case> cases{
      {{5}, 6, 8, {5, 6}},        {{}, 6, 8, {5, 6}},  // level 2 filled with the d8's average
      {{}, 6, std::nullopt, {6}}, {{}, 6, 12, {7, 6}}, {{5, 7}, std::nullopt, 8, {5}},  // no roll: the newest roll goes
      {{5, 7, 9}, 2, 8, {5, 2}},                                                        // surplus rolls go too
  };
  for (const Case& test : cases) {
    const CharacterBuild build =
        buildWith({ClassLevel({.classId = "fighter", .level = 3, .hitPointRolls = test.stored}),
                   ClassLevel({.classId = "wizard", .level = 1, .hitPointRolls = {3}})});
    const CharacterBuild rolled = withHitPointRoll(build, "fighter", test.roll, test.hitDie);
    EXPECT_EQ(rollsOf(rolled), (std::vector<std::vector<int>>{test.expected, {3}}));
    EXPECT_EQ(rolled.classes()[0].level(), 3);
  }

  // A second class's single level is rolled; the first class's first level never is.
  const CharacterBuild two = buildWith({ClassLevel({.classId = "fighter", .level = 1, .hitPointRolls = {}}),
                                        ClassLevel({.classId = "wizard", .level = 1})});
  EXPECT_EQ(rollsOf(withHitPointRoll(two, "wizard", 4, 6)), (std::vector<std::vector<int>>{{}, {4}}));
  EXPECT_EQ(rollsOf(withHitPointRoll(two, "fighter", 9, 10)), (std::vector<std::vector<int>>{{}, {}}));
}

ContentEntry classNeeding(const std::string& id, const std::string& name, const std::string& abilities, bool all) {
  const std::string data =
      R"({"primaryAbility":{"abilities":)" + abilities + R"(,"all":)" + (all ? "true" : "false") + R"(},"skills":{}})";
  return entryOf("CLASS", id, name, data.c_str());
}

CharacterSheet sheetWith(std::vector<SheetClass> classes, std::map<Ability, int> scores) {
  return CharacterSheet({.classes = std::move(classes), .scores = std::move(scores)});
}

TEST(LevelUp, MulticlassBlockerChecksTheNewClassFirst) {
  const ContentEntry fighter = classNeeding("fighter", "Fighter", R"(["STR","DEX"])", false);
  const ContentEntry cleric = classNeeding("cleric", "Cleric", R"(["WIS"])", false);
  const ContentEntry paladin = classNeeding("paladin", "Paladin", R"(["STR","CHA"])", true);
  const ContentEntry open = classNeeding("open", "Open", "[]", false);

  EXPECT_EQ(multiclassBlocker(sheetWith({}, {}), paladin), std::nullopt);  // a first class needs no scores

  const std::vector<SheetClass> fighterClass{{fighter, std::nullopt, 3}};
  const std::map<Ability, int> low{{Ability::strength, 12}, {Ability::dexterity, 14}, {Ability::wisdom, 12}};
  EXPECT_EQ(multiclassBlocker(sheetWith(fighterClass, low), cleric), "Needs 13 Wisdom (Cleric)");
  auto met = low;
  met[Ability::wisdom] = 13;
  EXPECT_EQ(multiclassBlocker(sheetWith(fighterClass, met), cleric), std::nullopt);

  // The current class falls short: named after the new class passes.
  const std::map<Ability, int> weak{{Ability::strength, 8}, {Ability::dexterity, 12}};
  EXPECT_EQ(multiclassBlocker(sheetWith(fighterClass, weak), open), "Needs 13 Strength or Dexterity (Fighter)");
  // All required; a missing score counts as 10.
  EXPECT_EQ(multiclassBlocker(sheetWith(fighterClass, {{Ability::strength, 15}}), paladin),
            "Needs 13 Strength and Charisma (Paladin)");
  EXPECT_EQ(multiclassBlocker(sheetWith(fighterClass, {{Ability::strength, 15}, {Ability::charisma, 13}}), paladin),
            std::nullopt);
}

SheetFeature featureOf(std::string name, std::string source, int level) {
  return SheetFeature{.name = std::move(name), .source = std::move(source), .level = level};
}

SheetSpellcasting casting(std::string name, std::string sourceId, std::optional<int> cantrips,
                          std::optional<int> prepared) {
  SheetSpellcasting caster = sheet_test::casterNamed(std::move(name), std::move(sourceId));
  caster.cantripsKnown = cantrips;
  caster.preparedCount = prepared;
  return caster;
}

TEST(LevelUp, ChangesBetweenTwoSheets) {
  const CharacterSheet before({
      .proficiencyBonus = 2,
      .spellSlots = {{1, 2}},
      .features = {featureOf("Spellcasting", "Wizard", 1), featureOf("Rage", "Barbarian", 1)},
      .decisions = {Decision{.key = "class:w/skills", .name = "Skills", .source = "Wizard"}},
      .spellcasting = {casting("Wizard", "w", 3, 4), casting("Cleric", "c", 3, 3)},
  });
  const CharacterSheet after({
      .proficiencyBonus = 3,
      .spellSlots = {{1, 3}, {2, 2}},
      .features = {featureOf("Spellcasting", "Wizard", 1), featureOf("Rage", "Barbarian", 2),
                   featureOf("Arcane Recovery", "Wizard", 2)},
      .decisions = {Decision{.key = "class:w/skills", .name = "Skills", .source = "Wizard"},
                    Decision{.key = "class:w/subclass", .name = "Subclass", .source = "Wizard"}},
      .spellcasting = {casting("Wizard", "w", 3, 5), casting("Cleric", "c", 4, 2), casting("Cleric", "other", 2, 1),
                       casting("Bard", "b", std::nullopt, std::nullopt)},
  });
  const LevelUpChanges changes = levelUpChanges(before, after);
  // The same feature at another level is new.
  ASSERT_EQ(changes.features.size(), 2u);
  EXPECT_EQ(changes.features[0].name, "Rage");
  EXPECT_EQ(changes.features[1].name, "Arcane Recovery");
  ASSERT_EQ(changes.decisions.size(), 1u);
  EXPECT_EQ(changes.decisions[0].key, "class:w/subclass");
  EXPECT_EQ(changes.proficiencyBonus, (std::pair<int, int>{2, 3}));
  EXPECT_EQ(changes.slots, (std::map<int, std::pair<int, int>>{{1, {2, 3}}, {2, {0, 2}}}));
  // A fall in one count is kept beside a rise in the other; a caster new under its source counts in full.
  EXPECT_EQ(changes.spells, (std::vector<SpellChange>{{"Wizard", 0, 1}, {"Cleric", 1, -1}, {"Cleric", 2, 1}}));

  const LevelUpChanges none = levelUpChanges(after, after);
  EXPECT_TRUE(none.features.empty() && none.decisions.empty() && none.slots.empty() && none.spells.empty());
  const LevelUpChanges lost = levelUpChanges(after, before);
  EXPECT_EQ(lost.slots, (std::map<int, std::pair<int, int>>{{1, {3, 2}}, {2, {2, 0}}}));
}

TEST(LevelUp, StepLabels) {
  std::vector<std::string_view> labels;
  for (const auto& word : kLevelUpStepWords) labels.push_back(word.label);
  EXPECT_EQ(labels, (std::vector<std::string_view>{"Class", "Hit points", "What's new", "Subclass", "Improvement",
                                                   "Choices", "Spells", "Review"}));
}

}  // namespace
}  // namespace rules
