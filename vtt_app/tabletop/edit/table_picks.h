#pragma once
// What the wall and light layers answer about the things shown on the table, for the game's click
// handlers: the door and the light under a world point, each hit within the layer's screen-size radius at
// the given zoom, and whether lights are shown at all.
#include <optional>

#include "tabletop_core/vision/placed_light.h"
#include "tabletop_core/vision/wall.h"
#include "tabletop_core/world_point.h"

namespace app {

class TablePicks {
 public:
  virtual ~TablePicks() = default;
  // The shown door under the point, or none.
  virtual std::optional<tabletop::Wall> doorAt(tabletop::WorldPoint point, double zoom) const = 0;
  // The shown light under the point, or none.
  virtual std::optional<tabletop::PlacedLight> lightAt(tabletop::WorldPoint point, double zoom) const = 0;
  virtual bool lightsShown() const = 0;
};

}  // namespace app
