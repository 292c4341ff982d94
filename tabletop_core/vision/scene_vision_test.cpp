#include "tabletop_core/vision/scene_vision.h"

#include <gtest/gtest.h>

#include <functional>

namespace tabletop {
namespace {

TEST(SceneVision, DefaultsToManualBrightAndExploresOnlyWhenDynamic) {
  const SceneVision vision;
  EXPECT_EQ(vision.mode(), VisionMode::manual);
  EXPECT_FALSE(vision.partyVision());
  EXPECT_EQ(vision.light(), SceneLight::bright);
  EXPECT_FALSE(vision.exploration());
  EXPECT_EQ(vision.toString(), "SceneVision(manual, party: false, bright, exploration: false)");

  const SceneVision manualExploring = vision.copyWith({.exploration = true});
  EXPECT_FALSE(manualExploring.explores());
  const SceneVision dynamic = manualExploring.copyWith({.mode = VisionMode::dynamic, .light = SceneLight::dark});
  EXPECT_TRUE(dynamic.explores());
  EXPECT_EQ(dynamic.toString(), "SceneVision(dynamic, party: false, dark, exploration: true)");
  EXPECT_EQ(dynamic.copyWith({}), dynamic);
  EXPECT_EQ(std::hash<SceneVision>{}(dynamic.copyWith({})), std::hash<SceneVision>{}(dynamic));
  EXPECT_NE(dynamic.copyWith({.partyVision = true}), dynamic);
  EXPECT_EQ(toString(SceneLight::dim), "SceneLight.dim");
  EXPECT_EQ(toString(VisionMode::dynamic), "VisionMode.dynamic");
}

}  // namespace
}  // namespace tabletop
