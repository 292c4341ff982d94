/*
 * Checks the rules of the walk itself: proficiency bonus, score caps, which stored picks are
 * accepted, when a decision is complete, and how repeated options and feat levels are keyed.
 * Builds and content are given as JSON. Some tests derive a full sheet; others use WalkRun to look
 * at a single pass, with its applied effects and their contexts. The expected decision keys matter
 * as much as the values, because stored choices are found by them.
 */
#include "vtt_rules/sheet/derive/walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vtt_rules/sheet/derive/derive_sheet.h"
#include "vtt_rules/sheet/derive/walk_fixtures.h"

namespace rules::detail {
namespace {

using walk_fixtures::buildOf;
using walk_fixtures::classOf;
using walk_fixtures::decisionAt;
using walk_fixtures::decisionKeys;
using walk_fixtures::featOf;

using Strings = std::vector<std::string>;

// A walk run once over the build, as the first pass of a derivation is.
struct WalkRun {
  // The build, library and states must be declared before the walk: members are initialised in
  // this order, and the walk's constructor is given all three.
  CharacterBuild build;
  ContentLibrary library;
  std::set<std::string> states{};
  Walk walk;
  // The walk is built from the members, not from the parameters, which have been moved from by
  // then and end with the constructor.
  WalkRun(CharacterBuild builtFrom, ContentLibrary over)
      : build(std::move(builtFrom)), library(std::move(over)), walk(build, library, scoresOf(build), states, {}) {
    walk.run();
  }
  // Starts from default scores and replaces those the build states. The result of with() has to be
  // assigned back, as it returns the changed scores.
  static AbilityScores scoresOf(const CharacterBuild& build) {
    AbilityScores scores;
    for (const auto& [ability, score] : build.scores()) scores = scores.with(ability, score);
    return scores;
  }
};

// A class whose one level-1 feature carries the given effects and choice.
ContentEntry classWithFeature(const std::string& feature) {
  // The feature is a whole JSON object, placed as the single element of the class's feature list.
  return classOf("c1", "Fighter", R"("features":[)" + feature + "]");
}

// Checks the bonus at the levels where it changes, and that an adjustment reaches the amounts
// worked out from it.
TEST(SheetWalk, ProficiencyBonusFollowsTheLevelAndItsAdjustment) {
  // A build without classes counts as level 1 and has the bonus of that level.
  EXPECT_EQ(deriveSheet(CharacterBuild(), ContentLibrary()).fields().proficiencyBonus, 2);
  EXPECT_EQ(deriveSheet(CharacterBuild(), ContentLibrary()).fields().level, 1);
  // The pairs sit on both sides of a step: 4 to 5 raises the bonus from 2 to 3, and 16 to 17 from
  // 5 to 6.
  for (const auto& [level, bonus] : std::vector<std::pair<int, int>>{{4, 2}, {5, 3}, {16, 5}, {17, 6}}) {
    const CharacterBuild build = buildOf(R"({"classes":[{"classId":"c1","level":)" + std::to_string(level) + "}]}");
    EXPECT_EQ(deriveSheet(build, ContentLibrary({classOf("c1", "Fighter")})).fields().proficiencyBonus, bonus) << level;
  }
  // The adjusted bonus is what amounts use too.
  const ContentLibrary library({classWithFeature(
      R"({"key":"second-wind","name":"Second Wind","effects":[
          {"type":"resource","key":"wind","name":"Wind","uses":{"type":"proficiencyBonus"},"recharge":"LONG_REST"}]})")});
  const WalkRun run(
      buildOf(R"({"classes":[{"classId":"c1","level":5}],"adjustments":{"vital:proficiency":{"bonus":2}}})"), library);
  // Level 5 gives 3, and the adjustment of 2 makes 5. The raw value stays available beside the
  // adjusted one.
  EXPECT_EQ(run.walk.rawProficiencyBonus(), 3);
  EXPECT_EQ(run.walk.proficiencyBonus(), 5);
  ASSERT_EQ(run.walk.results().applied.size(), 1u);
  // The resource's uses are a proficiency bonus, so the context stored with the effect must hold 5
  // and not 3.
  EXPECT_EQ(run.walk.results().applied[0].context.proficiencyBonus(), 5);
  EXPECT_EQ(run.walk.results().applied[0].key, "class:c1/second-wind/0");
}

// Strength 19 with two points would be 21. It stops at 20, and the lost point is reported.
TEST(SheetWalk, IncreasesStopAtTheirCapAndNoteTheLostPoint) {
  const ContentLibrary library({classWithFeature(
      R"({"key":"asi","name":"Improvement","effects":[{"type":"abilityScores","points":2,"maxPerAbility":2}]})")});
  const WalkRun run(buildOf(R"({"abilityScores":{"scores":{"STR":19}},"classes":[{"classId":"c1"}],
                                "choices":{"class:c1/asi/0":["STR","STR"]}})"),
                    library);
  Strings capped;
  // The list passed in collects a note for each increase that was cut short, naming the source and
  // the ability.
  EXPECT_EQ(run.walk.finalScores(true, &capped)[Ability::strength], 20);
  EXPECT_EQ(capped, Strings{"Fighter can't raise Strength past 20."});
  // The cap holds as well when no list for the notes is given.
  EXPECT_EQ(run.walk.finalScores(false)[Ability::strength], 20);
  // The sheet warns once per distinct note.
  const CharacterSheet sheet = deriveSheet(run.build, library);
  EXPECT_EQ(std::count(sheet.fields().warnings.begin(), sheet.fields().warnings.end(), capped[0]), 1);
}

// The build lists Common itself, in second place. The sheet moves it to the front and doesn't add
// it again.
TEST(SheetWalk, CommonComesFirstAndOnce) {
  const CharacterSheet sheet = deriveSheet(buildOf(R"({"languages":["Elvish","Common"]})"), ContentLibrary());
  EXPECT_EQ(sheet.fields().proficiencies.at(ProficiencyCategory::language), (Strings{"Common", "Elvish"}));
}

// Each stored list here contains something that has to be filtered out: a duplicate, a point past
// the limit per ability, more picks than asked for, or blank text.
TEST(SheetWalk, OnlyValidStoredPicksTakeEffect) {
  const ContentLibrary library(
      {classOf("c1", "Fighter", R"("skills":{"choose":2,"from":["ATHLETICS","STEALTH","ARCANA"]},
      "features":[
        {"key":"points","name":"Points","effects":[{"type":"abilityScores","points":3,"maxPerAbility":2}]},
        {"key":"free","name":"Free","effects":[{"type":"abilityScores","points":3}]},
        {"key":"tongues","name":"Tongues","effects":[{"type":"proficiency","category":"LANGUAGE","choose":2}]}])")});
  const CharacterSheet sheet = deriveSheet(buildOf(R"({"classes":[{"classId":"c1"}],"choices":{
      "class:c1/skills":["ATHLETICS","ATHLETICS","STEALTH"],
      "class:c1/points/0":["STR","STR","STR","DEX"],
      "class:c1/free/0":["CHA","CHA","CHA","WIS"],
      "class:c1/tongues/0":["  Elvish ","   ","Dwarvish","Orc"]}})"),
                                           library);
  const auto& decisions = sheet.fields().decisions;
  // The second ATHLETICS is skipped without using up a pick, so STEALTH still fits within the two.
  EXPECT_EQ(decisionAt(decisions, "class:c1/skills")->picks, (Strings{"ATHLETICS", "STEALTH"}));
  // A third STR would pass the limit of 2, so it is skipped and DEX becomes the third point.
  EXPECT_EQ(decisionAt(decisions, "class:c1/points/0")->picks, (Strings{"STR", "STR", "DEX"}));
  // Content without a cap per ability can still be completed.
  EXPECT_EQ(decisionAt(decisions, "class:c1/free/0")->picks, (Strings{"CHA", "CHA", "CHA"}));
  const auto* tongues = decisionAt(decisions, "class:c1/tongues/0");
  EXPECT_EQ(tongues->kind, DecisionKind::text);
  EXPECT_EQ(tongues->name, "Tongues: languages");
  EXPECT_EQ(tongues->topic, DecisionTopic::languages);
  // Text picks are trimmed, and the blank one is skipped without counting. Orc would be the third
  // of two and falls away.
  EXPECT_EQ(tongues->picks, (Strings{"Elvish", "Dwarvish"}));
  EXPECT_EQ(sheet.fields().proficiencies.at(ProficiencyCategory::language), (Strings{"Common", "Elvish", "Dwarvish"}));
  EXPECT_EQ(sheet.fields().skills.at(Skill::stealth), Proficiency::proficient);
  // Two accepted points on a base of 10.
  EXPECT_EQ(sheet.fields().scores.at(Ability::strength), 12);

  // A pick that is no longer an option is dropped and leaves the decision open.
  const CharacterSheet stale = deriveSheet(
      buildOf(R"({"classes":[{"classId":"c1"}],"choices":{"class:c1/skills":["HISTORY","STEALTH"]}})"), library);
  // HISTORY isn't in the class's list. The remaining pick counts as one of two, and other skills
  // are still on offer, so the decision is open.
  EXPECT_EQ(decisionAt(stale.fields().decisions, "class:c1/skills")->picks, Strings{"STEALTH"});
  EXPECT_FALSE(decisionAt(stale.fields().decisions, "class:c1/skills")->isComplete());
}

// Changes one decision step by step to show when it counts as complete.
TEST(SheetWalk, ADecisionIsCompleteWithEnoughPicksOrNothingLeft) {
  const std::vector<DecisionOption> two{{.key = "a", .name = "A"}, {.key = "b", .name = "B"}};
  // Three picks are asked for, but both options are used up and can't be taken again, so nothing
  // is left to do.
  Decision decision{.key = "k", .name = "K", .source = "S", .count = 3, .options = two, .picks = {"a", "b"}};
  EXPECT_TRUE(decision.isComplete());
  // Now b could be picked once more to reach three, so the decision is open again.
  decision.options[1].repeatable = true;
  EXPECT_FALSE(decision.isComplete());
  // An option that isn't repeatable can be taken once, whatever the count is.
  EXPECT_EQ(decision.takes("a"), 1);
  decision.spellPick = true;
  decision.options[1].repeatable = false;
  EXPECT_FALSE(decision.isComplete());  // a spell pick stays open while spells are missing
  // A count of 0 is met without any picks.
  EXPECT_TRUE((Decision{.key = "k", .name = "K", .source = "S", .count = 0}.isComplete()));
  // A text decision has no options by nature, so an empty list doesn't mean that nothing is left
  // to enter.
  EXPECT_FALSE((Decision{.key = "k", .name = "K", .source = "S", .kind = DecisionKind::text, .count = 1}.isComplete()));
}

// The number of gifts depends on Charisma, which the background raises within the same derivation.
TEST(SheetWalk, TheSecondPassAsksWithTheFinalScores) {
  // Charisma 15 plus a background point makes 16: the count follows the final modifier, 3.
  const ContentLibrary library(
      {classWithFeature(R"({"key":"gifts","name":"Gifts","choice":{"count":{"type":"abilityModifier","ability":"CHA"},
          "options":[{"key":"a","name":"A"},{"key":"b","name":"B"},{"key":"c","name":"C"},{"key":"d","name":"D"}]}})"),
       walk_fixtures::entryOf(ContentKind::background, "bg", "Sage",
                              R"({"abilityScores":["CHA","WIS","INT"],"feat":{"key":""}})")});
  const CharacterSheet sheet = deriveSheet(buildOf(R"({"abilityScores":{"scores":{"CHA":15}},"backgroundId":"bg",
      "classes":[{"classId":"c1"}],"choices":{"background/abilities":["CHA","WIS","INT"]}})"),
                                           library);
  // A count of 2 would mean that the question was asked with the unraised score of 15.
  EXPECT_EQ(decisionAt(sheet.fields().decisions, "class:c1/gifts")->count, 3);
}

