#include "tabletop_core/drawing_resize.h"

#include <gtest/gtest.h>

#include <vector>

#include "tabletop_core/square_grid.h"

namespace tabletop {
namespace {

const SquareGrid resizeGrid(WorldPoint::origin, 70);

Drawing shape(DrawingKind kind, std::vector<WorldPoint> points, double width = 2, DrawingOptions options = {}) {
  return Drawing("d", kind, std::move(points), 0xff000000, width, std::nullopt, DrawingVisibility::everyone,
                 std::move(options));
}

TEST(DrawingResize, TheBoxHoldsEveryPointOrTheNote) {
  EXPECT_EQ(DrawingResize::resizeBox(shape(DrawingKind::freehand, {{0, 0}, {50, 100}, {100, 0}})),
            WorldRect::fromLTRB(0, 0, 100, 100));
  const Drawing note = shape(DrawingKind::text, {{5, 5}}, 5, {.text = "abcde"});
  EXPECT_EQ(DrawingResize::resizeBox(note), note.box());
}

TEST(DrawingResize, MapsThePointsIntoTheNewBox) {
  const Drawing freehand = shape(DrawingKind::freehand, {{0, 0}, {50, 100}, {100, 0}});
  EXPECT_EQ(DrawingResize::resized(freehand, RectCorner::bottomRight, {200, 50}, nullptr, false, 10).points(),
            (std::vector<WorldPoint>{{0, 0}, {100, 50}, {200, 0}}));
  // Snapped to the grid, or held square.
  const Drawing rect = shape(DrawingKind::rect, {{0, 0}, {100, 100}});
  EXPECT_EQ(DrawingResize::resized(rect, RectCorner::bottomRight, {150, 130}, &resizeGrid, false, 10).points(),
            (std::vector<WorldPoint>{{0, 0}, {140, 140}}));
  EXPECT_EQ(DrawingResize::resized(rect, RectCorner::bottomRight, {300, 120}, nullptr, true, 10).points(),
            (std::vector<WorldPoint>{{0, 0}, {300, 300}}));
  const Drawing resized = DrawingResize::resized(rect, RectCorner::topLeft, {50, 20}, nullptr, false, 10);
  EXPECT_EQ(resized.points(), (std::vector<WorldPoint>{{50, 20}, {100, 100}}));
  EXPECT_EQ(resized.id(), rect.id());
}

TEST(DrawingResize, AStraightLineOnlyStretchesAlongItself) {
  const Drawing line = shape(DrawingKind::line, {{0, 0}, {100, 0}});
  EXPECT_EQ(DrawingResize::resized(line, RectCorner::bottomRight, {150, 40}, nullptr, true, 10).points(),
            (std::vector<WorldPoint>{{0, 0}, {150, 0}}));
  EXPECT_EQ(DrawingResize::resized(line, RectCorner::topLeft, {-50, 30}, nullptr, false, 10).points(),
            (std::vector<WorldPoint>{{-50, 0}, {100, 0}}));
  const Drawing upright = shape(DrawingKind::arrow, {{5, 0}, {5, 100}});
  EXPECT_EQ(DrawingResize::resized(upright, RectCorner::bottomLeft, {-70, 200}, nullptr, false, 10).points(),
            (std::vector<WorldPoint>{{5, 0}, {5, 200}}));
}

TEST(DrawingResize, ANoteScalesItsTextWithTheBoxAndNeverSnaps) {
  // 5 characters at width 5: a box 90 × 37.5 from (0, 0).
  const Drawing note = shape(DrawingKind::text, {{0, 0}}, 5, {.text = "abcde"});
  const Drawing bigger = DrawingResize::resized(note, RectCorner::topLeft, {-45, 0}, &resizeGrid, false, 10);
  EXPECT_EQ(bigger.points(), (std::vector<WorldPoint>{{-45, -18.75}}));
  EXPECT_DOUBLE_EQ(bigger.width(), 7.5);
  EXPECT_DOUBLE_EQ(bigger.box().width(), 135);
  EXPECT_EQ(bigger.text(), "abcde");
  // Dragged onto its fixed corner with no minimum: it keeps its text size rather than vanishing.
  EXPECT_EQ(DrawingResize::resized(note, RectCorner::bottomRight, {0, 0}, nullptr, false, 0).width(), 5);
}

}  // namespace
}  // namespace tabletop
