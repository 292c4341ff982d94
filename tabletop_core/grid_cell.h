#pragma once
// One cell of a grid: column `x` and row `y`, counted from the cell whose top-left corner is the grid's
// origin; negative values are cells left of or above it.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "base/hash.h"

namespace tabletop {

class GridCell {
 public:
  constexpr GridCell(std::int64_t x, std::int64_t y) : _x(x), _y(y) {}

  constexpr std::int64_t x() const { return _x; }
  constexpr std::int64_t y() const { return _y; }

  // "GridCell(3, -1)"
  std::string toString() const;

  friend constexpr bool operator==(GridCell, GridCell) = default;

 private:
  std::int64_t _x;
  std::int64_t _y;
};

std::ostream& operator<<(std::ostream& out, const GridCell& cell);

}  // namespace tabletop

template <>
struct std::hash<tabletop::GridCell> {
  std::size_t operator()(const tabletop::GridCell& c) const noexcept { return base::hashValues(c.x(), c.y()); }
};