// Picks the same option twice and checks each kind of effect in it: the tool choice is asked once
// per pick, the weapon bonus is applied once, and the spell pick is asked once with a doubled
// count.
TEST(SheetWalk, ARepeatedOptionRunsItsEffectsOncePerPick) {
  const ContentLibrary library(
      {classWithFeature(R"({"key":"style","name":"Style","choice":{"count":{"type":"fixed","value":2},
      "options":[{"key":"drill","name":"Drill","repeatable":true,"description":"Hit harder.","effects":[
        {"type":"proficiency","category":"TOOL","choose":1},
        {"type":"weaponBonus","damage":{"type":"fixed","value":1}},
        {"type":"spellBonus","choose":1,"spells":{"levels":"CANTRIPS"}}]},
      {"key":"other","name":"Other"}]}})")});
  // The answers of the first pick are stored under "drill" and those of the second under
  // "drill#2", so the two tool choices don't overwrite each other.
  const WalkRun run(buildOf(R"({"classes":[{"classId":"c1"}],"choices":{"class:c1/style":["drill","drill"],
      "class:c1/style/drill/0":["Smith's tools"],"class:c1/style/drill#2/0":["Cook's utensils"]}})"),
                    library);
  const auto& results = run.walk.results();
  // The last number is the effect's position in the option: 0 for the tool, 2 for the spell pick.
  // There is no "drill#2/2", since the spell pick isn't repeated.
  EXPECT_EQ(decisionKeys(results.decisions), (Strings{"class:c1/skills", "class:c1/style", "class:c1/style/drill/0",
                                                      "class:c1/style/drill/2", "class:c1/style/drill#2/0"}));
  EXPECT_EQ(results.proficiencies.at(ProficiencyCategory::tool), (Strings{"Smith's tools", "Cook's utensils"}));
  ASSERT_EQ(results.features.size(), 1u);
  // The option is named once even though it was picked twice.
  EXPECT_EQ(results.features[0].choices, Strings{"Drill"});
  EXPECT_EQ(results.features[0].key, "style");
  // The weapon bonus once, credited to the feature and described by the option; the spell pick's own entry.
  ASSERT_EQ(results.applied.size(), 2u);
  EXPECT_EQ(results.applied[0].source, "Style");
  EXPECT_EQ(results.applied[0].name, "Drill");
  EXPECT_EQ(results.applied[0].description, "Hit harder.");
  EXPECT_EQ(results.applied[0].key, "");
  // One spell per pick, times two picks.
  EXPECT_EQ(decisionAt(results.decisions, "class:c1/style/drill/2")->count, 2);
  EXPECT_EQ(decisionAt(results.decisions, "class:c1/style/drill/2")->name, "Drill: cantrips");
}

