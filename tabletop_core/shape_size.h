#pragma once
// The size label shown beside a shape or line while it is drawn or resized, and where that label goes.
#include <optional>
#include <string>

#include "tabletop_core/drawing.h"
#include "tabletop_core/grid_configuration.h"

namespace tabletop {

class ShapeSize {
 public:
  ShapeSize() = delete;

  // A line's or arrow's length ("25 ft"), a rectangle's width and height ("10 × 5 ft"), a circle's radius
  // ("10 ft radius") or an ellipse's width and height; none for other kinds.
  static std::optional<std::string> label(const Drawing& drawing, const GridConfiguration& grid);
  // The label's box, `labelWidth` × `labelHeight` world units: beyond a line's end along the line, else
  // centred below the drawing's box, or above it when below would leave `visible` and above would not.
  static WorldRect labelRect(const Drawing& drawing, const WorldRect& visible, double gap, double labelHeight,
                             double labelWidth);
  // "10 × 15 ft": the first number rounded like the second, which carries the unit.
  static std::string formatPair(const GridConfiguration& grid, double a, double b);
  // An ellipse whose width and height differ by less than 0.01 of the grid's distance unit.
  static bool isCircle(const Drawing& drawing, const GridConfiguration& grid);
};

// World units per one of the grid's distance units (14 per foot on the default grid).
inline double unitsPerDistance(const GridConfiguration& grid) { return grid.cellSize() / grid.distancePerCell(); }

}  // namespace tabletop
