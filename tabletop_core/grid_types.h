#pragma once
// The enumerations of a grid configuration.
#include <string>

namespace tabletop {

enum class GridType {
  square,  // a square grid
  none,    // no grid, shown to users as "Gridless"
};

// How diagonal steps count on a square grid: `equal` counts every diagonal as one cell (5, 5, 5 ft);
// `alternating` counts every second diagonal of a path as two (5, 10, 5 ft).
enum class DiagonalRule { equal, alternating };

// Which point of a cell a cell-to-world conversion returns; every caller uses the centre.
enum class CellAnchor { center };

// The value names ("square", "alternating") and the text forms ("GridType.square").
std::string name(GridType type);
std::string name(DiagonalRule rule);
std::string name(CellAnchor anchor);
std::string toString(GridType type);
std::string toString(DiagonalRule rule);
std::string toString(CellAnchor anchor);

}  // namespace tabletop
