/*
 * Derives a square grid from a box dragged over a known number of cells: cell width and height are
 * averaged, implausible results are refused, and the box's corner is reduced to an equivalent
 * origin within one cell.
 */
#include "tabletop_core/grid_alignment.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/errors.h"

namespace tabletop {

namespace {

double normaliseCoordinate(double value, double cellSize) {
  double m = std::fmod(value, cellSize);
  // fmod of -10 by 70 is -10, which becomes 60.
  if (m < 0) m += cellSize;
  // A value a hair below a whole cell wraps to 0 (also the cellSize that m + cellSize can round to).
  return cellSize - m < cellSize * 1e-9 ? 0 : m;
}

}  // namespace

std::optional<GridConfiguration> GridAlignment::fit(const GridConfiguration& configuration, const WorldRect& box,
                                                    std::int64_t columns, std::int64_t rows) {
  if (columns < 1 || rows < 1) {
    throw base::ArgumentError("A box covers at least one cell: " + std::to_string(columns) + " × " +
                              std::to_string(rows));
  }
  const double w = box.width() / static_cast<double>(columns);
  const double h = box.height() / static_cast<double>(rows);
  const double size = (w + h) / 2;
  // The finite check is needed separately, because NaN would slip through the less-than test.
  if (!std::isfinite(size) || size < 4) return std::nullopt;
  // 70 by 100 is refused, as the difference of 30 exceeds 25.
  if (std::fabs(w - h) > std::max(w, h) * 0.25) return std::nullopt;
  return configuration.copyWith({
      .type = GridType::square,
      .cellSize = size,
      .origin = normaliseOrigin({box.left(), box.top()}, size),
  });
}

WorldPoint GridAlignment::normaliseOrigin(WorldPoint origin, double cellSize) {
  return {normaliseCoordinate(origin.x(), cellSize), normaliseCoordinate(origin.y(), cellSize)};
}

}  // namespace tabletop