// A choice whose count can't be worked out asks for one pick instead of none, so its options stay
// reachable.
TEST(SheetWalk, AChoiceCountWithoutValueAsksForOne) {
  const ContentLibrary library({classWithFeature(
      R"({"key":"pick","name":"Pick","choice":{"count":{"type":"mystery"},"options":[{"key":"a","name":"A"}]}})")});
  const CharacterSheet sheet = deriveSheet(buildOf(R"({"classes":[{"classId":"c1"}]})"), library);
  EXPECT_EQ(decisionAt(sheet.fields().decisions, "class:c1/pick")->count, 1);
  EXPECT_EQ(decisionAt(sheet.fields().decisions, "class:c1/pick")->topic, DecisionTopic::classOptions);
}

// A level 9 Fighter has reached levels 4 and 8 of the feature but not 12, so the one feat effect
// asks twice, and the level at the end of the key keeps the answers apart.
TEST(SheetWalk, AFeatEffectAsksOncePerLevelReached) {
  const ContentLibrary library({classOf("c1", "Fighter", R"("features":[
      {"key":"asi","name":"Ability Score Improvement","levels":[4,8,12],"effects":[{"type":"feat"}]},
      {"key":"style","name":"Fighting Style","levels":[1],"effects":[{"type":"feat","categories":["FIGHTING_STYLE"]}]}])"),
                                featOf("f1", "Alert")});
  const CharacterSheet sheet = deriveSheet(buildOf(R"({"classes":[{"classId":"c1","level":9}]})"), library);
  const auto& decisions = sheet.fields().decisions;
  EXPECT_EQ(decisionKeys(decisions),
            (Strings{"class:c1/skills", "class:c1/asi/0@4", "class:c1/asi/0@8", "class:c1/style/0@1"}));
  // The two questions would look the same without the level in their names. Fighting Style, with a
  // single level, goes without it.
  EXPECT_EQ(decisions[1].name, "Ability Score Improvement (level 4)");
  EXPECT_EQ(decisions[2].name, "Ability Score Improvement (level 8)");
  EXPECT_EQ(decisions[3].name, "Fighting Style");
  // Alert fits here because the effect limits no categories, whereas the style feature asks for
  // fighting styles.
  EXPECT_EQ(decisions[1].options.size(), 1u);
  EXPECT_TRUE(decisions[3].options.empty());  // Alert is a general feat
  EXPECT_EQ(decisions[1].topic, DecisionTopic::feats);
}

