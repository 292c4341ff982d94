/*
 * Finds the pin under a world point in one pass over the list, keeping the nearest hit so far.
 */
#include "vtt_app/tabletop/pins/pin_placement.h"

#include <cmath>

namespace app {

std::optional<tabletop::MapPin> PinPlacement::pinAt(const std::vector<tabletop::MapPin>& pins,
                                                    tabletop::WorldPoint point, double zoom) {
  std::optional<tabletop::MapPin> nearest;
  double best = 0;
  for (const tabletop::MapPin& pin : pins) {
    const double dx = std::abs(point.x() - pin.position().x());
    const double dy = std::abs(point.y() - pin.position().y());
    // The edge counts as a hit: at zoom 2 the limit is 7 world units, so offsets of 3.5 and 3.5
    // still pass.
    if (dx + dy > reach / zoom) continue;
    const double distance = std::hypot(dx, dy);
    if (!nearest || distance < best) {
      nearest = pin;
      best = distance;
    }
  }
  return nearest;
}

}  // namespace app
