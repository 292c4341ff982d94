#include "tabletop_core/scene_hit.h"

#include <gtest/gtest.h>

namespace tabletop {
namespace {

const std::set<PickKind> everything{PickKind::tokens, PickKind::props, PickKind::drawings};
const std::set<SceneLayer> allLayers(allSceneLayers.begin(), allSceneLayers.end());

TokenModel token(std::string id, WorldPoint at, TokenFields fields = {}) {
  return TokenModel(std::move(id), "T", at, std::move(fields));
}

Drawing drawing(std::string id, DrawingKind kind, std::vector<WorldPoint> points, bool fill = false) {
  std::optional<std::string> text;
  if (kind == DrawingKind::text) text = "Trap";
  return Drawing(std::move(id), kind, std::move(points), 0xff000000, 2, std::nullopt, DrawingVisibility::everyone,
                 {.fill = fill, .text = text});
}

SceneModel scene(std::vector<TokenModel> tokens, std::vector<Drawing> drawings = {}) {
  return SceneModel("s", "S", WorldRect::fromLTRB(0, 0, 2000, 2000), GridConfiguration(), {.tokens = std::move(tokens)})
      .copyWith({.drawings = DrawingList(std::move(drawings))});
}

std::vector<std::string> ids(const std::vector<SceneHit>& hits) {
  std::vector<std::string> out;
  for (const SceneHit& hit : hits) out.push_back(hitId(hit));
  return out;
}

using Ids = std::vector<std::string>;

TEST(Selection, Operations) {
  const Selection picked = Selection::only("a").add("b").add("c");
  EXPECT_EQ(picked.add("a").ids(), (Ids{"b", "c", "a"}));
  EXPECT_EQ(picked.primary(), "c");
  EXPECT_EQ(Selection::empty.primary(), std::nullopt);
  EXPECT_EQ(picked.recency("c"), 2);
  EXPECT_EQ(picked.recency("x"), -1);
  EXPECT_TRUE(picked.remove("x").isSameAs(picked));
  EXPECT_TRUE(picked.where([](const std::string&) { return true; }).isSameAs(picked));
  EXPECT_EQ(picked.where([](const std::string& id) { return id != "b"; }).ids(), (Ids{"a", "c"}));
  EXPECT_EQ(picked.toggle("b"), Selection::only("a").add("c"));
  EXPECT_EQ(picked.toggle("d").primary(), "d");
  EXPECT_NE(Selection::only("a").add("b"), Selection::only("b").add("a"));
  EXPECT_EQ(picked.toString(), "Selection([a, b, c])");
  EXPECT_EQ(Selection::empty.toString(), "Selection([])");
}

TEST(HitTestScene, TokensAreHitOnlyInsideTheirTurnedBox) {
  const SceneModel s = scene({token("t", {100, 100}, {.width = 2, .rotation = 90})});
  // Turned a quarter, the 2 × 1 token spans 35 either side in x and 70 in y.
  EXPECT_EQ(ids(hitTestScene(s, {135, 170}, {}, everything, 0)), Ids{"t"});  // on the corner
  EXPECT_TRUE(hitTestScene(s, {135.5, 100}, {}, everything, 100).empty());   // tolerance does not widen tokens
  EXPECT_TRUE(hitTestScene(s, {170, 100}, {}, everything, 0).empty());
}

TEST(HitTestScene, OrdersByClassThenZThenSelectionThenOrder) {
  const WorldPoint p(100, 100);
  const SceneModel s = scene(
      {
          token("map", p, {.layer = SceneLayer::map, .z = 99}),
          token("low", p, {.z = 1}),
          token("over", p, {.layer = SceneLayer::overhead}),
          token("a", p, {.z = 5}),
          token("b", p, {.z = 5}),
          token("high", p, {.z = 9}),
      },
      {drawing("d1", DrawingKind::rect, {{50, 50}, {150, 150}}, true),
       drawing("d2", DrawingKind::rect, {{60, 60}, {140, 140}}, true)});
  EXPECT_EQ(ids(hitTestScene(s, p, {}, everything, 4)), (Ids{"high", "b", "a", "low", "over", "d2", "d1", "map"}));
  EXPECT_EQ(ids(hitTestScene(s, p, {}, everything, 4, {.selection = Selection::only("a").add("d1")})),
            (Ids{"high", "a", "b", "low", "over", "d1", "d2", "map"}));
  // A rejected drawing is never returned; kinds and visible layers narrow the candidates.
  EXPECT_EQ(ids(hitTestScene(
                s, p, [](const Drawing& d) { return d.id() != "d2"; }, {PickKind::drawings}, 4)),
            Ids{"d1"});
  EXPECT_EQ(ids(hitTestScene(s, p, {}, {PickKind::props}, 4)), (Ids{"over", "map"}));
  EXPECT_EQ(ids(hitTestScene(s, p, {}, everything, 4, {.visibleLayers = std::set{SceneLayer::token}})),
            (Ids{"high", "b", "a", "low"}));
}

TEST(HitTestScene, DrawingsWithinTolerance) {
  const SceneModel s = scene({}, {drawing("line", DrawingKind::line, {{0, 0}, {100, 0}})});
  EXPECT_EQ(ids(hitTestScene(s, {50, 4}, {}, everything, 4)), Ids{"line"});
  EXPECT_TRUE(hitTestScene(s, {50, 10}, {}, everything, 4).empty());
  EXPECT_EQ(toString(hitTestScene(s, {50, 4}, {}, everything, 4).front()), "DrawingHit(line)");
}

TEST(SceneInBox, TokensByCentreAndDrawingsThatReachIn) {
  const SceneModel s = scene({token("big", {300, 300}, {.width = 4, .height = 4}), token("edge", {290, 450}),
                              token("prop", {510, 510}, {.layer = SceneLayer::map})},
                             {drawing("long", DrawingKind::line, {{0, 1000}, {1000, 1000}}),
                              drawing("filled", DrawingKind::rect, {{1200, 1200}, {1600, 1600}}, true),
                              drawing("hollow", DrawingKind::rect, {{1200, 100}, {1600, 500}}),
                              drawing("note", DrawingKind::text, {{1800, 1800}})});
  // Half of the big token but not its centre; the edge token's centre exactly on the box's edge.
  EXPECT_EQ(ids(sceneInBox(s, {150, 150}, {290, 500}, {}, everything, allLayers)), Ids{"edge"});
  EXPECT_EQ(ids(sceneInBox(s, {280, 440}, {300, 460}, {}, {PickKind::tokens}, allLayers)), Ids{"edge"});
  EXPECT_EQ(ids(sceneInBox(s, {400, 400}, {600, 600}, {}, everything, {SceneLayer::map})), Ids{"prop"});
  // A thin box across the middle of a long line holds neither end.
  EXPECT_EQ(ids(sceneInBox(s, {490, 990}, {510, 1010}, {}, everything, allLayers)), Ids{"long"});
  // A box inside a filled rectangle takes it; inside a hollow one it does not, unless it touches a side.
  EXPECT_EQ(ids(sceneInBox(s, {1300, 1300}, {1400, 1400}, {}, everything, allLayers)), Ids{"filled"});
  EXPECT_TRUE(sceneInBox(s, {1300, 200}, {1400, 300}, {}, everything, allLayers).empty());
  EXPECT_EQ(ids(sceneInBox(s, {1300, 200}, {1400, 500}, {}, everything, allLayers)), Ids{"hollow"});
  EXPECT_EQ(ids(sceneInBox(s, {1790, 1790}, {1810, 1810}, {}, everything, allLayers)), Ids{"note"});
  EXPECT_TRUE(sceneInBox(s, {1300, 1300}, {1400, 1400}, {}, everything, {SceneLayer::token}).empty());
  EXPECT_TRUE(sceneInBox(
                  s, {1300, 1300}, {1400, 1400}, [](const Drawing&) { return false; }, everything, allLayers)
                  .empty());
}

TEST(SceneInBox, SegmentCrossing) {
  const WorldRect box = WorldRect::fromLTRB(0, 0, 10, 10);
  EXPECT_TRUE(segmentCrossesRect({-5, 5}, {15, 5}, box));
  EXPECT_FALSE(segmentCrossesRect({-5, -1}, {15, -1}, box));  // along a side, outside
  EXPECT_TRUE(segmentCrossesRect({-5, 5}, {5, -5}, box));     // touches only the corner
  EXPECT_FALSE(segmentCrossesRect({-5, 4.9}, {4.9, -5}, box));
  EXPECT_TRUE(segmentCrossesRect({2, 2}, {3, 3}, box));  // wholly inside
  EXPECT_FALSE(segmentCrossesRect({11, 11}, {20, 20}, box));
}

}  // namespace
}  // namespace tabletop
