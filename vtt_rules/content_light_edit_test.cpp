/*
 * Tests the light editing functions on parsed JSON: when a light counts as a problem, and how one
 * survives being switched off and on. The second test is a single sequence in which each step
 * relies on the data and kept light left by the one before.
 */
#include "vtt_rules/content_light_edit.h"

#include <gtest/gtest.h>

namespace rules {
namespace {

using base::Json;

TEST(ContentLightEdit, ProblemWhenTheRadiiAddUpToLessThanOne) {
  // Radii are truncated before they are added, so 0.9 counts as 0 and is a problem while 10.7
  // counts as 10. The two 1e300 radii check that the sum does not overflow into a negative.
  const struct {
    const char* data;
    bool problem;
  } cases[] = {
      {R"({})", false},
      {R"({"light": {"bright": 0, "dim": 0}})", true},
      {R"({"light": {"bright": 0, "dim": 5}})", false},
      {R"({"light": {"bright": 10.7, "dim": 0}})", false},
      {R"({"light": {"bright": 0.9, "dim": 0}})", true},
      {R"({"light": {}})", true},
      {R"({"light": {"bright": "20", "dim": null}})", true},
      {R"({"light": {"bright": 1e300, "dim": 1e300}})", false},
      {R"({"light": 20})", false},
      {R"([1])", false},
  };
  for (const auto& c : cases) {
    const auto problem = contentLightProblem(Json::parse(c.data));
    EXPECT_EQ(problem.has_value(), c.problem) << c.data;
    if (problem) EXPECT_EQ(*problem, "A light needs a bright or dim radius.");
  }
}

TEST(ContentLightEdit, SwitchingOffAndOnAgainBringsTheLightBack) {
  Json data = Json::parse(R"({"name": "Torch"})");
  KeptLight kept;
  switchContentLight(data, true, kept);
  EXPECT_EQ(data["light"], newContentLight());
  EXPECT_EQ(newContentLight().dump(), R"({"bright":20,"dim":20})");

  const Json light = Json::parse(R"({"bright": 5, "dim": 15, "color": "#FF9329", "animation": "TORCH"})");
  data["light"] = light;
  switchContentLight(data, false, kept);
  EXPECT_FALSE(data.contains("light"));
  switchContentLight(data, true, kept);
  EXPECT_EQ(data["light"], light);
  // The kept light is handed over, not copied, so nothing remains after switching on.
  EXPECT_FALSE(kept.light);

  // A new session starts from 20 and 20.
  KeptLight fresh;
  Json other = Json::object();
  switchContentLight(other, true, fresh);
  EXPECT_EQ(other["light"], newContentLight());

  EXPECT_TRUE(setContentLightValue(data, "animation", std::nullopt));
  EXPECT_FALSE(data["light"].contains("animation"));
  Json dark = Json::object();
  // Setting a value must not create a light where there is none.
  EXPECT_FALSE(setContentLightValue(dark, "bright", Json(3)));
  EXPECT_EQ(dark, Json::object());
}

}  // namespace
}  // namespace rules
