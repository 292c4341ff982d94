#include "tabletop_core/token_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tabletop {
namespace {

TokenModel geometryToken(TokenFields fields = {}) { return TokenModel("t1", "Goblin", {100, 100}, std::move(fields)); }

void expectNear(WorldPoint actual, WorldPoint expected) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << actual;
  EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << actual;
}

TEST(TokenGeometry, CornersAndBounds) {
  const TokenGeometry upright(geometryToken({.width = 2}), 70);
  const auto corners = upright.corners();
  expectNear(corners[0], {30, 65});
  expectNear(corners[1], {170, 65});
  expectNear(corners[2], {170, 135});
  expectNear(corners[3], {30, 135});
  // A quarter turn clockwise takes the top-left corner to the top-right of the bounds.
  const TokenGeometry turned(geometryToken({.width = 2, .rotation = 90}), 70);
  expectNear(turned.corners()[0], {135, 30});
  const WorldRect b = turned.bounds();
  EXPECT_NEAR(b.left(), 65, 1e-9);
  EXPECT_NEAR(b.top(), 30, 1e-9);
  EXPECT_NEAR(b.right(), 135, 1e-9);
  EXPECT_NEAR(b.bottom(), 170, 1e-9);

  const TokenGeometry diagonal(geometryToken({.rotation = 45}), 70);
  const WorldRect d = diagonal.bounds();
  EXPECT_NEAR(d.right() - 100, 49.497, 1e-3);
  EXPECT_NEAR(100 - d.top(), 49.497, 1e-3);
  EXPECT_EQ(diagonal.gridWidth(), 1);
  EXPECT_EQ(diagonal.gridHeight(), 1);
}

TEST(TokenGeometry, LocalAndWorldAreInverse) {
  const TokenGeometry g(geometryToken({.width = 1.5, .height = 3, .rotation = 33}), 50);
  const WorldPoint p(123.4, 77.7);
  expectNear(g.toWorld(g.toLocal(p)), p);
  const WorldOffset up = TokenGeometry(geometryToken({.rotation = 90}), 70).toLocal({100, 0});
  EXPECT_NEAR(up.dx(), -100, 1e-9);  // world up is the token's left after a clockwise quarter turn
  EXPECT_NEAR(up.dy(), 0, 1e-9);
  const WorldOffset same = turnedOffset({100, 100}, 33, p);
  EXPECT_NEAR(same.dx(), g.toLocal(p).dx(), 1e-12);
  EXPECT_NEAR(same.dy(), g.toLocal(p).dy(), 1e-12);
}

TEST(TokenGeometry, QuarterTurnsSwapTheGridFootprint) {
  const std::vector<std::pair<double, bool>> cases{{0, false},     {90, true},   {270, true}, {89.9999995, true},
                                                   {89.99, false}, {180, false}, {45, false}};
  for (const auto& [rotation, quarter] : cases) {
    const TokenGeometry g(geometryToken({.width = 2, .height = 1, .rotation = rotation}), 70);
    EXPECT_EQ(g.isQuarterTurned(), quarter) << rotation;
    EXPECT_EQ(g.gridWidth(), quarter ? 1 : 2) << rotation;
    EXPECT_EQ(g.gridHeight(), quarter ? 2 : 1) << rotation;
  }
}

TEST(TokenHandles, PositionsAndPicking) {
  const TokenHandles handles(TokenGeometry(geometryToken(), 70), 2);
  expectNear(handles.resize(), {135, 135});
  expectNear(handles.rotateStem(), {100, 65});
  expectNear(handles.rotate(), {100, 53});  // 24 screen pixels at zoom 2
  ASSERT_TRUE(handles.usable());
  EXPECT_EQ(handles.handleAt({100 + 4.5, 53}), TokenHandle::rotate);  // exactly 9 screen pixels
  EXPECT_EQ(handles.handleAt({135, 135 - 4.5}), TokenHandle::resize);
  EXPECT_EQ(handles.handleAt({100 + 4.75, 53}), std::nullopt);  // 9.5 screen pixels
  EXPECT_EQ(handles.handleAt({100, 100}), std::nullopt);

  const TokenHandles small(TokenGeometry(geometryToken(), 70), 0.25);  // 17.5 screen pixels wide
  EXPECT_FALSE(small.usable());
  EXPECT_EQ(small.handleAt(small.rotate()), std::nullopt);
  EXPECT_EQ(small.handleAt(small.resize()), std::nullopt);

  // The handles turn with the token.
  const TokenHandles turned(TokenGeometry(geometryToken({.rotation = 90}), 70), 1);
  expectNear(turned.rotate(), {100 + 35 + 24, 100});
  expectNear(turned.resize(), {65, 135});
}

}  // namespace
}  // namespace tabletop
