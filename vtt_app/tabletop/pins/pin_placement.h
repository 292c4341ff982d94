#pragma once
// Which book pin lies under a point of the table. A pin answers inside its diamond, which keeps its size
// on screen, so the reach in world units shrinks as the camera zooms in.
#include <optional>
#include <vector>

#include "tabletop_core/map_pin.h"
#include "tabletop_core/world_point.h"

namespace app {

struct PinPlacement {
  // The diamond reaches this far (screen pixels) from the pin's centre along either axis.
  static constexpr double reach = 14;

  // The pin whose diamond holds the point at this zoom (screen pixels per world unit); of several, the
  // one whose centre is nearest, the first of equals.
  static std::optional<tabletop::MapPin> pinAt(const std::vector<tabletop::MapPin>& pins, tabletop::WorldPoint point,
                                               double zoom);
};

}  // namespace app
