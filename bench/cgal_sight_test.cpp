#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "bench/cgal_sight.h"
#include "tabletop_core/vision/visibility_polygon.h"

namespace {

using bench_support::ComparisonMap;
using tabletop::VisibilityPolygon;
using tabletop::WorldPoint;

std::string corners(const std::vector<double>& points) {
  std::string text;
  for (std::size_t i = 0; i + 1 < points.size(); i += 2)
    text += "(" + std::to_string(points[i]) + ", " + std::to_string(points[i + 1]) + ") ";
  return text;
}

// Every eye of every set of the CGAL comparison (both maps, random eyes and eyes on grid lines, a light's
// radius and a far one): our outline lies within 1e-6 world units of CGAL's exact one (clipped to the same
// square), both ways, and the areas agree.
TEST(VisionAgainstCgal, OutlinesAndAreasAgreeOnEveryEyeOfEverySet) {
  const std::pair<const char*, ComparisonMap& (*)()> maps[] = {{"dungeon", bench_support::comparisonDungeon},
                                                               {"lattice", bench_support::comparisonLattice}};
  const std::pair<const char*, std::vector<WorldPoint> ComparisonMap::*> sets[] = {
      {"random eyes", &ComparisonMap::randomEyes}, {"eyes on grid lines", &ComparisonMap::gridEyes}};
  for (const auto& [mapName, map] : maps) {
    for (const auto& [setName, eyes] : sets) {
      for (const double radius : {bench_support::comparisonLightRadius, bench_support::comparisonFarRadius}) {
        for (const WorldPoint eye : map().*eyes) {
          const std::vector<double> theirs = bench_support::clippedToSquare(map().cgal.outline(eye), eye, radius);
          const VisibilityPolygon sight = VisibilityPolygon::compute(eye, map().index, radius);
          const double area = bench_support::polygonArea(theirs);
          const std::string where = std::string(mapName) + ", " + setName + ", radius " + std::to_string(radius) +
                                    ", eye (" + std::to_string(eye.x()) + ", " + std::to_string(eye.y()) + ")";
          EXPECT_LE(bench_support::hausdorffDistance(sight.points(), theirs), 1e-6)
              << where << "\nours:   " << corners(sight.points()) << "\ntheirs: " << corners(theirs);
          EXPECT_NEAR(bench_support::polygonArea(sight.points()), area, 1e-9 * std::max(area, 1.0)) << where;
        }
      }
    }
  }
}

// A wall on a ray from the eye is seen edge-on: sight passes on both sides of it, and nothing lies behind
// it. CGAL's regularised region still runs a needle out along the ray from the wall's near end; its
// outline drops it, and ours never has one.
TEST(VisionAgainstCgal, AWallOnARayFromTheEyeLeavesNoNeedle) {
  using tabletop::Wall;
  const std::vector<Wall> walls = {
      Wall("north", {0, 0}, {400, 0}),   Wall("east", {400, 0}, {400, 400}), Wall("south", {400, 400}, {0, 400}),
      Wall("west", {0, 400}, {0, 0}),    Wall("edge-on", {200, 250}, {200, 300}),
  };
  bench_support::CgalSight cgal(walls);
  tabletop::WallIndex index(walls, 280);
  const WorldPoint eye(200, 100);
  ASSERT_TRUE(cgal.admit(eye));
  const std::vector<double> theirs = cgal.outline(eye);
  const std::vector<double> room = {0, 0, 400, 0, 400, 400, 0, 400};
  EXPECT_LE(bench_support::hausdorffDistance(theirs, room), 1e-9) << corners(theirs);
  const VisibilityPolygon sight = VisibilityPolygon::compute(eye, index, 1000);
  EXPECT_LE(bench_support::hausdorffDistance(sight.points(), room), 1e-9) << corners(sight.points());
}

// The measure itself: a spike of no area costs nothing in area but its length in Hausdorff distance, and
// the distance is the same both ways round.
TEST(VisionAgainstCgal, HausdorffDistanceCountsASpikeOfNoArea) {
  const std::vector<double> square = {0, 0, 10, 0, 10, 10, 0, 10};
  const std::vector<double> spiked = {0, 0, 10, 0, 10, 5, 14, 5, 10, 5, 10, 10, 0, 10};
  EXPECT_DOUBLE_EQ(bench_support::polygonArea(spiked), bench_support::polygonArea(square));
  EXPECT_DOUBLE_EQ(bench_support::hausdorffDistance(spiked, square), 4);
  EXPECT_DOUBLE_EQ(bench_support::hausdorffDistance(square, spiked), 4);
  const std::vector<double> shifted = {0, 0, 10, 0, 10, 10, 0, 10.5};
  EXPECT_DOUBLE_EQ(bench_support::hausdorffDistance(shifted, square), 0.5);
  EXPECT_DOUBLE_EQ(bench_support::hausdorffDistance(square, square), 0);
}

}  // namespace
