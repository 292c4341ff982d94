#include "tabletop_core/spell_area.h"

#include <gtest/gtest.h>

#include <vector>

namespace tabletop {
namespace {

const GridConfiguration areaGrid;  // 14 world units a foot

Drawing area(DrawingKind kind, WorldPoint end, DrawingOptions options = {}) {
  return Drawing("d", kind, {{0, 0}, end}, 0xff000000, 2, std::nullopt, DrawingVisibility::everyone,
                 std::move(options));
}

TEST(SpellArea, LabelsTemplatesByTheirSize) {
  EXPECT_EQ(SpellArea::label(area(DrawingKind::cone, {210, 0}), areaGrid), "15 ft cone");
  EXPECT_EQ(SpellArea::label(area(DrawingKind::sphere, {0, 280}), areaGrid), "20 ft sphere");
  EXPECT_EQ(SpellArea::label(area(DrawingKind::cylinder, {168, 224}), areaGrid), "20 ft cylinder");
  EXPECT_EQ(SpellArea::label(area(DrawingKind::cube, {105, 0}), areaGrid), "7.5 ft cube");
  EXPECT_EQ(SpellArea::label(area(DrawingKind::lineArea, {420, 0}, {.areaWidth = 70}), areaGrid),
            "30 \u00d7 5 ft line");
  EXPECT_EQ(SpellArea::label(area(DrawingKind::rect, {210, 0}), areaGrid), std::nullopt);
  EXPECT_EQ(SpellArea::label(area(DrawingKind::line, {210, 0}), areaGrid), std::nullopt);
  EXPECT_DOUBLE_EQ(SpellArea::size(area(DrawingKind::cone, {168, 224}), areaGrid), 20);
}

TEST(SpellArea, SnapsTheDraggedSizeToWholeGridSteps) {
  // 100 units is 7.14 ft: one 5-ft step, 70 units; free, 7.1 ft, 99.4 units.
  EXPECT_EQ(SpellArea::sized({0, 0}, {100, 0}, areaGrid, false), WorldPoint(70, 0));
  const WorldPoint free = SpellArea::sized({0, 0}, {100, 0}, areaGrid, true);
  EXPECT_NEAR(free.x(), 99.4, 1e-9);
  EXPECT_EQ(free.y(), 0);
  // The direction stays; a short drag still makes one step; free sizes are at least a tenth.
  const WorldPoint slanted = SpellArea::sized({10, 10}, {70, 90}, areaGrid, false);
  EXPECT_NEAR(slanted.x(), 10 + 42, 1e-9);
  EXPECT_NEAR(slanted.y(), 10 + 56, 1e-9);
  EXPECT_EQ(SpellArea::sized({0, 0}, {0, -10}, areaGrid, false), WorldPoint(0, -70));
  EXPECT_NEAR(SpellArea::sized({0, 0}, {0.5, 0}, areaGrid, true).x(), 1.4, 1e-12);
  EXPECT_EQ(SpellArea::sized({3, 4}, {3, 4}, areaGrid, false), WorldPoint(3, 4));
}

TEST(SpellArea, StepsByTheDistancePerCellOrFiveWithoutAGrid) {
  const GridConfiguration tens({.distancePerCell = 10});  // 7 units a foot
  const GridConfiguration gridless = tens.copyWith({.type = GridType::none});
  EXPECT_EQ(SpellArea::sized({0, 0}, {100, 0}, tens, false), WorldPoint(70, 0));       // 14.3 ft: one 10-ft step
  EXPECT_EQ(SpellArea::sized({0, 0}, {100, 0}, gridless, false), WorldPoint(105, 0));  // three 5-ft steps
}

}  // namespace
}  // namespace tabletop
