#pragma once
// Token moves against the walls that stop movement (`Wall::blocksMovement`: movement on, not an open
// door). A leg is the straight move from a start to a target, both token centres; t runs from 0 at the
// start to 1 at the target. Whether walls apply at all (tokens on the map and overhead layers ignore
// them) is the caller's choice.
//
//   WorldPoint at = Movement::step(token.position(), pointer, index);    // follow the pointer during a drag
//   WorldPoint rest = Movement::landing(from, drop, fallbacks, index);   // where the token ends up
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "tabletop_core/vision/wall_index.h"
#include "tabletop_core/world_point.h"

namespace tabletop {

struct Movement {
  // The smallest t at which the leg meets a blocking wall; none when it meets none or start == target.
  // A leg touching a wall only at its start is free; one ending on a wall, or running along one, is not.
  static std::optional<double> firstHit(WorldPoint start, WorldPoint target, WallIndex& index);
  static bool legBlocked(WorldPoint start, WorldPoint target, WallIndex& index);
  // How far a token gets toward the target: the target itself, or one world unit short of the first wall;
  // the start when that is no progress.
  static WorldPoint step(WorldPoint start, WorldPoint target, WallIndex& index);
  // Where a dropped token comes to rest: the target when the leg is free, else the first fallback whose
  // leg is free, else the start.
  static WorldPoint landing(WorldPoint start, WorldPoint target, std::span<const WorldPoint> fallbacks,
                            WallIndex& index);
  // A recorded drag path thinned to at most `maxPoints` points (2 at the least) without cutting through
  // walls; it always ends at the path's last point.
  static std::vector<WorldPoint> simplify(std::span<const WorldPoint> path, WallIndex& index, std::size_t maxPoints,
                                          double tolerance);
};

}  // namespace tabletop