// Effects that can't be read are carried along and noted on the sheet, so the rest of the player's
// own feature still works.
TEST(SheetWalk, ACustomFeatureKeepsAnUnreadableEffect) {
  const CharacterBuild build =
      buildOf(R"({"customFeatures":[{"id":"x1","name":"Odd","text":"Strange.","source":"Homebrew",
      "effects":[{"type":"aura","radius":10},{"type":"sense","sense":"NOSE","range":5}]}]})");
  const WalkRun run(build, ContentLibrary());
  const auto& results = run.walk.results();
  // Both unreadable effects are kept, in the order in which the feature lists them.
  ASSERT_EQ(results.applied.size(), 2u);
  // The feature's id appears twice in the key, followed by the index of the effect.
  EXPECT_EQ(results.applied[0].key, "custom:x1/x1/0");
  EXPECT_NE(results.applied[1].effect.as<UnknownEffect>(), nullptr);
  ASSERT_EQ(results.features.size(), 1u);
  // A custom feature is identified by its custom id and has no content key.
  EXPECT_EQ(results.features[0].customId, "x1");
  EXPECT_EQ(results.features[0].key, std::nullopt);
  EXPECT_EQ(results.features[0].source, "Homebrew");
  // Each note gives the type written in the data and the feature's stated source.
  EXPECT_EQ(deriveSheet(build, ContentLibrary()).fields().notes,
            (Strings{"An effect this app doesn't know (aura) from Homebrew",
                     "An effect this app doesn't know (sense) from Homebrew"}));
}

