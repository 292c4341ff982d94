#pragma once
// The edits of a scene's placed lights: LightAdd, LightUpdate and LightRemove, each applied with
// `applyTo(lights)` and returning the very same list when it changes nothing.
//
//   LightList lights = LightAdd({PlacedLight("light-1", {350, 210}, 20, 20)}).applyTo(before);
//   LightList off = LightUpdate({light.copyWith({.enabled = false})}).applyTo(lights);
#include "tabletop_core/vision/list_edit.h"
#include "tabletop_core/vision/placed_light.h"

namespace tabletop {

template <>
struct ListEditNames<PlacedLight> {
  static constexpr const char* add = "LightAdd";
  static constexpr const char* update = "LightUpdate";
  static constexpr const char* remove = "LightRemove";
};

using LightEdit = ListEdit<PlacedLight>;
using LightAdd = ListAdd<PlacedLight>;
using LightUpdate = ListUpdate<PlacedLight>;
using LightRemove = ListRemove<PlacedLight>;

}  // namespace tabletop
