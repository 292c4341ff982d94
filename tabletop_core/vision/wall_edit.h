#pragma once
// The edits of a scene's walls list: WallAdd, WallUpdate and WallRemove, each applied with
// `applyTo(walls)` and returning the very same list when it changes nothing.
//
//   WallList walls = WallAdd({Wall(Wall::nextId(*before), a, b)}).applyTo(before);
//   WallList opened = WallUpdate({door.copyWith({.doorState = DoorState::open})}).applyTo(walls);
#include "tabletop_core/vision/list_edit.h"
#include "tabletop_core/vision/wall.h"

namespace tabletop {

template <>
struct ListEditNames<Wall> {
  static constexpr const char* add = "WallAdd";
  static constexpr const char* update = "WallUpdate";
  static constexpr const char* remove = "WallRemove";
};

using WallEdit = ListEdit<Wall>;
using WallAdd = ListAdd<Wall>;
using WallUpdate = ListUpdate<Wall>;
using WallRemove = ListRemove<Wall>;

}  // namespace tabletop
