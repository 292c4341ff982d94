#include "tabletop_core/vision/wall.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "base/errors.h"
#include "base/id_list.h"

namespace tabletop {

namespace {

WorldPoint requireFiniteEnd(WorldPoint point) {
  if (!std::isfinite(point.x()) || !std::isfinite(point.y())) {
    throw base::ArgumentError("endpoint", "must be finite", point.toString());
  }
  return point;
}

}  // namespace

Wall::Wall(std::string id, WorldPoint a, WorldPoint b, WallTraits traits)
    : _id(std::move(id)),
      _a(requireFiniteEnd(a)),
      _b(requireFiniteEnd(b)),
      _sight(traits.sight),
      _move(traits.move),
      _direction(traits.direction),
      _door(traits.door),
      _doorState(traits.doorState) {
  if (_a == _b) throw base::ArgumentError("b", "must differ from a");
}

WallSight Wall::sightFrom(WorldPoint point) const {
  if (_sight == WallSight::none || isOpenDoor()) return WallSight::none;
  if (_direction == WallDirection::both) return _sight;
  // With y growing downward, a negative cross product is the left-hand side looking from a toward b.
  const double cross = (_b.x() - _a.x()) * (point.y() - _a.y()) - (_b.y() - _a.y()) * (point.x() - _a.x());
  const bool blocked = _direction == WallDirection::left ? cross < 0 : cross > 0;
  return blocked ? _sight : WallSight::none;
}

WorldPoint Wall::midpoint() const { return {(_a.x() + _b.x()) / 2, (_a.y() + _b.y()) / 2}; }

WorldPoint Wall::nearestPoint(WorldPoint point) const {
  const WorldOffset d = _b - _a;
  const WorldOffset toPoint = point - _a;
  const double lengthSquared = d.dx() * d.dx() + d.dy() * d.dy();
  if (lengthSquared == 0) return _a;  // ends too close for their distance to be a double
  const double t = (toPoint.dx() * d.dx() + toPoint.dy() * d.dy()) / lengthSquared;
  return _a + d * std::clamp(t, 0.0, 1.0);
}

Wall Wall::copyWith(const WallChanges& changes) const {
  return Wall(_id, changes.a.value_or(_a), changes.b.value_or(_b),
              {
                  .sight = changes.sight.value_or(_sight),
                  .move = changes.move.value_or(_move),
                  .direction = changes.direction.value_or(_direction),
                  .door = changes.door.value_or(_door),
                  .doorState = changes.doorState.value_or(_doorState),
              });
}

std::string Wall::nextId(std::span<const Wall> walls) { return base::nextNumberedId("wall-", walls); }

std::string Wall::toString() const {
  return "Wall(" + _id + ", " + _a.toString() + " → " + _b.toString() + ", " + tabletop::toString(_sight) + ")";
}

std::ostream& operator<<(std::ostream& out, const Wall& wall) { return out << wall.toString(); }

}  // namespace tabletop
