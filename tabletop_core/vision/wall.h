#pragma once
// A wall or door: one straight segment of a scene's map that can stop sight, movement or both. Walls are
// immutable values held in a scene's walls list; everything that asks what can be seen or where a token
// may go reads `sightFrom` and `blocksMovement`.
//
//   Wall door("wall-3", {0, 0}, {70, 0}, {.door = DoorType::door, .doorState = DoorState::locked});
//   Wall opened = door.copyWith({.doorState = DoorState::open});
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/hash.h"
#include "base/shared.h"
#include "tabletop_core/vision/wall_types.h"
#include "tabletop_core/world_point.h"

namespace tabletop {

// How a wall behaves, each with its default.
struct WallTraits {
  WallSight sight = WallSight::normal;
  WallMove move = WallMove::normal;
  WallDirection direction = WallDirection::both;
  DoorType door = DoorType::none;
  DoorState doorState = DoorState::closed;  // kept as given even when `door` is none
};

// The arguments of copyWith: each set field replaces the wall's own; the id is always kept.
struct WallChanges {
  std::optional<WorldPoint> a = std::nullopt;
  std::optional<WorldPoint> b = std::nullopt;
  std::optional<WallSight> sight = std::nullopt;
  std::optional<WallMove> move = std::nullopt;
  std::optional<WallDirection> direction = std::nullopt;
  std::optional<DoorType> door = std::nullopt;
  std::optional<DoorState> doorState = std::nullopt;
};

class Wall {
 public:
  // Throws base::ArgumentError "endpoint" "must be finite" with the point (a first, then b), then "b"
  // "must differ from a".
  Wall(std::string id, WorldPoint a, WorldPoint b, WallTraits traits = {});

  const std::string& id() const { return _id; }
  WorldPoint a() const { return _a; }
  WorldPoint b() const { return _b; }
  WallSight sight() const { return _sight; }
  WallMove move() const { return _move; }
  WallDirection direction() const { return _direction; }
  DoorType door() const { return _door; }
  DoorState doorState() const { return _doorState; }

  // A door of any kind whose state is open.
  bool isOpenDoor() const { return _door != DoorType::none && _doorState == DoorState::open; }
  // How the wall affects the sight of a viewer at `point`. Open doors and walls without sight never
  // block; a one-sided wall blocks only viewers strictly on its blocking side.
  WallSight sightFrom(WorldPoint point) const;
  // A wall that stops movement and is not an open door; closed and locked doors, secret ones too, block.
  bool blocksMovement() const { return _move == WallMove::normal && !isOpenDoor(); }
  WorldPoint midpoint() const;
  // The point of the segment nearest to `point`.
  WorldPoint nearestPoint(WorldPoint point) const;

  // A new wall through the same checks.
  Wall copyWith(const WallChanges& changes) const;

  // "wall-" and one more than the largest n among the ids "wall-<n>", "wall-0" when there is none.
  static std::string nextId(std::span<const Wall> walls);

  // "Wall(wall-1, WorldPoint(0.0, 0.0) → WorldPoint(10.0, 0.0), WallSight.normal)"
  std::string toString() const;

  friend bool operator==(const Wall&, const Wall&) = default;

 private:
  std::string _id;
  WorldPoint _a;
  WorldPoint _b;
  WallSight _sight;
  WallMove _move;
  WallDirection _direction;
  DoorType _door;
  DoorState _doorState;
};

// A scene's walls in shared immutable storage.
using WallList = base::Shared<std::vector<Wall>>;

std::ostream& operator<<(std::ostream& out, const Wall& wall);

}  // namespace tabletop

template <>
struct std::hash<tabletop::Wall> {
  std::size_t operator()(const tabletop::Wall& w) const noexcept {
    return base::hashValues(w.id(), w.a(), w.b(), w.sight(), w.move(), w.direction(), w.door(), w.doorState());
  }
};
