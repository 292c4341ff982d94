#pragma once
// CGAL's exact triangular-expansion visibility (exact kernel, regularised: no antennas) over a walls
// list, the measuring stick the vision comparison holds `VisibilityPolygon` against, with the comparison's
// sets of eyes and the measures of how far two outlines lie apart. CGAL's headers stay in cgal_sight.cpp:
// this header is free of them, and the library it builds reaches only the benchmarks and the comparison's
// test, never the app or the libraries.
//
//   ComparisonMap& map = comparisonLattice();
//   std::vector<double> theirs = clippedToSquare(map.cgal.outline(eye), eye, comparisonLightRadius);
//   double apart = hausdorffDistance(VisibilityPolygon::compute(eye, map.index, radius).points(), theirs);
#include <memory>
#include <vector>

#include "tabletop_core/vision/wall.h"
#include "tabletop_core/vision/wall_index.h"
#include "tabletop_core/world_point.h"

namespace bench_support {

class CgalSight {
 public:
  // Half-size of CGAL's outer box, beyond every square of every eye of the comparison's maps.
  static constexpr double frame = 30000;

  // Walls without sight (open doors) take no part; every wall of the comparison's maps stops sight for
  // every eye or for none.
  explicit CgalSight(const std::vector<tabletop::Wall>& walls);
  ~CgalSight();
  CgalSight(const CgalSight&) = delete;
  CgalSight& operator=(const CgalSight&) = delete;

  // 200 eyes anywhere in [0, size)², each in a face's interior and at least 1 from every wall.
  std::vector<tabletop::WorldPoint> randomEyes(double size, unsigned seed);
  // 200 eyes exactly on lines of the grid of the given pitch from (0, 0) over [0, size)², where collinear
  // wall ends line up with the eye: half on one line (x or y a whole number of pitches), a quarter where two
  // lines cross and a quarter on a line at the middle of a cell's side; each in a face's interior and at
  // least 1 from every wall.
  std::vector<tabletop::WorldPoint> gridLineEyes(double size, double pitch, unsigned seed);

  // Takes an eye for `compute`, as the sets above do: false, taking nothing, for one within 1 of a wall or
  // outside every bounded face (CGAL's face query needs an interior).
  bool admit(tabletop::WorldPoint eye);

  // Computes what an eye taken above sees into this object's result, and returns nothing:
  // the part the benchmark times.
  void compute(tabletop::WorldPoint eye);
  // The last result's outline as x, y pairs in world coordinates, counter-clockwise, without needles.
  std::vector<double> lastOutline() const;
  // `compute` and `lastOutline`.
  std::vector<double> outline(tabletop::WorldPoint eye) {
    compute(eye);
    return lastOutline();
  }

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
  std::vector<tabletop::Wall> _walls;
};

// One map of the comparison in both forms (the sweep's index and CGAL's arrangement with its triangulation
// built, both once per walls list, as the table caches its wall index) with its two sets of eyes.
struct ComparisonMap {
  std::vector<tabletop::Wall> walls;
  tabletop::WallIndex index;
  CgalSight cgal;
  std::vector<tabletop::WorldPoint> randomEyes;
  std::vector<tabletop::WorldPoint> gridEyes;

  ComparisonMap(std::vector<tabletop::Wall> given, double size, double pitch, unsigned seed);
};

// The comparison's radii: a torch (4 cells bright, 4 dim) and one past every corner of either map.
constexpr double comparisonCell = 70;
constexpr double comparisonLightRadius = 8 * comparisonCell;
constexpr double comparisonFarRadius = 12000;

// The benchmark dungeon on its 70-unit grid, and the random lattice of rooms on its 256-unit one; each
// built on first use.
ComparisonMap& comparisonDungeon();
ComparisonMap& comparisonLattice();

// The polygon (x, y pairs in world coordinates) cut to the square of half-size h round `centre`
// (Sutherland–Hodgman, one side at a time), which is exact for a polygon star-shaped from the centre.
std::vector<double> clippedToSquare(const std::vector<double>& polygon, tabletop::WorldPoint centre, double h);
double polygonArea(const std::vector<double>& polygon);
// The Hausdorff distance between two polygons' outlines (x, y pairs): the larger of the two directed
// distances, each the farthest any corner of one lies from the other's boundary.
double hausdorffDistance(const std::vector<double>& first, const std::vector<double>& second);

}  // namespace bench_support
