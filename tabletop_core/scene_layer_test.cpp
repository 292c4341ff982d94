#include "tabletop_core/scene_layer.h"

#include <gtest/gtest.h>

#include <vector>

namespace tabletop {
namespace {

TEST(SceneLayer, RunsFromMapToOverlayWithRisingPriorities) {
  EXPECT_EQ(allSceneLayers.front(), SceneLayer::map);
  EXPECT_EQ(allSceneLayers.back(), SceneLayer::overlay);
  std::vector<int> priorities;
  for (SceneLayer layer : allSceneLayers) priorities.push_back(drawingPriority(layer));
  EXPECT_EQ(priorities, (std::vector<int>{0, 100, 200, 300, 400, 450, 500, 600, 700, 800, 900}));
}

TEST(SceneLayer, OnlyMapTokenAndOverheadHoldTokens) {
  std::vector<SceneLayer> holders;
  for (SceneLayer layer : allSceneLayers) {
    if (canHoldTokens(layer)) holders.push_back(layer);
  }
  EXPECT_EQ(holders, (std::vector<SceneLayer>{SceneLayer::map, SceneLayer::token, SceneLayer::overhead}));
}

TEST(SceneLayer, NamesRoundTrip) {
  EXPECT_EQ(toString(SceneLayer::overhead), "SceneLayer.overhead");
  for (SceneLayer layer : allSceneLayers) EXPECT_EQ(sceneLayerNamed(name(layer)), layer);
  EXPECT_EQ(sceneLayerNamed("Token"), std::nullopt);
  EXPECT_EQ(sceneLayerNamed("SceneLayer.token"), std::nullopt);
}

}  // namespace
}  // namespace tabletop
