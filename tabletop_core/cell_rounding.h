#pragma once
// Turning cell units ((world value − origin) / cellSize) into whole cells. A value within 1e-9 of a whole
// number counts as that number, so 69.99999999999 / 70 lies in cell 1, not cell 0.
#include <cmath>
#include <cstdint>
#include <limits>

namespace tabletop {

inline constexpr double wholeCellTolerance = 1e-9;

inline double tolerantFloor(double v) {
  const double r = std::round(v);
  return std::fabs(v - r) <= wholeCellTolerance ? r : std::floor(v);
}

inline double tolerantCeil(double v) {
  const double r = std::round(v);
  return std::fabs(v - r) <= wholeCellTolerance ? r : std::ceil(v);
}

// Halves round up, toward positive infinity.
inline double gridRound(double v) { return tolerantFloor(v + 0.5); }

// A whole number of cells as a cell index, saturated to the 64-bit range; NaN gives 0.
inline std::int64_t toCellIndex(double whole) {
  constexpr double limit = 9.2233720368547748e18;  // 2^63, the first double past the range
  if (std::isnan(whole)) return 0;
  if (whole >= limit) return std::numeric_limits<std::int64_t>::max();
  if (whole < -limit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(whole);
}

}  // namespace tabletop
