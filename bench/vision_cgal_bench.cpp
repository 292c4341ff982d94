// `VisibilityPolygon::compute` side by side with CGAL's exact triangular-expansion visibility (exact
// kernel), on the same walls and eyes: the benchmark dungeon and a random lattice of rooms, at a light's
// radius and at a far one that covers the whole map. Each set reports the per-eye median and 95th
// percentile time of both, their ratio, the largest area difference, CGAL's polygon clipped to the square
// ours is cut to, and that from the plain sweep over all walls, with the median corners and the share of
// eyes the walk through the walls' triangulation answered (the rest are swept). Both build their triangulation once per walls list,
// as the table caches its wall index; only queries are timed.
// CGAL stays in this one file: it is a measuring stick, never part of the app or the libraries.
// Its start-up check of the rounding modes fails under valgrind, which does not emulate them, and would stop
// every benchmark of the binary from being profiled there; the exact kernel's results do not depend on it
// outside valgrind.
#define CGAL_DISABLE_ROUNDING_MATH_CHECK
#include <CGAL/Arr_naive_point_location.h>
#include <CGAL/Arr_segment_traits_2.h>
#include <CGAL/Arrangement_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Triangular_expansion_visibility_2.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bench/room_lattice.h"
#include "tabletop_core/vision/benchmark_dungeon.h"
#include "tabletop_core/vision/sight_expansion.h"
#include "tabletop_core/vision/visibility_polygon.h"
#include "tabletop_core/vision/wall_index.h"

namespace {

using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using Traits = CGAL::Arr_segment_traits_2<Kernel>;
using Arrangement = CGAL::Arrangement_2<Traits>;
using Expansion = CGAL::Triangular_expansion_visibility_2<Arrangement, CGAL::Tag_true>;

using tabletop::VisibilityPolygon;
using tabletop::Wall;
using tabletop::WallIndex;
using tabletop::WallSight;
using tabletop::WorldPoint;

constexpr double cgalCell = 70;
constexpr double lightRadius = 8 * cgalCell;  // a torch: 4 cells bright, 4 dim
constexpr double farRadius = 12000;           // past every corner of either map
constexpr double frame = 30000;               // CGAL's outer box: beyond every square of every eye

// One map in both forms: the sweep's index and CGAL's arrangement with its triangulation built.
struct CgalMap {
  std::vector<Wall> walls;
  WallIndex index;
  Arrangement arrangement;
  Expansion expansion;
  std::vector<WorldPoint> eyes;
  std::vector<Arrangement::Face_const_handle> faces;  // the face of each eye

  CgalMap(std::vector<Wall> given, double size, unsigned seed) : walls(std::move(given)), index(walls, 4 * cgalCell) {
    std::vector<Kernel::Segment_2> segments;
    for (const Wall& wall : walls) {
      // Every wall of both maps stops sight for every eye or for none (open doors).
      if (wall.sightFrom(wall.midpoint()) == WallSight::none) continue;
      segments.emplace_back(Kernel::Point_2(wall.a().x(), wall.a().y()), Kernel::Point_2(wall.b().x(), wall.b().y()));
    }
    const Kernel::Point_2 corners[4] = {{-frame, -frame}, {frame, -frame}, {frame, frame}, {-frame, frame}};
    for (int i = 0; i < 4; ++i) segments.emplace_back(corners[i], corners[(i + 1) % 4]);
    CGAL::insert(arrangement, segments.begin(), segments.end());
    expansion.attach(arrangement);

    // Eyes anywhere on the map, kept only in a face's interior (CGAL's face query needs one) and off walls.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> place(0, size);
    CGAL::Arr_naive_point_location<Arrangement> locate(arrangement);
    while (eyes.size() < 200) {
      const WorldPoint eye(place(random), place(random));
      const bool nearWall = std::any_of(walls.begin(), walls.end(),
                                        [&](const Wall& w) { return eye.distanceToSegment(w.a(), w.b()) < 1; });
      if (nearWall) continue;
      const auto found = locate.locate(Kernel::Point_2(eye.x(), eye.y()));
      const auto* face = boost::get<Arrangement::Face_const_handle>(&found);
      if (!face || (*face)->is_unbounded()) continue;
      eyes.push_back(eye);
      faces.push_back(*face);
    }
    Arrangement warmUp;
    expansion.compute_visibility(Kernel::Point_2(eyes[0].x(), eyes[0].y()), faces[0], warmUp);
  }
};

CgalMap& cgalDungeon() {
  static CgalMap map(*tabletop::BenchmarkDungeon::generate().walls(), 8192, 31);
  return map;
}

CgalMap& cgalLattice() {
  static CgalMap map(bench_support::randomRoomLattice(), 30 * 256, 41);
  return map;
}

// The area of a polygon cut to the square of half-size h round the eye (Sutherland–Hodgman, one side at a
// time), the polygon given relative to the eye.
double clippedArea(std::vector<std::pair<double, double>> polygon, double h) {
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
      return std::pair{p.first + t * (q.first - p.first), p.second + t * (q.second - p.second)};
    };
    std::vector<std::pair<double, double>> kept;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const auto& p = polygon[i];
      const auto& q = polygon[(i + 1) % polygon.size()];
      if (inside(p)) kept.push_back(p);
      if (inside(p) != inside(q)) kept.push_back(cut(p, q));
    }
    polygon = std::move(kept);
  }
  double twice = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const auto& p = polygon[i];
    const auto& q = polygon[(i + 1) % polygon.size()];
    twice += p.first * q.second - q.first * p.second;
  }
  return std::abs(twice) / 2;
}

