#include "vtt_rules/feature_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rules {
namespace {

using base::Json;

TEST(FeatureKeys, SlugKeepsLettersAndDigitsJoinedBySingleHyphens) {
  const struct {
    const char* text;
    const char* fallback;
    const char* slug;
  } cases[] = {
      {"Bard\u2019s Song", "feature", "bards-song"},
      {"Ki Points (2nd)!", "feature", "ki-points-2nd"},
      {"\u00c9lan", "feature", "lan"},
      {"???", "feature", "feature"},
      {"", "feature", "feature"},
      {"''", "feature", "feature"},
      {"--A--B--", "feature", "a-b"},
      {"Ability Score Improvement", "state", "ability-score-improvement"},
      {"Don't Stop", "feature", "dont-stop"},
  };
  for (const auto& c : cases) EXPECT_EQ(slug(c.text, c.fallback), c.slug) << c.text;
}

// A list of maps from JSON text, the ones at `fresh` put into `added` as an editor creating them would.
Json listWithNew(const char* text, const std::vector<std::size_t>& fresh, JsonIdentitySet& added) {
  Json list = Json::parse(text);
  for (const std::size_t i : fresh) added.add(list[i]);
  return list;
}

std::vector<std::string> keysOf(const Json& list) {
  std::vector<std::string> keys;
  for (const Json& map : list) {
    const bool keyed = map.is_object() && map.contains("key") && map["key"].is_string();
    keys.push_back(keyed ? map["key"].get<std::string>() : "<none>");
  }
  return keys;
}

TEST(FeatureKeys, NewEntriesAreKeyedFromTheirNamesAroundTheOldKeys) {
  JsonIdentitySet added;
  Json list = listWithNew(
      R"([{"key": "rage", "name": "Fury"}, {"key": "feature", "name": "Rage"}, {"name": "Rage"},
          {"key": "x", "name": "Fury"}, {"name": ""}, {"key": 5}, {"name": 7}, "junk", {"name": "Old"}])",
      {1, 2, 3, 4, 6}, added);
  assignKeys(list, added);
  EXPECT_EQ(keysOf(list),
            (std::vector<std::string>{"rage", "rage-2", "rage-3", "fury", "feature", "<none>", "feature-2", "<none>",
                                      "<none>"}));
  // Keys of new entries follow their names at every call.
  list[3]["name"] = "Wrath";
  assignKeys(list, added);
  EXPECT_EQ(list[3]["key"], "wrath");
  EXPECT_EQ(list[0]["key"], "rage");

  Json notAList = Json::parse(R"({"name": "Rage"})");
  assignKeys(notAList, added);
  EXPECT_EQ(notAList, Json::parse(R"({"name": "Rage"})"));
}

TEST(FeatureKeys, AssignFeatureKeysKeysTheCopyPerListAndPerChoice) {
  JsonIdentitySet added;
  Json data = Json::object();
  data["features"] = Json::parse(R"([
      {"key": "fighting-style", "name": "Fighting Style",
       "choice": {"options": [{"key": "archery", "name": "Archery"}, {"key": "option", "name": "Fighting Style"}]}},
      {"key": "feature", "name": "Fighting Style", "choice": {"options": [{"key": "option", "name": ""}]}}])");
  added.add(data["features"][0]["choice"]["options"][1]);
  added.add(data["features"][1]);
  added.add(data["features"][1]["choice"]["options"][0]);
  const Json before = withoutJsonMarks(data);

  const Json saved = withFeatureKeys(data, added);
  // Options are unique within their choice only; the new feature avoids the old feature's key.
  EXPECT_EQ(saved["features"][0]["choice"]["options"][1]["key"], "fighting-style");
  EXPECT_EQ(saved["features"][0]["key"], "fighting-style");
  EXPECT_EQ(saved["features"][1]["key"], "fighting-style-2");
  EXPECT_EQ(saved["features"][1]["choice"]["options"][0]["key"], "feature");
  EXPECT_EQ(saved.dump().find(kDraftMarkKey), std::string::npos);
  // The live data never receives the keys.
  EXPECT_EQ(withoutJsonMarks(data), before);

  // Another property, and lists of another shape, change nothing but the marks.
  Json traits = Json::parse(R"({"traits": [{"name": "Darkvision"}], "features": 3})");
  added.add(traits["traits"][0]);
  EXPECT_EQ(withFeatureKeys(traits, added, "traits")["traits"][0]["key"], "darkvision");
  EXPECT_EQ(withFeatureKeys(traits, added), Json::parse(R"({"traits": [{"name": "Darkvision"}], "features": 3})"));
}

TEST(FeatureKeys, FeatureShapes) {
  EXPECT_EQ(newFeature().dump(), R"({"key":"feature","name":"","levels":[],"description":"","effects":[]})");

  const struct {
    const char* feature;
    bool unnamed;
  } options[] = {
      {R"({"name": "A"})", false},
      {R"({"choice": {}})", false},
      {R"({"choice": {"options": [{"name": "Archery"}]}})", false},
      {R"({"choice": {"options": [{"name": "Archery"}, {"name": "  "}]}})", true},
      {R"({"choice": {"options": [{"key": "a"}]}})", true},
      {R"({"choice": {"options": [{"name": 3}]}})", true},
      {R"({"choice": "none"})", false},
  };
  for (const auto& c : options) EXPECT_EQ(unnamedOption(Json::parse(c.feature)), c.unnamed) << c.feature;

  const struct {
    const char* feature;
    std::vector<int> levels;
  } levels[] = {
      {R"({})", {1}},
      {R"({"levels": []})", {1}},
      {R"({"levels": [3, 11]})", {3, 11}},
      {R"({"levels": [3.9, "5", null, 7]})", {3, 7}},
      {R"({"levels": "3"})", {1}},
      {R"([1, 2])", {1}},
  };
  for (const auto& c : levels) EXPECT_EQ(featureLevels(Json::parse(c.feature)), c.levels) << c.feature;
}

}  // namespace
}  // namespace rules
