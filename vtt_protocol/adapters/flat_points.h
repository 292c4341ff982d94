#pragma once
// Point lists travel flat: x0, y0, x1, y1, ... (fog strokes, drawings).
#include <span>
#include <vector>

#include "tabletop_core/world_point.h"

namespace protocol {

// The numbers taken in pairs; an odd last number is ignored.
inline std::vector<tabletop::WorldPoint> pairedPoints(std::span<const double> numbers) {
  std::vector<tabletop::WorldPoint> points;
  points.reserve(numbers.size() / 2);
  for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) points.emplace_back(numbers[i], numbers[i + 1]);
  return points;
}

inline std::vector<double> flattenedPoints(std::span<const tabletop::WorldPoint> points) {
  std::vector<double> numbers;
  numbers.reserve(points.size() * 2);
  for (const tabletop::WorldPoint& point : points) {
    numbers.push_back(point.x());
    numbers.push_back(point.y());
  }
  return numbers;
}

}  // namespace protocol
