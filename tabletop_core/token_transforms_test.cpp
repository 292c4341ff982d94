#include "tabletop_core/token_transforms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tabletop_core/token_geometry.h"
#include "testing/error_matchers.h"

namespace tabletop {
namespace {

using testing_support::throwsArgumentError;

TokenModel transformToken(TokenFields fields = {}) { return TokenModel("t1", "Goblin", {105, 105}, std::move(fields)); }

void expectTransformedNear(WorldPoint actual, WorldPoint expected) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << actual;
  EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << actual;
}

TEST(TokenTransforms, ApplyGestureCarriesOnlyTheGesturedFields) {
  const TokenModel newest = transformToken({.currentHp = 4});
  const TokenModel gestured("t1", "Old name", {300, 300}, {.width = 2, .height = 3, .rotation = 90});
  const TokenModel moved = TokenTransforms::applyGesture(TokenCommitKind::move, newest, gestured);
  EXPECT_EQ(changedTokenFields(newest, moved), std::vector{TokenField::position});
  const TokenModel sized = TokenTransforms::applyGesture(TokenCommitKind::resize, newest, gestured);
  EXPECT_EQ(changedTokenFields(newest, sized), (std::vector{TokenField::position, TokenField::size}));
  const TokenModel turned = TokenTransforms::applyGesture(TokenCommitKind::rotate, newest, gestured);
  EXPECT_EQ(changedTokenFields(newest, turned), std::vector{TokenField::rotation});
  EXPECT_THAT([&] { TokenTransforms::applyGesture(TokenCommitKind::edit, newest, gestured); },
              throwsArgumentError("kind", "is not a gesture", "TokenCommitKind.edit"));
}

TEST(TokenTransforms, RotateFacesThePoint) {
  const TokenModel t = transformToken({.rotation = 30});
  const TokenModel same = TokenTransforms::rotate(t, t.position(), 15);
  EXPECT_TRUE(same.conditions().empty());
  EXPECT_EQ(same, t);
  const std::vector<std::tuple<WorldOffset, double, double>> cases{
      {{0, -10}, 0, 0}, {{10, 0}, 0, 90}, {{0, 10}, 0, 180}, {{-10, 0}, 0, 270}, {{-10, -10}, 15, 315},
  };
  for (const auto& [toward, step, rotation] : cases) {
    EXPECT_NEAR(TokenTransforms::rotate(t, t.position() + toward, step).rotation(), rotation, 1e-9) << toward;
  }
  auto fromUp = [&](double degrees) {
    const double r = degrees * std::numbers::pi / 180;
    return TokenTransforms::rotate(t, t.position() + WorldOffset(std::sin(r) * 100, -std::cos(r) * 100), 15).rotation();
  };
  EXPECT_NEAR(fromUp(52), 45, 1e-9);
  EXPECT_NEAR(fromUp(53), 60, 1e-9);
}

TEST(TokenTransforms, QuantizeSize) {
  const std::vector<std::tuple<bool, double, double>> cases{
      {true, 0.74, 0.5},  {true, 0.75, 1},     {true, 2.5, 3},  {true, 25, 20},    {true, -3, 0.5},
      {false, 0.1, 0.25}, {false, 1.37, 1.37}, {false, 30, 20}, {false, -1, 0.25},
  };
  for (const auto& [snap, cells, legal] : cases) {
    EXPECT_EQ(TokenTransforms::quantizeSize(snap, cells), legal) << snap << " " << cells;
  }
}

TEST(TokenTransforms, ResizeKeepsTheTopLeftCorner) {
  const TokenModel wide = transformToken({.width = 2, .height = 1});
  const TokenGeometry before(wide, 70);
  const WorldPoint fixed = before.corners()[0];  // (35, 70)

  // Keeping the aspect, 3 × 3 cells from the fixed corner: the larger stretch wins, 6 × 3.
  const TokenModel grown = TokenTransforms::resize(wide, fixed + WorldOffset(210, 210), true, false, 70);
  EXPECT_EQ(grown.width(), 6);
  EXPECT_EQ(grown.height(), 3);
  expectTransformedNear(TokenGeometry(grown, 70).corners()[0], fixed);

  for (const bool snap : {true, false}) {
    const TokenModel smallest = TokenTransforms::resize(wide, fixed + WorldOffset(-50, -50), false, snap, 70);
    EXPECT_EQ(smallest.width(), snap ? 0.5 : 0.25);
    EXPECT_EQ(smallest.height(), snap ? 0.5 : 0.25);
    expectTransformedNear(TokenGeometry(smallest, 70).corners()[0], fixed);
  }

  // A turned token keeps its own top-left corner.
  const TokenModel turned = transformToken({.width = 2, .height = 1, .rotation = 90});
  const TokenGeometry turnedBefore(turned, 70);
  const TokenModel resized = TokenTransforms::resize(turned, turnedBefore.toWorld({105, 105}), false, true, 70);
  EXPECT_EQ(resized.width(), 3);
  EXPECT_EQ(resized.height(), 2);
  expectTransformedNear(TokenGeometry(resized, 70).corners()[0], turnedBefore.corners()[0]);
}

TEST(TokenTransforms, SnapCenterAndCellsFor) {
  const GridConfiguration grid;
  const GridConfiguration loose({.snap = false});
  const WorldPoint drop(100, 100);
  EXPECT_EQ(TokenTransforms::snapCenter(transformToken(), drop, grid, false), drop);
  EXPECT_EQ(TokenTransforms::snapCenter(transformToken(), drop, loose), drop);
  expectTransformedNear(TokenTransforms::snapCenter(transformToken(), drop, grid), grid.geometry().snapCenter(drop, 1, 1));
  // A 2 × 1 token turned a quarter lies 1 cell wide and 2 high.
  expectTransformedNear(TokenTransforms::snapCenter(transformToken({.width = 2, .rotation = 90}), drop, grid),
             grid.geometry().snapCenter(drop, 1, 2));

  EXPECT_EQ(TokenTransforms::cellsFor(std::nullopt, 70), 1);
  EXPECT_EQ(TokenTransforms::cellsFor(35, 70), 1);
  EXPECT_EQ(TokenTransforms::cellsFor(140, 70), 2);
  EXPECT_EQ(TokenTransforms::cellsFor(105, 70), 1.5);
  EXPECT_EQ(TokenTransforms::cellsFor(2000, 70), 20);
}

TEST(TokenSteps, TargetsAndWalls) {
  const GridConfiguration grid;
  const TokenModel offCentre("a", "A", {100, 100});
  expectTransformedNear(TokenSteps::target(offCentre, grid, 1, 0),
             grid.geometry().snapCenter({100, 100}, 1, 1) + WorldOffset(70, 0));
  const TokenModel prop("p", "Crate", {100, 100}, {.layer = SceneLayer::map});
  expectTransformedNear(TokenSteps::target(prop, grid, 0, -2), {100, -40});

  const TokenModel free("b", "B", {105, 385});
  const std::vector<TokenModel> tokens{TokenModel("a", "A", {105, 105}), free, prop};
  WallIndex walls(std::vector<Wall>{Wall("w", {140, 0}, {140, 210})}, 280);
  EXPECT_EQ(TokenSteps::step(tokens, grid, 1, 0, &walls), std::nullopt);  // a's leg crosses the wall

  const auto unblocked = TokenSteps::step(tokens, grid, 1, 0, nullptr);
  ASSERT_TRUE(unblocked);
  ASSERT_EQ(unblocked->size(), 3u);
  EXPECT_EQ((*unblocked)[0].first, "a");
  expectTransformedNear((*unblocked)[0].second, {175, 105});
  EXPECT_EQ((*unblocked)[2].first, "p");

  // Props are never blocked.
  const std::vector<TokenModel> props{TokenModel("p", "Crate", {105, 105}, {.layer = SceneLayer::overhead})};
  EXPECT_TRUE(TokenSteps::step(props, grid, 1, 0, &walls));
}

}  // namespace
}  // namespace tabletop
