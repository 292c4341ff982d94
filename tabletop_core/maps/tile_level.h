#pragma once
// One level of a map tile pyramid: level 0 is the full picture and each further level halves the previous
// one. A level is cut into square tiles of `tileSize`; the last column and row are narrower or shorter when
// the size is not a multiple of the tile size.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "base/hash.h"

namespace tabletop {

class TileLevel {
 public:
  // Throws base::ArgumentError "TileLevel needs a non-negative index and positive sizes: <level>".
  TileLevel(int index, int width, int height, int tileSize);

  int index() const { return _index; }
  int width() const { return _width; }
  int height() const { return _height; }
  int tileSize() const { return _tileSize; }
  int columns() const { return static_cast<int>((static_cast<std::int64_t>(_width) + _tileSize - 1) / _tileSize); }
  int rows() const { return static_cast<int>((static_cast<std::int64_t>(_height) + _tileSize - 1) / _tileSize); }
  std::int64_t tileCount() const { return static_cast<std::int64_t>(columns()) * rows(); }

  // "TileLevel(1, 1500x1000, tile 3000)"
  std::string toString() const;

  friend bool operator==(const TileLevel&, const TileLevel&) = default;

 private:
  int _index;
  int _width;
  int _height;
  int _tileSize;
};

std::ostream& operator<<(std::ostream& out, const TileLevel& level);

}  // namespace tabletop

template <>
struct std::hash<tabletop::TileLevel> {
  std::size_t operator()(const tabletop::TileLevel& l) const noexcept {
    return base::hashValues(l.index(), l.width(), l.height(), l.tileSize());
  }
};
