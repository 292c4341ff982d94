#pragma once
// The geometry behind the wall tool's gestures: finding the wall or wall end under the pointer, snapping
// a new end, 45° steps and square rooms, splitting, dragging a shared end, moving a selection while
// stretching the walls joined to it, welding ends that almost touch, and clipping a segment to a
// rectangle. Nothing here changes a walls list: callers turn the walls returned into wall edits.
//
// Two wall ends are joined when they are at exactly the same point; welding (`joinCloseEnds`) makes
// nearly touching ends exactly equal. Rebuilt walls keep their id, sight, movement, direction and door.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tabletop_core/grid_geometry.h"
#include "tabletop_core/vision/wall.h"
#include "tabletop_core/world_point.h"
#include "tabletop_core/world_rect.h"

namespace tabletop {

struct WallEditing {
  // The walls with an end exactly at the point, in list order.
  static std::vector<Wall> joinedAt(std::span<const Wall> walls, WorldPoint point);
  // The wall end nearest to the point within the distance (inclusive); ends are tried wall by wall, `a`
  // before `b`, and of equally near ends the one tried last wins.
  static std::optional<WorldPoint> nearestEndpoint(std::span<const Wall> walls, WorldPoint point, double maxDistance);
  // The wall nearest to the point within the distance (inclusive); of equally near walls the later wins.
  static std::optional<Wall> wallAt(std::span<const Wall> walls, WorldPoint point, double maxDistance);
  // Where a wall end placed at the point goes: onto a wall end within the distance when joining, else the
  // nearest grid corner when there is a grid, else the point itself.
  static WorldPoint snap(WorldPoint point, const GridGeometry* grid, bool join, std::span<const Wall> walls,
                         double maxDistance);
  // The end moved onto the nearest horizontal, vertical or diagonal line through the start.
  static WorldPoint constrain45(WorldPoint start, WorldPoint end);
  // The end moved so that start and end span a square.
  static WorldPoint constrainSquare(WorldPoint start, WorldPoint end);
  // Top-left, top-right, bottom-right, bottom-left.
  static std::array<WorldPoint, 4> roomCorners(const WorldRect& rect);
  // The walls with both ends inside the rectangle, edges included, in list order.
  static std::vector<Wall> inRect(std::span<const Wall> walls, const WorldRect& rect);
  // The parameter range (t0, t1) of the segment from a to b inside the rectangle, none when no part is.
  static std::optional<std::pair<double, double>> clip(WorldPoint a, WorldPoint b, const WorldRect& rect);
  // The wall cut at the point: itself ending there, and a new wall with the new id from the point on.
  // None when the point is one of the wall's ends.
  static std::optional<std::pair<Wall, Wall>> insertPoint(const Wall& wall, WorldPoint point, const std::string& newId);
  // The walls joined at `from` with those ends moved to `to`; none when a wall would collapse.
  static std::optional<std::vector<Wall>> moveEndpoint(std::span<const Wall> walls, WorldPoint from, WorldPoint to);
  static std::vector<Wall> translate(std::span<const Wall> walls, WorldOffset offset);
  // The selected walls moved, followed by the unselected walls whose ends joined the selection,
  // stretched to follow it (unless `detach`); none when a stretched wall would collapse.
  static std::optional<std::vector<Wall>> translateStretching(std::span<const Wall> walls,
                                                              const std::unordered_set<std::string>& selectedIds,
                                                              WorldOffset offset, bool detach = false);
  // Wall ends closer than 2 world units, in chains, welded at their centroid: the changed walls in list
  // order and the number of wall ends moved. A group holding both ends of one wall is left alone.
  static std::pair<std::vector<Wall>, int> joinCloseEnds(std::span<const Wall> walls);
};

}  // namespace tabletop
