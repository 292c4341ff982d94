#include "tabletop_core/maps/tile_id.h"

#include <ostream>

namespace tabletop {

std::string TileId::toString() const {
  return "TileId(" + std::to_string(level) + ", " + std::to_string(x) + ", " + std::to_string(y) + ")";
}

std::ostream& operator<<(std::ostream& out, const TileId& tile) { return out << tile.toString(); }

}  // namespace tabletop
