// CGAL's start-up check of the rounding modes fails under valgrind, which does not emulate them, and would
// stop every benchmark of the binary from being profiled there; the exact kernel's results do not depend on
// it outside valgrind.
#define CGAL_DISABLE_ROUNDING_MATH_CHECK
#include "bench/cgal_sight.h"

#include <CGAL/Arr_naive_point_location.h>
#include <CGAL/Arr_segment_traits_2.h>
#include <CGAL/Arrangement_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Triangular_expansion_visibility_2.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <stdexcept>
#include <utility>

#include "bench/room_lattice.h"
#include "tabletop_core/vision/benchmark_dungeon.h"

namespace bench_support {

namespace {

using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using Traits = CGAL::Arr_segment_traits_2<Kernel>;
using Arrangement = CGAL::Arrangement_2<Traits>;
using Expansion = CGAL::Triangular_expansion_visibility_2<Arrangement, CGAL::Tag_true>;

using tabletop::Wall;
using tabletop::WallSight;
using tabletop::WorldPoint;

constexpr std::size_t eyesPerSet = 200;

// The distance from (px, py) to the segment from (ax, ay) to (bx, by).
double toSegment(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax;
  const double dy = by - ay;
  const double lengthSquared = dx * dx + dy * dy;
  const double t = lengthSquared > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / lengthSquared, 0.0, 1.0) : 0;
  return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// The farthest any corner of `from` lies from the boundary of `to`.
double directedHausdorff(const std::vector<double>& from, const std::vector<double>& to) {
  const std::size_t n = to.size() / 2;
  double farthest = 0;
  for (std::size_t i = 0; i + 1 < from.size(); i += 2) {
    double nearest = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t next = (k + 1) % n;
      nearest = std::min(nearest, toSegment(from[i], from[i + 1], to[2 * k], to[2 * k + 1], to[2 * next],
                                            to[2 * next + 1]));
    }
    farthest = std::max(farthest, nearest);
  }
  return farthest;
}

}  // namespace

struct CgalSight::Impl {
  Arrangement arrangement;
  Expansion expansion;
  std::map<std::pair<double, double>, Arrangement::Face_const_handle> faces;  // of each eye handed out
  Arrangement visible;
};

CgalSight::CgalSight(const std::vector<Wall>& walls) : _impl(std::make_unique<Impl>()), _walls(walls) {
  std::vector<Kernel::Segment_2> segments;
  for (const Wall& wall : walls) {
    if (wall.sightFrom(wall.midpoint()) == WallSight::none) continue;
    segments.emplace_back(Kernel::Point_2(wall.a().x(), wall.a().y()), Kernel::Point_2(wall.b().x(), wall.b().y()));
  }
  const Kernel::Point_2 corners[4] = {{-frame, -frame}, {frame, -frame}, {frame, frame}, {-frame, frame}};
  for (int i = 0; i < 4; ++i) segments.emplace_back(corners[i], corners[(i + 1) % 4]);
  CGAL::insert(_impl->arrangement, segments.begin(), segments.end());
  _impl->expansion.attach(_impl->arrangement);
}

CgalSight::~CgalSight() = default;

bool CgalSight::admit(WorldPoint eye) {
  const bool nearWall =
      std::any_of(_walls.begin(), _walls.end(), [&](const Wall& w) { return eye.distanceToSegment(w.a(), w.b()) < 1; });
  if (nearWall) return false;
  CGAL::Arr_naive_point_location<Arrangement> locate(_impl->arrangement);
  const auto found = locate.locate(Kernel::Point_2(eye.x(), eye.y()));
  const auto* face = boost::get<Arrangement::Face_const_handle>(&found);
  if (!face || (*face)->is_unbounded()) return false;
  _impl->faces.emplace(std::pair{eye.x(), eye.y()}, *face);
  return true;
}

std::vector<WorldPoint> CgalSight::randomEyes(double size, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> place(0, size);
  std::vector<WorldPoint> eyes;
  while (eyes.size() < eyesPerSet) {
    const WorldPoint eye(place(random), place(random));
    if (admit(eye)) eyes.push_back(eye);
  }
  return eyes;
}

std::vector<WorldPoint> CgalSight::gridLineEyes(double size, double pitch, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> place(0, size);
  const auto lines = static_cast<int>(std::floor(size / pitch));
  std::uniform_int_distribution<int> line(0, lines);
  std::vector<WorldPoint> eyes;
  while (eyes.size() < eyesPerSet) {
    const std::size_t kind = eyes.size() % 4;
    const double across = kind == 2 ? line(random) * pitch : kind == 3 ? (line(random) + 0.5) * pitch : place(random);
    const double along = line(random) * pitch;
    const WorldPoint eye = eyes.size() % 8 < 4 ? WorldPoint(along, across) : WorldPoint(across, along);
    if (admit(eye)) eyes.push_back(eye);
  }
  return eyes;
}

