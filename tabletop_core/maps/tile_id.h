#pragma once
// One tile of a map pyramid: its level index, column x and row y. Tiles order coarse levels first, then by
// row and column, so a layer that paints them in this order covers coarse tiles with finer ones.
#include <compare>
#include <cstddef>
#include <iosfwd>
#include <string>

#include "base/hash.h"

namespace tabletop {

struct TileId {
  int level = 0;
  int x = 0;
  int y = 0;

  // "TileId(2, 1, 0)"
  std::string toString() const;

  friend bool operator==(const TileId&, const TileId&) = default;
  // Higher level index first, then y ascending, then x ascending.
  friend std::strong_ordering operator<=>(const TileId& a, const TileId& b) {
    if (a.level != b.level) return b.level <=> a.level;
    if (a.y != b.y) return a.y <=> b.y;
    return a.x <=> b.x;
  }
};

std::ostream& operator<<(std::ostream& out, const TileId& tile);

}  // namespace tabletop

template <>
struct std::hash<tabletop::TileId> {
  std::size_t operator()(const tabletop::TileId& t) const noexcept { return base::hashValues(t.level, t.x, t.y); }
};
