#include "tabletop_core/shape_size.h"

#include <gtest/gtest.h>

#include <vector>

namespace tabletop {
namespace {

const GridConfiguration shapeGrid;  // 70 units a cell, 5 ft a cell: 14 units a foot

Drawing shape(DrawingKind kind, std::vector<WorldPoint> points, double width = 2, DrawingOptions options = {}) {
  return Drawing("d", kind, std::move(points), 0xff000000, width, std::nullopt, DrawingVisibility::everyone,
                 std::move(options));
}

TEST(ShapeSize, LabelsLinesRectanglesAndEllipses) {
  EXPECT_EQ(ShapeSize::label(shape(DrawingKind::line, {{0, 0}, {210, 280}}), shapeGrid), "25 ft");
  EXPECT_EQ(ShapeSize::label(shape(DrawingKind::arrow, {{0, 0}, {0, 105}}), shapeGrid), "7.5 ft");
  EXPECT_EQ(ShapeSize::label(shape(DrawingKind::rect, {{0, 0}, {140, 70}}), shapeGrid), "10 × 5 ft");
  EXPECT_EQ(ShapeSize::label(shape(DrawingKind::ellipse, {{0, 0}, {140, 140.1}}), shapeGrid), "5 ft radius");
  EXPECT_EQ(ShapeSize::label(shape(DrawingKind::ellipse, {{0, 0}, {140, 140.5}}), shapeGrid), "10 × 10 ft");
  EXPECT_EQ(ShapeSize::label(shape(DrawingKind::ellipse, {{0, 0}, {140, 70}}), shapeGrid), "10 × 5 ft");
  for (DrawingKind kind : {DrawingKind::freehand, DrawingKind::triangle, DrawingKind::cone, DrawingKind::cross}) {
    EXPECT_EQ(ShapeSize::label(shape(kind, {{0, 0}, {140, 70}}), shapeGrid), std::nullopt) << toString(kind);
  }
  // In the grid's own unit.
  const GridConfiguration metres({.cellSize = 50, .distancePerCell = 1.5, .unit = "m"});
  EXPECT_EQ(ShapeSize::label(shape(DrawingKind::rect, {{0, 0}, {100, 50}}), metres), "3 × 1.5 m");
}

TEST(ShapeSize, FormatsPairsAndTellsCircles) {
  EXPECT_EQ(ShapeSize::formatPair(shapeGrid, 10, 15), "10 \u00d7 15 ft");
  EXPECT_EQ(ShapeSize::formatPair(shapeGrid, 7.25, 0.04), "7.3 \u00d7 0 ft");
  EXPECT_TRUE(ShapeSize::isCircle(shape(DrawingKind::ellipse, {{0, 0}, {140, 140.1}}), shapeGrid));
  EXPECT_FALSE(ShapeSize::isCircle(shape(DrawingKind::ellipse, {{0, 0}, {140, 140.15}}), shapeGrid));
  EXPECT_FALSE(ShapeSize::isCircle(shape(DrawingKind::rect, {{0, 0}, {140, 140}}), shapeGrid));
}

TEST(ShapeSize, PutsALineLabelBeyondItsEnd) {
  const WorldRect visible = WorldRect::fromLTRB(-1000, -1000, 1000, 1000);
  EXPECT_EQ(ShapeSize::labelRect(shape(DrawingKind::line, {{0, 0}, {100, 0}}, 4), visible, 5, 10, 40),
            WorldRect::fromLTRB(107, -5, 147, 5));
  EXPECT_EQ(ShapeSize::labelRect(shape(DrawingKind::arrow, {{0, 0}, {0, 100}}, 4), visible, 5, 10, 40),
            WorldRect::fromLTRB(-20, 107, 20, 117));
  // Coinciding points: beyond the end towards +x.
  EXPECT_EQ(ShapeSize::labelRect(shape(DrawingKind::line, {{0, 0}, {0, 0}}, 4), visible, 5, 10, 40),
            WorldRect::fromLTRB(7, -5, 47, 5));
}

TEST(ShapeSize, PutsAShapeLabelBelowItsBoxOrAboveWhenBelowIsOffScreen) {
  const Drawing rect = shape(DrawingKind::rect, {{0, 0}, {100, 50}});
  EXPECT_EQ(ShapeSize::labelRect(rect, WorldRect::fromLTRB(-1000, -1000, 1000, 1000), 5, 10, 40),
            WorldRect::fromLTRB(30, 56, 70, 66));
  EXPECT_EQ(ShapeSize::labelRect(rect, WorldRect::fromLTRB(-1000, -1000, 1000, 60), 5, 10, 40),
            WorldRect::fromLTRB(30, -16, 70, -6));
  // No room above either: it stays below.
  EXPECT_EQ(ShapeSize::labelRect(rect, WorldRect::fromLTRB(-1000, -10, 1000, 60), 5, 10, 40),
            WorldRect::fromLTRB(30, 56, 70, 66));
}

}  // namespace
}  // namespace tabletop
