#pragma once
// What the wall and light layers answer about the things shown on the table, for the game's click
// handlers: the door and the light under a world point, each hit within the layer's screen-size radius at
// the given zoom, and whether lights are shown at all.
#include <optional>
#include <span>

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

// The item whose point (`pointOf`) is nearest to `point` within `reach` (inclusive); the first of equally
// near ones; none when none is that near.
template <class T, class PointOf>
std::optional<T> nearestWithin(std::span<const T> items, tabletop::WorldPoint point, double reach, PointOf pointOf) {
  const T* nearest = nullptr;
  double nearestDistance = 0;
  for (const T& item : items) {
    const double distance = pointOf(item).distanceTo(point);
    if (distance <= reach && (nearest == nullptr || distance < nearestDistance)) {
      nearest = &item;
      nearestDistance = distance;
    }
  }
  if (nearest == nullptr) return std::nullopt;
  return *nearest;
}

}  // namespace app
