#include "vtt_rules/background_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "vtt_rules/test_support.h"

namespace rules {
namespace {

using base::Json;

TEST(BackgroundData, ReadsEveryField) {
  const BackgroundData data = BackgroundData::fromJson(Json::parse(R"json({
    "description": "Raised in a temple.", "abilityScores": ["INT", "WIS", "CHA"],
    "feat": {"key": "magic-initiate", "choice": "cleric"}, "skills": ["INSIGHT", "RELIGION"],
    "tools": ["Calligrapher's supplies"], "equipment": "A holy symbol.",
    "startingPackages": [{"label": "B", "gold": 50}]})json"));
  EXPECT_EQ(data.kind(), ContentKind::background);
  EXPECT_EQ(data.description(), "Raised in a temple.");
  EXPECT_EQ(data.abilityScores(), (std::vector<Ability>{Ability::intelligence, Ability::wisdom, Ability::charisma}));
  EXPECT_EQ(data.feat().key(), "magic-initiate");
  EXPECT_EQ(data.feat().choice(), "cleric");
  EXPECT_EQ(data.skills(), (std::vector<Skill>{Skill::insight, Skill::religion}));
  EXPECT_EQ(data.tools(), std::vector<std::string>{"Calligrapher's supplies"});
  EXPECT_EQ(data.equipment(), "A holy symbol.");
  ASSERT_EQ(data.startingPackages().size(), 1u);
  EXPECT_EQ(data.startingPackages()[0].gold(), 50);
  EXPECT_TRUE(data.startingPackages()[0].items().empty());
}

TEST(BackgroundData, AnEmptyFeatKeyReads) {
  // What the editor starts with; the walk reports the missing feat.
  const BackgroundData data = BackgroundData::fromJson(
      Json::parse(R"({"description":"","abilityScores":["STR","DEX","CON"],"feat":{"key":""},"equipment":""})"));
  EXPECT_EQ(data.feat().key(), "");
  EXPECT_EQ(data.feat().choice(), std::nullopt);
  EXPECT_TRUE(data.skills().empty());
  EXPECT_TRUE(data.startingPackages().empty());
}

TEST(BackgroundData, MalformedDataFailsTheRead) {
  const auto errorOf = [](const char* json) {
    return errorMessage<base::TypeError>([json] { BackgroundData::fromJson(Json::parse(json)); });
  };
  EXPECT_EQ(errorOf(R"({"description":"x"})"), "Missing field \"feat\"");
  EXPECT_EQ(errorOf(R"({"feat":null})"), "Missing field \"feat\"");
  EXPECT_EQ(errorOf(R"({"feat":{}})"), "Missing field \"key\"");
  EXPECT_EQ(errorOf(R"({"feat":{"key":"k","choice":1}})"), "\"choice\" must be a string, found an integer");
  EXPECT_EQ(errorMessage<base::FormatError>(
                [] { BackgroundData::fromJson(Json::parse(R"({"abilityScores":["STR","LCK"],"feat":{"key":"k"}})")); }),
            "Unknown ability: LCK");
  EXPECT_EQ(errorMessage<base::FormatError>(
                [] { BackgroundData::fromJson(Json::parse(R"({"feat":{"key":"k"},"skills":["insight"]})")); }),
            "Unknown skill: insight");
}

}  // namespace
}  // namespace rules