double sweepArea(const VisibilityPolygon& sight) {
  std::vector<std::pair<double, double>> relative;
  const std::vector<double>& p = sight.points();
  for (std::size_t i = 0; i < p.size(); i += 2)
    relative.emplace_back(p[i] - sight.origin().x(), p[i + 1] - sight.origin().y());
  return clippedArea(std::move(relative), sight.radius());
}

double cgalArea(const Arrangement& visible, WorldPoint eye, double h) {
  Arrangement::Face_const_handle face = visible.faces_begin();
  if (face->is_unbounded()) ++face;
  std::vector<std::pair<double, double>> relative;
  auto edge = face->outer_ccb();
  const auto first = edge;
  do {
    relative.emplace_back(CGAL::to_double(edge->source()->point().x()) - eye.x(),
                          CGAL::to_double(edge->source()->point().y()) - eye.y());
  } while (++edge != first);
  return clippedArea(std::move(relative), h);
}

// Seconds of this thread's processor time per call of f, the best of a few short runs: the machine may be
// shared, and wall-clock time would count the turns of other programs.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class F>
double secondsPerCall(F&& f, int calls) {
  double best = std::numeric_limits<double>::infinity();
  for (int run = 0; run < 3; ++run) {
    const double start = threadSeconds();
    for (int i = 0; i < calls; ++i) f();
    best = std::min(best, (threadSeconds() - start) / calls);
  }
  return best;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The value 95 % of the others lie at or below: the nearest rank.
double percentile95(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(values.size())));
  return values[std::max<std::size_t>(rank, 1) - 1];
}

void compareWithCgal(benchmark::State& state, CgalMap& map, double radius) {
  std::vector<double> sweepTimes;
  std::vector<double> cgalTimes;
  double largestDifference = 0;
  double largestShare = 0;
  std::vector<double> corners;
  std::size_t walked = 0;
  std::vector<double> walkedCorners;
  double largestPlainShare = 0;
  for (auto _ : state) {
    sweepTimes.clear();
    cgalTimes.clear();
    corners.clear();
    walked = 0;
    Arrangement visible;
    for (std::size_t i = 0; i < map.eyes.size(); ++i) {
      const WorldPoint eye = map.eyes[i];
      const Kernel::Point_2 query(eye.x(), eye.y());
      sweepTimes.push_back(secondsPerCall(
          [&] { benchmark::DoNotOptimize(VisibilityPolygon::compute(eye, map.index, radius).points().data()); }, 20));
      cgalTimes.push_back(secondsPerCall([&] { map.expansion.compute_visibility(query, map.faces[i], visible); }, 3));
      const VisibilityPolygon sight = VisibilityPolygon::compute(eye, map.index, radius);
      corners.push_back(static_cast<double>(sight.cornerCount()));
      const tabletop::WallTriangulation* mesh = map.index.triangulation();
      if (mesh && tabletop::expandSight(eye, *mesh, map.index.walls(), radius, walkedCorners)) ++walked;
      const double plainArea = sweepArea(VisibilityPolygon::computePlain(eye, map.index, radius));
      const double ours = sweepArea(sight);
      const double theirs = cgalArea(visible, eye, radius);
      largestDifference = std::max(largestDifference, std::abs(ours - theirs));
      largestShare = std::max(largestShare, std::abs(ours - theirs) / std::max(theirs, 1.0));
      largestPlainShare = std::max(largestPlainShare, std::abs(ours - plainArea) / std::max(plainArea, 1.0));
    }
  }
  const double sweepMedian = median(sweepTimes);
  const double cgalMedian = median(cgalTimes);
  state.counters["eyes"] = static_cast<double>(map.eyes.size());
  state.counters["sweep_us"] = sweepMedian * 1e6;
  state.counters["cgal_us"] = cgalMedian * 1e6;
  state.counters["sweep_p95_us"] = percentile95(sweepTimes) * 1e6;
  state.counters["cgal_p95_us"] = percentile95(cgalTimes) * 1e6;
  state.counters["ratio"] = cgalMedian / sweepMedian;
  state.counters["corners"] = median(corners);
  state.counters["walked_share"] = static_cast<double>(walked) / static_cast<double>(map.eyes.size());
  state.counters["max_plain_share"] = largestPlainShare;
  state.counters["max_area_diff"] = largestDifference;
  state.counters["max_area_share"] = largestShare;
}

void BM_CgalDungeonLightRadius(benchmark::State& state) { compareWithCgal(state, cgalDungeon(), lightRadius); }
BENCHMARK(BM_CgalDungeonLightRadius)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CgalDungeonFarRadius(benchmark::State& state) { compareWithCgal(state, cgalDungeon(), farRadius); }
BENCHMARK(BM_CgalDungeonFarRadius)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CgalLatticeLightRadius(benchmark::State& state) { compareWithCgal(state, cgalLattice(), lightRadius); }
BENCHMARK(BM_CgalLatticeLightRadius)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CgalLatticeFarRadius(benchmark::State& state) { compareWithCgal(state, cgalLattice(), farRadius); }
BENCHMARK(BM_CgalLatticeFarRadius)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
