#include "tabletop_core/shape_outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "base/errors.h"

namespace tabletop {
namespace {

using Points = std::vector<WorldPoint>;

Polyline outlineOf(DrawingKind kind, const Points& points, std::optional<double> areaWidth = std::nullopt) {
  const auto outline = shapeOutline(kind, points, areaWidth);
  EXPECT_TRUE(outline.has_value()) << toString(kind);
  return outline.value_or(Polyline{});
}

TEST(ShapeOutline, KindsWithoutAnAreaHaveNone) {
  for (DrawingKind kind :
       {DrawingKind::freehand, DrawingKind::line, DrawingKind::arrow, DrawingKind::cross, DrawingKind::text}) {
    EXPECT_EQ(shapeOutline(kind, Points{{0, 0}, {1, 1}}, std::nullopt), std::nullopt) << toString(kind);
  }
}

TEST(ShapeOutline, SpellTemplatesFollowTheirTwoPoints) {
  EXPECT_EQ(outlineOf(DrawingKind::cone, {{0, 0}, {100, 0}}), (Polyline{{0, 0}, {100, 50}, {100, -50}, {0, 0}}));
  EXPECT_EQ(outlineOf(DrawingKind::lineArea, {{0, 0}, {0, 100}}, 20),
            (Polyline{{-10, 0}, {-10, 100}, {10, 100}, {10, 0}, {-10, 0}}));
  EXPECT_EQ(outlineOf(DrawingKind::lineArea, {{0, 0}, {0, 100}}),
            (Polyline{{0, 0}, {0, 100}, {0, 100}, {0, 0}, {0, 0}}));
  // A cube's two points are the middles of opposite sides.
  EXPECT_EQ(outlineOf(DrawingKind::cube, {{0, 35}, {70, 35}}), (Polyline{{0, 70}, {70, 70}, {70, 0}, {0, 0}, {0, 70}}));

  const Polyline sphere = outlineOf(DrawingKind::sphere, {{0, 0}, {30, 40}});
  ASSERT_EQ(sphere.size(), 65u);
  EXPECT_EQ(sphere.front(), WorldPoint(50, 0));
  for (const WorldPoint& p : sphere) EXPECT_NEAR(p.distanceTo(WorldPoint::origin), 50, 1e-9);
  EXPECT_NEAR(sphere[16].y(), 50, 1e-9);  // a quarter turn on: towards larger y
  EXPECT_EQ(outlineOf(DrawingKind::cylinder, {{0, 0}, {30, 40}}), sphere);
}

TEST(ShapeOutline, ShapesFillTheBoxOfTheirFirstAndLastPoint) {
  const Points corners{{100, 60}, {0, 0}};  // any two opposite corners
  EXPECT_EQ(outlineOf(DrawingKind::rect, corners), (Polyline{{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}}));
  EXPECT_EQ(outlineOf(DrawingKind::triangle, corners), (Polyline{{50, 0}, {100, 60}, {0, 60}, {50, 0}}));
  EXPECT_EQ(outlineOf(DrawingKind::hexagon, corners),
            (Polyline{{0, 30}, {25, 0}, {75, 0}, {100, 30}, {75, 60}, {25, 60}, {0, 30}}));

  const Polyline ellipse = outlineOf(DrawingKind::ellipse, corners);
  ASSERT_EQ(ellipse.size(), 65u);
  EXPECT_EQ(ellipse.front(), WorldPoint(100, 30));
  EXPECT_NEAR(ellipse[32].x(), 0, 1e-9);

  const Polyline star = outlineOf(DrawingKind::star, corners);
  ASSERT_EQ(star.size(), 11u);
  EXPECT_NEAR(star[0].x(), 50, 1e-9);  // the top tip
  EXPECT_NEAR(star[0].y(), 0, 1e-9);
  const double inner = -std::numbers::pi / 2 + std::numbers::pi / 5;  // the first inner corner
  EXPECT_NEAR(star[1].x(), 50 + 0.381966 * 50 * std::cos(inner), 1e-9);
  EXPECT_NEAR(star[1].y(), 30 + 0.381966 * 30 * std::sin(inner), 1e-9);
  EXPECT_EQ(star.back(), star.front());

  const Points polygon{{0, 0}, {10, 0}, {5, 8}};
  EXPECT_EQ(outlineOf(DrawingKind::polygon, polygon), (Polyline{{0, 0}, {10, 0}, {5, 8}, {0, 0}}));
}

TEST(ShapeStrokes, DrawEachKindWithItsLines) {
  const Points two{{0, 0}, {10, 20}};
  EXPECT_EQ(shapeStrokes(DrawingKind::line, two, std::nullopt, std::nullopt, 6), std::vector<Polyline>{two});
  const Points freehand{{1, 1}, {2, 5}, {3, 1}};
  EXPECT_EQ(shapeStrokes(DrawingKind::freehand, freehand, std::nullopt, std::nullopt, 6),
            std::vector<Polyline>{freehand});
  EXPECT_EQ(shapeStrokes(DrawingKind::cross, Points{{10, 0}, {0, 20}}, std::nullopt, std::nullopt, 6),
            (std::vector<Polyline>{{{0, 0}, {10, 20}}, {{10, 0}, {0, 20}}}));
  EXPECT_EQ(shapeStrokes(DrawingKind::text, Points{{1, 2}}, std::nullopt, WorldRect::fromLTRB(1, 2, 5, 4), 6),
            (std::vector<Polyline>{{{1, 2}, {5, 2}, {5, 4}, {1, 4}, {1, 2}}}));
  EXPECT_EQ(shapeStrokes(DrawingKind::rect, two, std::nullopt, std::nullopt, 6),
            std::vector<Polyline>{*shapeOutline(DrawingKind::rect, two, std::nullopt)});
  EXPECT_THROW(shapeStrokes(DrawingKind::text, Points{{1, 2}}, std::nullopt, std::nullopt, 6), base::ArgumentError);
}

TEST(ShapeStrokes, AnArrowIsAShaftToTheBaseOfItsHead) {
  const auto strokes = shapeStrokes(DrawingKind::arrow, Points{{0, 0}, {100, 0}}, std::nullopt, std::nullopt, 12);
  EXPECT_EQ(strokes, (std::vector<Polyline>{{{0, 0}, {88, 0}}, {{100, 0}, {88, 6}, {88, -6}, {100, 0}}}));

  // Shorter than its head: the head is as long as the arrow, still 12 wide, and the shaft has no length.
  const auto head = arrowHead({0, 0}, {5, 0}, 12);
  ASSERT_TRUE(head.has_value());
  EXPECT_EQ(head->baseCenter, WorldPoint(0, 0));
  EXPECT_EQ(head->triangle, (std::array<WorldPoint, 4>{{{5, 0}, {0, 6}, {0, -6}, {5, 0}}}));
  EXPECT_EQ(shapeStrokes(DrawingKind::arrow, Points{{0, 0}, {5, 0}}, std::nullopt, std::nullopt, 12)[0],
            (Polyline{{0, 0}, {0, 0}}));

  // Coinciding points or no size: no head, one stroke of the two points.
  EXPECT_EQ(arrowHead({3, 3}, {3, 3}, 12), std::nullopt);
  EXPECT_EQ(arrowHead({0, 0}, {5, 0}, 0), std::nullopt);
  EXPECT_EQ(shapeStrokes(DrawingKind::arrow, Points{{3, 3}, {3, 3}}, std::nullopt, std::nullopt, 12),
            (std::vector<Polyline>{{{3, 3}, {3, 3}}}));
}

TEST(InsidePolygon, UsesTheEvenOddRule) {
  const Polyline square{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  EXPECT_TRUE(insidePolygon(square, {5, 5}));
  EXPECT_FALSE(insidePolygon(square, {15, 5}));
  EXPECT_FALSE(insidePolygon(square, {5, -1}));
  // A U shape: the notch is outside.
  const Polyline u{{0, 0}, {3, 0}, {3, 7}, {7, 7}, {7, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_TRUE(insidePolygon(u, {1, 5}));
  EXPECT_FALSE(insidePolygon(u, {5, 3}));
  EXPECT_FALSE(insidePolygon(Polyline{}, {0, 0}));
  // Self-crossing: the middle of a pentagram is covered twice, so outside.
  const auto star = *shapeOutline(DrawingKind::star, Points{{0, 0}, {100, 100}}, std::nullopt);
  EXPECT_TRUE(insidePolygon(star, {50, 50}));
  const Polyline pentagram{star[0], star[4], star[8], star[2], star[6], star[0]};
  EXPECT_FALSE(insidePolygon(pentagram, {50, 52}));
}

}  // namespace
}  // namespace tabletop
