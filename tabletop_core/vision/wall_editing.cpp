#include "tabletop_core/vision/wall_editing.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <unordered_map>

namespace tabletop {

namespace {

double signOf(double v) { return v >= 0 ? 1 : -1; }

// Union-find over point numbers, with path halving.
class Groups {
 public:
  explicit Groups(std::size_t count) : _parent(count) { std::iota(_parent.begin(), _parent.end(), std::size_t{0}); }
  std::size_t find(std::size_t i) {
    while (_parent[i] != i) {
      _parent[i] = _parent[_parent[i]];
      i = _parent[i];
    }
    return i;
  }
  void join(std::size_t a, std::size_t b) {
    a = find(a);
    b = find(b);
    if (a != b) _parent[b] = a;
  }

 private:
  std::vector<std::size_t> _parent;
};

}  // namespace

std::vector<Wall> WallEditing::joinedAt(std::span<const Wall> walls, WorldPoint point) {
  std::vector<Wall> joined;
  for (const Wall& wall : walls) {
    if (wall.a() == point || wall.b() == point) joined.push_back(wall);
  }
  return joined;
}

std::optional<WorldPoint> WallEditing::nearestEndpoint(std::span<const Wall> walls, WorldPoint point,
                                                       double maxDistance) {
  std::optional<WorldPoint> best;
  double bestDistance = maxDistance;
  for (const Wall& wall : walls) {
    for (WorldPoint end : {wall.a(), wall.b()}) {
      const double distance = end.distanceTo(point);
      if (distance <= bestDistance) {
        best = end;
        bestDistance = distance;
      }
    }
  }
  return best;
}

std::optional<Wall> WallEditing::wallAt(std::span<const Wall> walls, WorldPoint point, double maxDistance) {
  const Wall* best = nullptr;
  double bestDistance = maxDistance;
  for (const Wall& wall : walls) {
    const double distance = wall.nearestPoint(point).distanceTo(point);
    if (distance <= bestDistance) {
      best = &wall;
      bestDistance = distance;
    }
  }
  return best ? std::optional<Wall>(*best) : std::nullopt;
}

WorldPoint WallEditing::snap(WorldPoint point, const GridGeometry* grid, bool join, std::span<const Wall> walls,
                             double maxDistance) {
  if (join) {
    if (const std::optional<WorldPoint> end = nearestEndpoint(walls, point, maxDistance)) return *end;
  }
  return grid ? grid->snapToCorner(point) : point;
}

WorldPoint WallEditing::constrain45(WorldPoint start, WorldPoint end) {
  const WorldOffset d = end - start;
  const auto k = static_cast<std::int64_t>(std::round(std::atan2(d.dy(), d.dx()) / (std::numbers::pi / 4)));
  switch (k & 3) {
    case 0:
      return {end.x(), start.y()};
    case 2:
      return {start.x(), end.y()};
    default: {
      const double h = (std::abs(d.dx()) + std::abs(d.dy())) / 2;
      return start + WorldOffset(signOf(d.dx()) * h, signOf(d.dy()) * h);
    }
  }
}

WorldPoint WallEditing::constrainSquare(WorldPoint start, WorldPoint end) {
  const WorldOffset d = end - start;
  const double s = std::max(std::abs(d.dx()), std::abs(d.dy()));
  return start + WorldOffset(signOf(d.dx()) * s, signOf(d.dy()) * s);
}

std::array<WorldPoint, 4> WallEditing::roomCorners(const WorldRect& rect) {
  return {WorldPoint(rect.left(), rect.top()), WorldPoint(rect.right(), rect.top()),
          WorldPoint(rect.right(), rect.bottom()), WorldPoint(rect.left(), rect.bottom())};
}

std::vector<Wall> WallEditing::inRect(std::span<const Wall> walls, const WorldRect& rect) {
  std::vector<Wall> inside;
  for (const Wall& wall : walls) {
    if (rect.contains(wall.a()) && rect.contains(wall.b())) inside.push_back(wall);
  }
  return inside;
}

std::optional<std::pair<double, double>> WallEditing::clip(WorldPoint a, WorldPoint b, const WorldRect& rect) {
  const WorldOffset d = b - a;
  double t0 = 0;
  double t1 = 1;
  const std::array<std::pair<double, double>, 4> sides{{{-d.dx(), a.x() - rect.left()},
                                                        {d.dx(), rect.right() - a.x()},
                                                        {-d.dy(), a.y() - rect.top()},
                                                        {d.dy(), rect.bottom() - a.y()}}};
  for (const auto& [coefficient, bound] : sides) {
    if (coefficient == 0) {
      if (bound < 0) return std::nullopt;
      continue;
    }
    const double r = bound / coefficient;
    if (coefficient < 0) {
      if (r > t1) return std::nullopt;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return std::nullopt;
      t1 = std::min(t1, r);
    }
  }
  return std::pair{t0, t1};
}

std::optional<std::pair<Wall, Wall>> WallEditing::insertPoint(const Wall& wall, WorldPoint point,
                                                              const std::string& newId) {
  if (point == wall.a() || point == wall.b()) return std::nullopt;
  Wall first = wall.copyWith({.b = point});
  Wall second(newId, point, wall.b(),
              {.sight = wall.sight(),
               .move = wall.move(),
               .direction = wall.direction(),
               .door = wall.door(),
               .doorState = wall.doorState()});
  return std::pair{std::move(first), std::move(second)};
}

std::optional<std::vector<Wall>> WallEditing::moveEndpoint(std::span<const Wall> walls, WorldPoint from,
                                                           WorldPoint to) {
  std::vector<Wall> moved;
  for (const Wall& wall : joinedAt(walls, from)) {
    const WorldPoint a = wall.a() == from ? to : wall.a();
    const WorldPoint b = wall.b() == from ? to : wall.b();
    if (a == b) return std::nullopt;
    moved.push_back(wall.copyWith({.a = a, .b = b}));
  }
  return moved;
}

std::vector<Wall> WallEditing::translate(std::span<const Wall> walls, WorldOffset offset) {
  std::vector<Wall> moved;
  moved.reserve(walls.size());
  for (const Wall& wall : walls) moved.push_back(wall.copyWith({.a = wall.a() + offset, .b = wall.b() + offset}));
  return moved;
}

std::optional<std::vector<Wall>> WallEditing::translateStretching(std::span<const Wall> walls,
                                                                  const std::unordered_set<std::string>& selectedIds,
                                                                  WorldOffset offset, bool detach) {
  std::vector<Wall> selected;
  for (const Wall& wall : walls) {
    if (selectedIds.contains(wall.id())) selected.push_back(wall);
  }
  std::vector<Wall> result = translate(selected, offset);
  if (detach || offset == WorldOffset::zero) return result;
  std::unordered_set<WorldPoint> ends;
  for (const Wall& wall : selected) {
    ends.insert(wall.a());
    ends.insert(wall.b());
  }
  for (const Wall& wall : walls) {
    if (selectedIds.contains(wall.id())) continue;
    const bool moveA = ends.contains(wall.a());
    const bool moveB = ends.contains(wall.b());
    if (!moveA && !moveB) continue;
    const WorldPoint a = moveA ? wall.a() + offset : wall.a();
    const WorldPoint b = moveB ? wall.b() + offset : wall.b();
    if (a == b) return std::nullopt;
    result.push_back(wall.copyWith({.a = a, .b = b}));
  }
  return result;
}

std::pair<std::vector<Wall>, int> WallEditing::joinCloseEnds(std::span<const Wall> walls) {
  constexpr double close = 2;
  // The distinct end points in order of first appearance, and each wall's two point numbers.
  std::vector<WorldPoint> points;
  std::unordered_map<WorldPoint, std::size_t> numberOf;
  std::vector<std::pair<std::size_t, std::size_t>> endsOf;
  endsOf.reserve(walls.size());
  auto number = [&](WorldPoint p) {
    const auto [found, added] = numberOf.try_emplace(p, points.size());
    if (added) points.push_back(p);
    return found->second;
  };
  for (const Wall& wall : walls) {
    const std::size_t a = number(wall.a());
    endsOf.emplace_back(a, number(wall.b()));
  }

  std::vector<std::size_t> byX(points.size());
  std::iota(byX.begin(), byX.end(), std::size_t{0});
  std::ranges::stable_sort(byX, {}, [&](std::size_t i) { return points[i].x(); });
  Groups groups(points.size());
  for (std::size_t i = 0; i < byX.size(); ++i) {
    const WorldPoint p = points[byX[i]];
    for (std::size_t j = i + 1; j < byX.size() && points[byX[j]].x() - p.x() < close; ++j) {
      if (p.distanceTo(points[byX[j]]) < close) groups.join(byX[i], byX[j]);
    }
  }

  // Groups holding both ends of one wall stay as they are: welding would collapse that wall.
  std::unordered_set<std::size_t> kept;
  for (const auto& [a, b] : endsOf) {
    if (groups.find(a) == groups.find(b)) kept.insert(groups.find(a));
  }
  std::unordered_map<std::size_t, std::vector<WorldPoint>> members;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::size_t root = groups.find(i);
    if (!kept.contains(root)) members[root].push_back(points[i]);
  }
  std::vector<WorldPoint> target = points;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto found = members.find(groups.find(i));
    if (found != members.end() && found->second.size() >= 2) target[i] = *WorldPoint::centroid(found->second);
  }

  std::vector<Wall> changed;
  int moved = 0;
  for (std::size_t w = 0; w < walls.size(); ++w) {
    const auto [a, b] = endsOf[w];
    const Wall& wall = walls[w];
    const bool movesA = target[a] != wall.a();
    const bool movesB = target[b] != wall.b();
    // Two groups welded onto one point would collapse the wall; it then keeps its ends.
    if ((!movesA && !movesB) || target[a] == target[b]) continue;
    changed.push_back(wall.copyWith({.a = target[a], .b = target[b]}));
    moved += static_cast<int>(movesA) + static_cast<int>(movesB);
  }
  return {std::move(changed), moved};
}

}  // namespace tabletop
