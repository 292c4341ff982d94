#include "tabletop_core/maps/tile_level.h"

#include <ostream>

#include "base/errors.h"

namespace tabletop {

TileLevel::TileLevel(int index, int width, int height, int tileSize)
    : _index(index), _width(width), _height(height), _tileSize(tileSize) {
  if (index < 0 || width <= 0 || height <= 0 || tileSize <= 0) {
    throw base::ArgumentError("TileLevel needs a non-negative index and positive sizes: " + toString());
  }
}

std::string TileLevel::toString() const {
  return "TileLevel(" + std::to_string(_index) + ", " + std::to_string(_width) + "x" + std::to_string(_height) +
         ", tile " + std::to_string(_tileSize) + ")";
}

std::ostream& operator<<(std::ostream& out, const TileLevel& level) { return out << level.toString(); }

}  // namespace tabletop