void CgalSight::compute(WorldPoint eye) {
  const auto face = _impl->faces.find({eye.x(), eye.y()});
  if (face == _impl->faces.end()) throw std::logic_error("not an eye of this map's sets");
  _impl->expansion.compute_visibility(Kernel::Point_2(eye.x(), eye.y()), face->second, _impl->visible);
}

std::vector<double> CgalSight::lastOutline() const {
  Arrangement::Face_const_handle face = _impl->visible.faces_begin();
  if (face->is_unbounded()) ++face;
  std::vector<Kernel::Point_2> points;
  auto edge = face->outer_ccb();
  const auto first = edge;
  do {
    points.push_back(edge->source()->point());
  } while (++edge != first);
  // The regularised region still carries a needle where a wall lies on a ray from the eye: the face's
  // boundary runs out along the ray beyond the wall's near end and back, though sight passes on both sides
  // of it, so the closure of what is seen has none. Each tip that folds the boundary back on its own line
  // goes, and with it the repeat it leaves, exactly, until none is left.
  bool changed = true;
  while (changed && points.size() >= 3) {
    changed = false;
    for (std::size_t i = 0; i < points.size() && points.size() >= 3;) {
      const std::size_t n = points.size();
      const Kernel::Point_2& before = points[(i + n - 1) % n];
      const Kernel::Point_2& at = points[i];
      const Kernel::Point_2& after = points[(i + 1) % n];
      if (at == before || (CGAL::collinear(before, at, after) && !CGAL::collinear_are_ordered_along_line(before, at, after))) {
        points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
        continue;
      }
      ++i;
    }
  }
  std::vector<double> corners;
  for (const Kernel::Point_2& point : points) {
    corners.push_back(CGAL::to_double(point.x()));
    corners.push_back(CGAL::to_double(point.y()));
  }
  return corners;
}

ComparisonMap::ComparisonMap(std::vector<Wall> given, double size, double pitch, unsigned seed)
    : walls(std::move(given)),
      index(walls, 4 * comparisonCell),
      cgal(walls),
      randomEyes(cgal.randomEyes(size, seed)),
      gridEyes(cgal.gridLineEyes(size, pitch, seed + 1)) {
  cgal.compute(randomEyes[0]);  // CGAL's first query pays for what it sets up once
}

ComparisonMap& comparisonDungeon() {
  static ComparisonMap map(*tabletop::BenchmarkDungeon::generate().walls(), 8192, comparisonCell, 31);
  return map;
}

ComparisonMap& comparisonLattice() {
  constexpr double pitch = 256;
  static ComparisonMap map(randomRoomLattice(), 30 * pitch, pitch, 41);
  return map;
}

std::vector<double> clippedToSquare(const std::vector<double>& polygon, WorldPoint centre, double h) {
  // Relative to the centre, where the square's sides are exact.
  std::vector<std::pair<double, double>> points;
  for (std::size_t i = 0; i + 1 < polygon.size(); i += 2)
    points.emplace_back(polygon[i] - centre.x(), polygon[i + 1] - centre.y());
  for (int side = 0; side < 4; ++side) {
    // Inside the side: x ≥ −h, x ≤ h, y ≥ −h, y ≤ h.
    const auto inside = [&](const std::pair<double, double>& p) {
      const double v = side < 2 ? p.first : p.second;
      return side % 2 == 0 ? v >= -h : v <= h;
    };
    const auto cut = [&](const std::pair<double, double>& p, const std::pair<double, double>& q) {
      const double bound = side % 2 == 0 ? -h : h;
      const double pv = side < 2 ? p.first : p.second;
      const double qv = side < 2 ? q.first : q.second;
      const double t = (bound - pv) / (qv - pv);
      return side < 2 ? std::pair{bound, p.second + t * (q.second - p.second)}
                      : std::pair{p.first + t * (q.first - p.first), bound};
    };
    std::vector<std::pair<double, double>> kept;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const auto& p = points[i];
      const auto& q = points[(i + 1) % points.size()];
      if (inside(p)) kept.push_back(p);
      if (inside(p) != inside(q)) kept.push_back(cut(p, q));
    }
    points = std::move(kept);
  }
  std::vector<double> result;
  for (const auto& [x, y] : points) {
    result.push_back(x + centre.x());
    result.push_back(y + centre.y());
  }
  return result;
}

double polygonArea(const std::vector<double>& polygon) {
  const std::size_t n = polygon.size() / 2;
  if (n < 3) return 0;
  // Relative to the first corner, so that far-off coordinates lose nothing.
  const double ox = polygon[0];
  const double oy = polygon[1];
  double twice = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t next = (i + 1) % n;
    twice += (polygon[2 * i] - ox) * (polygon[2 * next + 1] - oy) - (polygon[2 * next] - ox) * (polygon[2 * i + 1] - oy);
  }
  return std::abs(twice) / 2;
}

double hausdorffDistance(const std::vector<double>& first, const std::vector<double>& second) {
  return std::max(directedHausdorff(first, second), directedHausdorff(second, first));
}

}  // namespace bench_support
