// `VisibilityPolygon::compute` side by side with CGAL's exact triangular-expansion visibility (exact
// kernel), on the same walls and eyes: the benchmark dungeon and a random lattice of rooms, at a light's
// radius and at a far one that covers the whole map. Each set reports the per-eye median and 95th
// percentile time of both, their ratio, the largest area difference, CGAL's polygon clipped to the square
// ours is cut to, and that from the plain sweep over all walls, with the median corners and the share of
// eyes the walk through the walls' triangulation answered (the rest are swept), and the Hausdorff
// distance between the two outlines. Both build their triangulation once per walls list, as the table
// caches its wall index; only queries are timed.
// CGAL itself stays behind bench/cgal_sight.h, which also gives the comparison's sets of eyes: random ones
// and ones exactly on grid lines, where collinear wall ends line up with the eye.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bench/cgal_sight.h"
#include "tabletop_core/vision/sight_expansion.h"
#include "tabletop_core/vision/visibility_polygon.h"
#include "tabletop_core/vision/wall_index.h"

namespace {

using bench_support::ComparisonMap;
using tabletop::VisibilityPolygon;
using tabletop::WorldPoint;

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

double sweepArea(const VisibilityPolygon& sight) {
  return bench_support::polygonArea(bench_support::clippedToSquare(sight.points(), sight.origin(), sight.radius()));
}

void compareWithCgal(benchmark::State& state, ComparisonMap& map, const std::vector<WorldPoint>& eyes, double radius) {
  std::vector<double> sweepTimes;
  std::vector<double> cgalTimes;
  double largestDifference = 0;
  double largestShare = 0;
  double largestHausdorff = 0;
  std::vector<double> corners;
  std::size_t walked = 0;
  std::vector<double> walkedCorners;
  double largestPlainShare = 0;
  for (auto _ : state) {
    sweepTimes.clear();
    cgalTimes.clear();
    corners.clear();
    walked = 0;
    for (const WorldPoint eye : eyes) {
      sweepTimes.push_back(secondsPerCall(
          [&] { benchmark::DoNotOptimize(VisibilityPolygon::compute(eye, map.index, radius).points().data()); }, 20));
      cgalTimes.push_back(secondsPerCall([&] { map.cgal.compute(eye); }, 3));
      const std::vector<double> theirOutline = bench_support::clippedToSquare(map.cgal.lastOutline(), eye, radius);
      const VisibilityPolygon sight = VisibilityPolygon::compute(eye, map.index, radius);
      corners.push_back(static_cast<double>(sight.cornerCount()));
      const tabletop::WallTriangulation* mesh = map.index.triangulation();
      if (mesh && tabletop::expandSight(eye, *mesh, map.index.walls(), radius, walkedCorners)) ++walked;
      const double plainArea = sweepArea(VisibilityPolygon::computePlain(eye, map.index, radius));
      const double ours = sweepArea(sight);
      const double theirs = bench_support::polygonArea(theirOutline);
      largestDifference = std::max(largestDifference, std::abs(ours - theirs));
      largestShare = std::max(largestShare, std::abs(ours - theirs) / std::max(theirs, 1.0));
      largestPlainShare = std::max(largestPlainShare, std::abs(ours - plainArea) / std::max(plainArea, 1.0));
      largestHausdorff = std::max(largestHausdorff, bench_support::hausdorffDistance(sight.points(), theirOutline));
    }
  }
  const double sweepMedian = median(sweepTimes);
  const double cgalMedian = median(cgalTimes);
  state.counters["eyes"] = static_cast<double>(eyes.size());
  state.counters["sweep_us"] = sweepMedian * 1e6;
  state.counters["cgal_us"] = cgalMedian * 1e6;
  state.counters["sweep_p95_us"] = percentile95(sweepTimes) * 1e6;
  state.counters["cgal_p95_us"] = percentile95(cgalTimes) * 1e6;
  state.counters["ratio"] = cgalMedian / sweepMedian;
  state.counters["corners"] = median(corners);
  state.counters["walked_share"] = static_cast<double>(walked) / static_cast<double>(eyes.size());
  state.counters["max_plain_share"] = largestPlainShare;
  state.counters["max_area_diff"] = largestDifference;
  state.counters["max_area_share"] = largestShare;
  state.counters["max_hausdorff"] = largestHausdorff;
}

// One benchmark per map, set of eyes and radius.
#define CGAL_COMPARISON(name, map, eyes, radius)                                                      \
  void BM_Cgal##name(benchmark::State& state) { compareWithCgal(state, bench_support::map(), bench_support::map().eyes, radius); } \
  BENCHMARK(BM_Cgal##name)->Iterations(1)->Unit(benchmark::kMillisecond)

CGAL_COMPARISON(DungeonLightRadius, comparisonDungeon, randomEyes, bench_support::comparisonLightRadius);
CGAL_COMPARISON(DungeonFarRadius, comparisonDungeon, randomEyes, bench_support::comparisonFarRadius);
CGAL_COMPARISON(LatticeLightRadius, comparisonLattice, randomEyes, bench_support::comparisonLightRadius);
CGAL_COMPARISON(LatticeFarRadius, comparisonLattice, randomEyes, bench_support::comparisonFarRadius);
CGAL_COMPARISON(DungeonGridLinesLightRadius, comparisonDungeon, gridEyes, bench_support::comparisonLightRadius);
CGAL_COMPARISON(DungeonGridLinesFarRadius, comparisonDungeon, gridEyes, bench_support::comparisonFarRadius);
CGAL_COMPARISON(LatticeGridLinesLightRadius, comparisonLattice, gridEyes, bench_support::comparisonLightRadius);
CGAL_COMPARISON(LatticeGridLinesFarRadius, comparisonLattice, gridEyes, bench_support::comparisonFarRadius);

}  // namespace
