#pragma once
// What an eye sees through the walls. `VisibilityPolygon::compute` sweeps the walls near the eye in angle
// order and keeps, in every direction, the nearest wall that stops sight: a normal wall, or the second
// limited wall met (sight passes one layer of brush, not two). Open doors, walls without sight and
// one-sided walls seen from their open side take no part. The polygon is cut to a square round the eye
// whose half-size is at most the radius; `contains` and `withinRadius` apply the circle itself.
// `canSee` answers the same question for one line of sight.
//
//   WallIndex& index = *SceneWalls::indexFor(scene);
//   VisibilityPolygon sight = VisibilityPolygon::compute(eye, index, 840);
//   if (sight.contains(target)) ...
//   if (canSee(eye, target, index)) ...
//
// Both write the index's query stamps: use them on the index's one thread.
#include <cstddef>
#include <vector>

#include "base/shared.h"
#include "tabletop_core/vision/wall_index.h"
#include "tabletop_core/world_point.h"

namespace tabletop {

class VisibilityPolygon {
 public:
  // Sweep events (two per wall kept plus the square's sides, one per crossing point) are numbered in
  // 16 bits; a square that holds more fails.
  static constexpr std::size_t maxEvents = 65535;

  // Throws base::ArgumentError "radius" "must be finite and > 0", and base::StateError
  // "<count> wall endpoints in view; at most 65,535" when a square swept holds too many events. An eye
  // whose square lies inside the walls' triangulation walks it (`expandSight`), at a cost that follows
  // what it sees and on maps of any density; other eyes are swept, leaving out first, on maps too small
  // for any square to fail and when the radius reaches past the first square, the walls that nearer
  // walls hide (`SightCuller`).
  static VisibilityPolygon compute(WorldPoint origin, WallIndex& index, double radius);
  // The sweep over every wall without the walk and without its shortcuts (hidden walls culled, squares skipped
  // unswept, events reused for a larger square, shared wall ends, walls taken whole without clipping, the
  // slot sort, far corners held back until a run on one wall ends), for tests that check they change no
  // result: the same polygon, though corners that only hidden wall ends make may differ.
  static VisibilityPolygon computePlain(WorldPoint origin, WallIndex& index, double radius);

  WorldPoint origin() const { return _origin; }
  double radius() const { return _radius; }
  // The corners as x, y pairs in world coordinates, by increasing angle round the eye from the one
  // nearest −π; the last corner joins the first.
  const std::vector<double>& points() const { return *_points; }
  std::size_t cornerCount() const { return _points->size() / 2; }

  // False beyond the radius; otherwise the even-odd rule over the polygon.
  bool contains(WorldPoint point) const;
  // The corners with the sight circle's round edge: every edge that leaves the circle is divided into
  // pieces of at most radius / 32 and every point beyond the radius is pulled onto the circle.
  std::vector<double> withinRadius() const;

  // Shares the corner storage: the very result of one `compute`.
  bool isSameAs(const VisibilityPolygon& other) const {
    return _origin == other._origin && _radius == other._radius && _points.isSameAs(other._points);
  }
  // The identity of the corner storage, for caches keyed by "this very polygon".
  const void* identity() const { return _points.identity(); }

  friend bool operator==(const VisibilityPolygon&, const VisibilityPolygon&) = default;

 private:
  static VisibilityPolygon sweepWith(WorldPoint origin, WallIndex& index, double radius, bool plain);

  VisibilityPolygon(WorldPoint origin, double radius, std::vector<double> points)
      : _origin(origin), _radius(radius), _points(std::move(points)) {}

  WorldPoint _origin;
  double _radius;
  base::Shared<std::vector<double>> _points;
};

// Whether nothing stops sight on the straight line from the eye to the target: no normal wall and at
// most one limited wall crosses it strictly between the two. A target at the eye is always seen.
bool canSee(WorldPoint eye, WorldPoint target, WallIndex& index);

}  // namespace tabletop
