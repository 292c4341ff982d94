#pragma once
// Fitting a grid to a map picture from a box the GM drags over a known number of its cells.
#include <cstdint>
#include <optional>

#include "tabletop_core/grid_configuration.h"
#include "tabletop_core/world_rect.h"

namespace tabletop {

class GridAlignment {
 public:
  GridAlignment() = delete;

  // The configuration with its cell size and origin taken from `box`, which covers columns × rows cells
  // (a gridless configuration becomes square; the other settings stay). None when the cells would be
  // smaller than 4 world units or their width and height differ by more than a quarter of the larger.
  // Throws base::ArgumentError when columns or rows is below 1.
  static std::optional<GridConfiguration> fit(const GridConfiguration& configuration, const WorldRect& box,
                                              std::int64_t columns, std::int64_t rows);
  // The same grid with its origin moved into [0, cellSize) on both axes.
  static WorldPoint normaliseOrigin(WorldPoint origin, double cellSize);
};

}  // namespace tabletop
