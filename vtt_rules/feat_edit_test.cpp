/*
 * Checks the feat editor's changes to a feat's JSON: new data and its category, the ability score
 * increase lifted out of the benefits, that increase's abilities and description, and the gaps
 * still to fill. The data comes from the functions under test or from JSON literals, which lets
 * malformed shapes go in as well. The tests share nothing with each other, but steps inside one
 * test often go on from what the step before left in the same variable, so their order matters.
 */
#include "vtt_rules/feat_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vtt_rules/feat_data.h"
#include "vtt_rules/sheet/decision.h"

namespace rules {
namespace {

using base::Json;

// Only the allowed categories are set; the rest of the decision keeps its defaults.
Decision featDecisionOf(std::vector<FeatCategory> categories) {
  Decision decision;
  decision.featCategories = std::move(categories);
  return decision;
}

// An increase benefit with this effect.
Json increaseWith(const char* effect) {
  // The effect is parsed on its own and wrapped in a list, so each case spells out just the part
  // that decides the outcome.
  Json benefit = Json::parse(R"({"key": "asi", "name": "Ability Score Increase", "levels": []})");
  benefit["effects"] = Json::array({Json::parse(effect)});
  return benefit;
}

TEST(FeatEdit, NewFeatsAndTheirCategory) {
  EXPECT_EQ(newFeatData(FeatCategory::general), Json::parse(R"({"category": "GENERAL", "minimumLevel": 4,
      "repeatable": false, "description": "", "benefits": []})"));
  const std::vector<int> levels{newFeatData(FeatCategory::origin)["minimumLevel"].get<int>(),
                                newFeatData(FeatCategory::general)["minimumLevel"].get<int>(),
                                newFeatData(FeatCategory::fightingStyle)["minimumLevel"].get<int>(),
                                newFeatData(FeatCategory::epicBoon)["minimumLevel"].get<int>()};
  EXPECT_EQ(levels, (std::vector<int>{1, 4, 1, 19}));
  // The new data reads as a feat.
  EXPECT_EQ(FeatData::fromJson(newFeatData(FeatCategory::epicBoon)).category(), FeatCategory::epicBoon);

  // The order in the decision decides, so general wins over origin. Its default of 4 is then cut
  // to the character's level 2.
  const Json forLevel2 = newFeatFor(featDecisionOf({FeatCategory::general, FeatCategory::origin}), 2);
  EXPECT_EQ(forLevel2["category"], "GENERAL");
  EXPECT_EQ(forLevel2["minimumLevel"], 2);
  // An empty category list allows any category and gives general. Level 8 is above the default of
  // 4, so the default stays.
  EXPECT_EQ(newFeatFor(featDecisionOf({}), 8)["category"], "GENERAL");
  EXPECT_EQ(newFeatFor(featDecisionOf({}), 8)["minimumLevel"], 4);
  // Level 0 counts as 1, and epic boon's 19 is cut down to that.
  EXPECT_EQ(newFeatFor(featDecisionOf({FeatCategory::epicBoon}), 0)["minimumLevel"], 1);

  // The level follows only while it equals the old category's default: 4 becomes 1, then 1 becomes
  // 19.
  Json feat = newFeatData(FeatCategory::general);
  setCategory(feat, FeatCategory::origin);
  EXPECT_EQ(feat["category"], "ORIGIN");
  EXPECT_EQ(feat["minimumLevel"], 1);
  setCategory(feat, FeatCategory::epicBoon);
  EXPECT_EQ(feat["minimumLevel"], 19);
  // 8 is not epic boon's default of 19, so it counts as the author's own choice and survives the
  // change.
  feat["minimumLevel"] = 8;
  setCategory(feat, FeatCategory::origin);
  EXPECT_EQ(feat["minimumLevel"], 8);

  EXPECT_EQ(categoryOf(Json::parse(R"({"category": "MYTHIC"})")), FeatCategory::general);
  EXPECT_EQ(categoryOf(Json::parse(R"({"category": "FIGHTING_STYLE"})")), FeatCategory::fightingStyle);
  // An unknown category reads as general, so a level at general's default follows.
  Json odd = Json::parse(R"({"category": 3, "minimumLevel": 4.5})");
  // 4.5 is cut to 4, which is general's default, so the level moves to origin's 1.
  setCategory(odd, FeatCategory::origin);
  EXPECT_EQ(odd["minimumLevel"], 1);

  // The object under "benefits" is replaced by an empty list. The push goes through the returned
  // reference and must show up in the data itself.
  Json bare = Json::parse(R"({"benefits": {"name": "Not a list"}})");
  benefits(bare).push_back(Json::object());
  EXPECT_EQ(bare["benefits"], Json::parse("[{}]"));
}

// A missing "maxPerAbility" passes, while 2 does not. The text "1" is no number of points, and a
// choice, a second effect or an effects value that is no list each rule the benefit out.
TEST(FeatEdit, WhatCountsAsAnIncreaseAndSplittingIt) {
  const struct {
    Json benefit;
    bool increase;
  } cases[] = {
      {increaseWith(R"({"type": "abilityScores", "points": 1})"), true},
      {increaseWith(R"({"type": "abilityScores", "points": 1, "maxPerAbility": 1, "from": "STR"})"), true},
      {increaseWith(R"({"type": "abilityScores", "points": 2})"), false},
      {increaseWith(R"({"type": "abilityScores", "points": 1, "maxPerAbility": 2})"), false},
      {increaseWith(R"({"type": "abilityScores", "points": "1"})"), false},
      {increaseWith(R"({"type": "skills", "points": 1})"), false},
      {Json::parse(R"({"choice": {"options": []}, "effects": [{"type": "abilityScores", "points": 1}]})"), false},
      {Json::parse(R"({"effects": [{"type": "abilityScores", "points": 1}, {"type": "initiative"}]})"), false},
      {Json::parse(R"({"effects": {"type": "abilityScores", "points": 1}})"), false},
      {Json::parse(R"("benefit")"), false},
  };
  // The benefit's JSON is printed on failure, since the cases carry no names.
  for (const auto& c : cases) EXPECT_EQ(isIncrease(c.benefit), c.increase) << c.benefit.dump();

  Json feat = newFeatData(FeatCategory::general);
  const Json increase = increaseWith(R"({"type": "abilityScores", "points": 1})");
  feat["benefits"] = Json::array({increase, Json::parse(R"({"name": "Keen Mind"})")});
  // The lifted benefit comes back whole, and the one behind it moves to the front of the list.
  EXPECT_EQ(splitIncrease(feat), increase);
  EXPECT_EQ(feat["benefits"], Json::parse(R"([{"name": "Keen Mind"}])"));
  // Only the first benefit is looked at.
  feat["benefits"].push_back(increase);
  // The increase now stands second, behind Keen Mind, so nothing is lifted and both benefits stay.
  EXPECT_EQ(splitIncrease(feat), std::nullopt);
  EXPECT_EQ(feat["benefits"].size(), 2U);
  Json notAList = Json::parse(R"({"benefits": "none"})");
  EXPECT_EQ(splitIncrease(notAList), std::nullopt);
}

TEST(FeatEdit, TheIncreasesAbilitiesAndDescription) {
  Json increase = newIncrease(30);
  EXPECT_TRUE(isIncrease(increase));
  EXPECT_EQ(increase["key"], "ability-score-increase");
  EXPECT_EQ(increase["description"], "Increase one ability score of your choice by 1, to a maximum of 30.");
  // An empty "from" stands for any ability, which is why the description speaks of one of your
  // choice.
  EXPECT_EQ(*increaseEffect(increase),
            Json::parse(R"({"type": "abilityScores", "points": 1, "maxPerAbility": 1, "limit": 30, "from": []})"));

  // Dexterity is named first here, yet the list and the sentence both put Strength first, because
  // they follow the order of abilities and not that of the call.
  setIncreaseFrom(increase, {Ability::dexterity, Ability::strength});
  EXPECT_EQ(increaseEffect(increase)->at("from"), Json::parse(R"(["STR", "DEX"])"));
  EXPECT_EQ(increase["description"], "Increase your Strength or Dexterity score by 1, to a maximum of 30.");
  // Three abilities show the joining: a comma between the earlier names and "or" before the last.
  setIncreaseFrom(increase, {Ability::constitution, Ability::strength, Ability::dexterity});
  EXPECT_EQ(increase["description"], "Increase your Strength, Dexterity or Constitution score by 1, to a maximum of 30.");

  Json one = increaseWith(R"({"type": "abilityScores", "points": 1, "from": ["STR"], "limit": 20})");
  describeIncrease(one);
  EXPECT_EQ(one["description"], "Increase your Strength score by 1, to a maximum of 20.");

  // Unknown names are skipped; a "from" that is no list, and a limit that is no number, read as their defaults.
  Json odd = increaseWith(R"({"type": "abilityScores", "points": 1, "from": ["WIS", "LUCK", 3, "CHA"]})");
  // "LUCK" and the number 3 drop out, and the two known names keep their listed order.
  EXPECT_EQ(increaseFrom(odd), (std::vector<Ability>{Ability::wisdom, Ability::charisma}));
  Json unreadable = increaseWith(R"({"type": "abilityScores", "points": 1, "from": {"STR": true}, "limit": "high"})");
  EXPECT_TRUE(increaseFrom(unreadable).empty());
  // A limit of "high" falls back to 20, and the object under "from" names no ability.
  describeIncrease(unreadable);
  EXPECT_EQ(unreadable["description"], "Increase one ability score of your choice by 1, to a maximum of 20.");
  // Writing the abilities replaces the unusable object with a proper list.
  setIncreaseFrom(unreadable, {Ability::intelligence});
  EXPECT_EQ(increaseEffect(unreadable)->at("from"), Json::parse(R"(["INT"])"));

  Json noEffect = Json::parse(R"({"effects": []})");
  EXPECT_EQ(increaseEffect(noEffect), nullptr);
  // Without an effect there is nowhere to put "from", and none is created.
  setIncreaseFrom(noEffect, {Ability::strength});
  EXPECT_EQ(noEffect["effects"], Json::array());
}

TEST(FeatEdit, TheGapsOfAFeat) {
  Json feat = newFeatData(FeatCategory::general);
  // A name of blanks counts as missing, and an empty benefits list is a gap of its own.
  EXPECT_EQ(featGaps(" ", feat, nullptr),
            (std::vector<FeatGap>{{FeatStep::basics, "A name"}, {FeatStep::benefits, "Its benefits"}}));
  const Json increase = newIncrease(20);
  // The lifted increase is enough by itself, though the list in the data is still empty.
  EXPECT_TRUE(featGaps("Sharp", feat, &increase).empty());

  // Benefits 2, 3 and 6 have no usable name, the number 7 among them. Benefit 4 has a name but an
  // unnamed option, and 1 and 5 are complete.
  feat["benefits"] = Json::parse(R"([{"name": "Keen"}, {"name": "  "}, 7,
      {"name": " Trick ", "choice": {"options": [{"name": "A"}, {"name": ""}]}},
      {"name": "Fine", "choice": {"options": [{"name": "A"}]}},
      {"name": "", "choice": {"options": [{}]}}])");
  // Numbers count from 1. Trick is quoted with its blanks as stored, and benefit 6 is reported
  // once, for its own name, although its option lacks one too.
  const std::vector<FeatGap> expected{{FeatStep::benefits, "A name for benefit 2"},
                                      {FeatStep::benefits, "A name for benefit 3"},
                                      {FeatStep::benefits, "A name for each of  Trick 's options"},
                                      {FeatStep::benefits, "A name for benefit 6"}};
  EXPECT_EQ(featGaps("Sharp", feat, nullptr), expected);
  // The lifted increase neither hides these gaps nor shifts the numbering.
  EXPECT_EQ(featGaps("Sharp", feat, &increase), expected);
  // An object under "benefits" reads as no list, so its empty name is not reported.
  EXPECT_EQ(featGaps("Sharp", Json::parse(R"({"benefits": {"name": ""}})"), nullptr),
            (std::vector<FeatGap>{{FeatStep::benefits, "Its benefits"}}));
}

}  // namespace
}  // namespace rules
