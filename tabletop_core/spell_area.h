#pragma once
// The size of a spell-area template in the grid's distance unit, its label, and the snapping of that size
// to whole grid steps while the template is dragged out.
#include <optional>
#include <string>

#include "tabletop_core/drawing.h"
#include "tabletop_core/grid_configuration.h"

namespace tabletop {

class SpellArea {
 public:
  SpellArea() = delete;

  // "15 ft cone", "20 ft sphere"; a line area gives length and width, "30 × 5 ft line". None for a drawing
  // that is not a template.
  static std::optional<std::string> label(const Drawing& drawing, const GridConfiguration& grid);
  // The distance from the first to the last point, in the grid's distance unit.
  static double size(const Drawing& drawing, const GridConfiguration& grid);
  // The end of a template dragged from `start` towards `drag`: the same direction, its length a whole
  // number of grid steps (at least one; 5 units on a gridless scene), or with `free` (Alt held) rounded to
  // a tenth of a unit, at least 0.1.
  static WorldPoint sized(WorldPoint start, WorldPoint drag, const GridConfiguration& grid, bool free);
};

}  // namespace tabletop
