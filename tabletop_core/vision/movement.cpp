#include "tabletop_core/vision/movement.h"

#include <algorithm>
#include <cmath>

namespace tabletop {

namespace {

constexpr double epsilon = 1e-9;
constexpr double pastTarget = 1.000000001;


// Where the leg first touches the wall, as t along the leg.
std::optional<double> contact(WorldPoint start, WorldOffset d, double lengthD, const Wall& wall) {
  const WorldOffset s = wall.b() - wall.a();
  const WorldOffset r = wall.a() - start;
  const double lengthS = length(s);
  const double denominator = cross(d, s);
  if (std::abs(denominator) > epsilon * lengthD * lengthS) {
    const double t = cross(r, s) / denominator;
    const double u = cross(r, d) / denominator;
    if (t > epsilon && t <= pastTarget && u >= -epsilon && u <= pastTarget) return t;
    return std::nullopt;
  }
  if (std::abs(cross(r, d)) <= epsilon * lengthD * std::max(length(r), lengthS)) {
    // The wall lies on the leg's line: the token can't slide along it.
    const double squared = dot(d, d);
    const double tA = dot(r, d) / squared;
    const double tB = dot(wall.b() - start, d) / squared;
    const double lo = std::max(0.0, std::min(tA, tB));
    const double hi = std::min(1.0, std::max(tA, tB));
    if (lo <= hi && hi > epsilon) return std::max(lo, epsilon);
  }
  return std::nullopt;
}

// One pass: drop inner points that lie within the tolerance of the shortcut past them, unless the
// shortcut is blocked.
std::vector<WorldPoint> thin(const std::vector<WorldPoint>& path, WallIndex& index, double tolerance) {
  std::vector<WorldPoint> kept{path.front()};
  for (std::size_t i = 1; i + 1 < path.size(); ++i) {
    const WorldPoint p = path[i];
    const WorldPoint k = kept.back();
    const WorldPoint n = path[i + 1];
    if (p == k) continue;
    if (p.distanceToSegment(k, n) > tolerance || Movement::legBlocked(k, n, index)) kept.push_back(p);
  }
  if (kept.back() != path.back()) kept.push_back(path.back());
  return kept;
}

// From each kept point, jump to the farthest following point reachable by a free leg.
std::vector<WorldPoint> pullTaut(const std::vector<WorldPoint>& path, WallIndex& index) {
  std::vector<WorldPoint> kept{path.front()};
  std::size_t j = 0;
  while (j + 1 < path.size()) {
    std::size_t farthest = j + 1;
    while (farthest + 1 < path.size() && !Movement::legBlocked(path[j], path[farthest + 1], index)) ++farthest;
    kept.push_back(path[farthest]);
    j = farthest;
  }
  return kept;
}

}  // namespace

std::optional<double> Movement::firstHit(WorldPoint start, WorldPoint target, WallIndex& index) {
  if (start == target) return std::nullopt;
  const WorldOffset d = target - start;
  const double lengthD = length(d);
  std::optional<double> first;
  index.walk(start, target, [&](const Wall& wall) {
    if (wall.blocksMovement()) {
      const std::optional<double> t = contact(start, d, lengthD, wall);
      if (t && (!first || *t < *first)) first = t;
    }
    return true;  // every blocking wall counts, whatever order the buckets hand them out in
  });
  return first;
}

bool Movement::legBlocked(WorldPoint start, WorldPoint target, WallIndex& index) {
  return firstHit(start, target, index).has_value();
}

WorldPoint Movement::step(WorldPoint start, WorldPoint target, WallIndex& index) {
  const std::optional<double> t = firstHit(start, target, index);
  if (!t) return target;
  const WorldOffset d = target - start;
  const double total = length(d);
  const double reach = *t * total - 1;  // one world unit short of the wall
  if (reach <= 0) return start;
  const WorldPoint candidate = start + d * (reach / total);
  return legBlocked(start, candidate, index) ? start : candidate;
}

WorldPoint Movement::landing(WorldPoint start, WorldPoint target, std::span<const WorldPoint> fallbacks,
                             WallIndex& index) {
  if (!legBlocked(start, target, index)) return target;
  for (WorldPoint fallback : fallbacks) {
    if (!legBlocked(start, fallback, index)) return fallback;
  }
  return start;
}

std::vector<WorldPoint> Movement::simplify(std::span<const WorldPoint> path, WallIndex& index, std::size_t maxPoints,
                                           double tolerance) {
  std::vector<WorldPoint> current(path.begin(), path.end());
  if (current.size() < 3) return current;
  for (int round = 0; round < 40; ++round) {
    current = thin(current, index, tolerance);
    tolerance *= 2;
    if (current.size() <= maxPoints) return current;
  }
  std::vector<WorldPoint> taut = pullTaut(current, index);
  const std::size_t keep = std::max<std::size_t>(maxPoints, 2);
  if (taut.size() <= keep) return taut;
  // The first points and the last, so that the path still ends where the token landed.
  std::vector<WorldPoint> cut(taut.begin(), taut.begin() + static_cast<std::ptrdiff_t>(keep - 1));
  cut.push_back(taut.back());
  return cut;
}

}  // namespace tabletop
