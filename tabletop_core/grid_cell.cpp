/*
 * Writes a cell as its column then its row, and streams that same text.
 */
#include "tabletop_core/grid_cell.h"

#include <ostream>

namespace tabletop {

std::string GridCell::toString() const { return "GridCell(" + std::to_string(_x) + ", " + std::to_string(_y) + ")"; }

std::ostream& operator<<(std::ostream& out, const GridCell& cell) { return out << cell.toString(); }

}  // namespace tabletop
