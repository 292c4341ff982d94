#include "tabletop_core/cell_range.h"

#include <ostream>

#include "base/errors.h"

namespace tabletop {

CellRange::CellRange(GridCell from, GridCell to) : _from(from), _to(to) {
  if (to.x() < from.x() || to.y() < from.y()) {
    throw base::ArgumentError("CellRange is inverted: " + from.toString() + " to " + to.toString());
  }
}

std::string CellRange::toString() const { return "CellRange(" + _from.toString() + ", " + _to.toString() + ")"; }

std::ostream& operator<<(std::ostream& out, const CellRange& range) { return out << range.toString(); }

}  // namespace tabletop
