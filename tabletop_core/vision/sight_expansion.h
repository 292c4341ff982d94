#pragma once
// What an eye sees, found by walking the walls' triangulation outward from the eye's triangle: a window
// of directions passes an edge no wall covers into the next triangle, narrows to the edges it meets there
// and stops at the first wall that stops sight (a normal wall, or the second limited wall met). The cost
// follows what is visible, not how many walls the square holds, which is what keeps far eyes cheap.
//
// The outline is then cut to the square round the eye, and the corners run by increasing angle from the
// one nearest −π, as the sweep gives them.
#include <cmath>
#include <vector>

#include "tabletop_core/vision/wall.h"
#include "tabletop_core/vision/wall_triangulation.h"
#include "tabletop_core/world_point.h"

namespace tabletop {

// Whether two corner coordinates are one for the polygon: within (|first| + 1) × 1e-9. The sweep and the
// walk both drop a corner that repeats the one before by this rule.
inline bool sameCornerCoordinate(double first, double second) {
  return std::abs(first - second) <= (std::abs(first) + 1) * 1e-9;
}

// Fills `corners` (x, y pairs in world coordinates; cleared first) with the polygon the eye sees within
// the square of half-size h. `walls` is the list the triangulation was built from. False, with `corners`
// unspecified, when the square is not well inside the triangulation's frame or the eye's place in it is
// too degenerate to start from: the caller then sweeps.
bool expandSight(WorldPoint eye, const WallTriangulation& mesh, const std::vector<Wall>& walls, double h,
                 std::vector<double>& corners);

}  // namespace tabletop
