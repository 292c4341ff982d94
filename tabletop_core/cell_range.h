#pragma once
// An inclusive rectangle of cells from `from` (top-left) to `to` (bottom-right). It is a forward range of
// GridCells, row by row from the top, each row from left to right, so it works with range-for and
// std::ranges algorithms:
//
//   for (GridCell cell : geometry.cellsInRect(rect)) ...
//   auto covered = std::ranges::count_if(range, isCovered);
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <iterator>
#include <string>

#include "base/hash.h"
#include "tabletop_core/grid_cell.h"

namespace tabletop {

class CellRange {
 public:
  class Iterator {
   public:
    using value_type = GridCell;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;

    Iterator() = default;
    GridCell operator*() const { return {_x, _y}; }
    Iterator& operator++() {
      if (++_x > _right) {
        _x = _left;
        ++_y;
      }
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a._x == b._x && a._y == b._y; }

   private:
    friend class CellRange;
    Iterator(std::int64_t x, std::int64_t y, std::int64_t left, std::int64_t right)
        : _x(x), _y(y), _left(left), _right(right) {}
    std::int64_t _x = 0;
    std::int64_t _y = 0;
    std::int64_t _left = 0;
    std::int64_t _right = 0;
  };

  // Throws base::ArgumentError "CellRange is inverted: ..." when `to` lies left of or above `from`.
  CellRange(GridCell from, GridCell to);

  GridCell from() const { return _from; }
  GridCell to() const { return _to; }

  Iterator begin() const { return {_from.x(), _from.y(), _from.x(), _to.x()}; }
  Iterator end() const { return {_from.x(), _to.y() + 1, _from.x(), _to.x()}; }
  // The number of cells, without iterating.
  std::int64_t length() const { return (_to.x() - _from.x() + 1) * (_to.y() - _from.y() + 1); }
  std::size_t size() const { return static_cast<std::size_t>(length()); }
  bool contains(GridCell cell) const {
    return cell.x() >= _from.x() && cell.x() <= _to.x() && cell.y() >= _from.y() && cell.y() <= _to.y();
  }

  // "CellRange(GridCell(0, 0), GridCell(1, 0))"
  std::string toString() const;

  friend bool operator==(const CellRange&, const CellRange&) = default;

 private:
  GridCell _from;
  GridCell _to;
};

std::ostream& operator<<(std::ostream& out, const CellRange& range);

}  // namespace tabletop

template <>
struct std::hash<tabletop::CellRange> {
  std::size_t operator()(const tabletop::CellRange& r) const noexcept { return base::hashValues(r.from(), r.to()); }
};
