/*
 * Checks the lit outline by area against a slow reference built from Qt's own path intersection.
 * Each case computes a sight polygon from walls, a light and a radius, cuts it both ways and
 * compares the filled areas, then the areas of the differences, so an outline of the right size in
 * the wrong place fails too. A separate test covers the empty result.
 */
#include "vtt_app/tabletop/vision/light_outline.h"

#include <gtest/gtest.h>

#include <QPolygonF>
#include <QRectF>
#include <cmath>
#include <string>
#include <vector>

#include "tabletop_core/vision/wall.h"
#include "tabletop_core/vision/wall_index.h"

namespace app {
namespace {

using tabletop::Wall;
using tabletop::WorldPoint;

// The area Qt fills for the path, its curves flattened.
double filledArea(const QPainterPath& path) {
  // The shoelace sum has no wrap-around pair, so it counts on a polygon ending on its first point.
  // A square of side 10 sums to 200 and gives 100; the absolute value makes the winding direction
  // irrelevant.
  double area = 0;
  for (const QPolygonF& polygon : path.toFillPolygons()) {
    double twice = 0;
    for (qsizetype i = 0; i + 1 < polygon.size(); ++i) {
      twice += polygon[i].x() * polygon[i + 1].y() - polygon[i + 1].x() * polygon[i].y();
    }
    area += std::abs(twice) / 2;
  }
  return area;
}

// The general path intersection the cut replaces.
QPainterPath pathIntersection(const tabletop::VisibilityPolygon& polygon, double from, double sweep) {
  QPainterPath sight;
  const std::vector<double>& xy = polygon.points();
  sight.moveTo(xy[0], xy[1]);
  for (std::size_t i = 2; i + 1 < xy.size(); i += 2) sight.lineTo(xy[i], xy[i + 1]);
  sight.closeSubpath();
  const WorldPoint c = polygon.origin();
  const double r = polygon.radius();
  QPainterPath reach;
  if (sweep >= 360) {
    reach.addEllipse(QPointF(c.x(), c.y()), r, r);
  } else {
    // Starting at the centre makes the arc a pie slice. Both angles are negated because Qt counts
    // them against the +x towards +y direction used here.
    reach.moveTo(c.x(), c.y());
    reach.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), -from, -sweep);
    reach.closeSubpath();
  }
  return sight.intersected(reach);
}

// Angles are in degrees; the defaults ask for the full circle, which skips the cone cut.
struct OutlineCase {
  std::string name;
  std::vector<Wall> walls;
  WorldPoint light;
  double radius;
  double from = 0;
  double sweep = 360;
};

class LightOutlineCases : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(LightOutlineCases, CoversTheSameAreaAsThePathIntersection) {
  const OutlineCase& c = GetParam();
  tabletop::WallIndex index(c.walls, 70);
  const auto polygon = tabletop::VisibilityPolygon::compute(c.light, index, c.radius);
  const QPainterPath cut = lightOutline(polygon, c.from, c.sweep);
  const QPainterPath old = pathIntersection(polygon, c.from, c.sweep);
  // Must be above 0: the tolerances scale with it, and two empty paths would otherwise agree.
  const double expected = filledArea(old);
  ASSERT_GT(expected, 0);
  EXPECT_NEAR(filledArea(cut), expected, expected * 2e-3);
  // Same place too: the two differ only where each flattens the circle.
  EXPECT_NEAR(filledArea(cut.subtracted(old)) + filledArea(old.subtracted(cut)), 0, expected * 4e-3);
  // The cut never reaches past the circle.
  const QRectF bounds = cut.boundingRect();
  EXPECT_GE(bounds.left(), c.light.x() - c.radius - 1e-6);
  EXPECT_LE(bounds.right(), c.light.x() + c.radius + 1e-6);
}

// A closed room 300 wide round (500, 500), its door gap on the right.
std::vector<Wall> room() {
  // The walls stand 150 from the middle and the corners about 212, so a radius of 120 there meets
  // no wall. The door spans y 470 to 530.
  return {Wall("top", {350, 350}, {650, 350}), Wall("left", {350, 350}, {350, 650}),
          Wall("bottom", {350, 650}, {650, 650}), Wall("right-a", {650, 350}, {650, 470}),
          Wall("right-b", {650, 530}, {650, 650})};
}

// The cone across the back runs from 150 to 210 degrees, over the jump of atan2 at 180.
INSTANTIATE_TEST_SUITE_P(
    Shapes, LightOutlineCases,
    ::testing::Values(
        OutlineCase{"open_ground", {}, {500, 500}, 280},
        OutlineCase{"room_inside_the_circle", room(), {500, 500}, 400},
        OutlineCase{"circle_inside_the_room", room(), {500, 500}, 120},
        OutlineCase{"room_cut_by_the_circle_and_door", room(), {520, 480}, 190},
        OutlineCase{"pillars", {Wall("p1", {560, 480}, {580, 520}), Wall("p2", {420, 430}, {440, 400}),
                                Wall("p3", {470, 580}, {540, 585})},
                    {500, 500}, 200},
        OutlineCase{"narrow_cone", {}, {500, 500}, 250, -15, 30},
        OutlineCase{"cone_across_the_back", room(), {520, 500}, 250, 150, 60},
        OutlineCase{"wide_cone_through_the_door", room(), {500, 500}, 300, -135, 270},
        OutlineCase{"cone_past_a_pillar", {Wall("p1", {560, 480}, {580, 520})}, {500, 500}, 200, -40, 80}),
    [](const ::testing::TestParamInfo<OutlineCase>& info) { return info.param.name; });

TEST(LightOutline, NothingForNoCornersOrNoSweep) {
  const std::vector<Wall> none;
  tabletop::WallIndex index(none, 70);
  const auto polygon = tabletop::VisibilityPolygon::compute({0, 0}, index, 100);
  // The second call shares the polygon, so the emptiness here comes from the sweep alone.
  EXPECT_TRUE(lightOutline(polygon, 0, 0).isEmpty());
  EXPECT_FALSE(lightOutline(polygon, 0, 360).isEmpty());
}

}  // namespace
}  // namespace app
