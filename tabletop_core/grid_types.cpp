#include "tabletop_core/grid_types.h"

namespace tabletop {

std::string name(GridType type) { return type == GridType::square ? "square" : "none"; }
std::string name(DiagonalRule rule) { return rule == DiagonalRule::equal ? "equal" : "alternating"; }
std::string name(CellAnchor) { return "center"; }
std::string toString(GridType type) { return "GridType." + name(type); }
std::string toString(DiagonalRule rule) { return "DiagonalRule." + name(rule); }
std::string toString(CellAnchor anchor) { return "CellAnchor." + name(anchor); }

}  // namespace tabletop