// Checks which topic a question is filed under when it comes from a granted feat or an item and
// not from a class.
TEST(SheetWalk, ChoicesInsideFeatsAndItemsFileUnderThem) {
  const ContentLibrary library(
      {featOf("f1", "Skilled", R"("benefits":[{"key":"b","name":"Skilled","effects":[
          {"type":"proficiency","category":"SKILL","choose":1},
          {"type":"proficiency","category":"LANGUAGE","choose":1}]}])"),
       walk_fixtures::itemOf("i1", "Circlet",
                             R"("effects":[{"type":"expertise","choose":{"type":"fixed","value":1}}])")});
  const CharacterSheet sheet = deriveSheet(
      buildOf(R"({"grantedFeats":[{"entryId":"g1","featId":"f1"}],"items":[{"itemId":"i1","equipped":true}]})"),
      library);
  const auto& decisions = sheet.fields().decisions;
  // The key holds the grant's entry id, the benefit's key and the effect's index. A skill question
  // takes the topic of its feat.
  EXPECT_EQ(decisionAt(decisions, "granted/g1/b/0")->topic, DecisionTopic::feats);
  // A language question goes under languages even inside a feat.
  EXPECT_EQ(decisionAt(decisions, "granted/g1/b/1")->topic, DecisionTopic::languages);
  EXPECT_EQ(decisionAt(decisions, "item:0/0")->topic, DecisionTopic::items);
  // The name starts with the item's name, since the item is walked as the feature that asks.
  EXPECT_EQ(decisionAt(decisions, "item:0/0")->name, "Circlet: expertise");
}

}  // namespace
}  // namespace rules::detail
