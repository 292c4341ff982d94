// The 8192-pixel test map of the scene panel's benchmark scenes and 8K button: painting it (five sines a
// pixel, 192 MiB of RGB), and painting and tiling it into a fresh local asset library as the panel does,
// in its background worker (both in workers, as the app runs them). "paint_s" and "total_s" are wall
// seconds.
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <functional>

#include "bench/bench_application.h"
#include "vtt_app/tabletop/assets/local_asset_library.h"
#include "vtt_app/tabletop/assets/worker_task.h"
#include "vtt_app/tabletop/debug/test_maps.h"

namespace {

constexpr int testMapBenchSide = 8192;

// The map's width once it is in the library (QCoro::waitFor needs a result it can make empty).
QCoro::Task<int> ensuredTestMapWidth(app::LocalAssetLibrary& library) {
  const app::ImportedMap map = co_await app::TestMaps::ensureMap(library, testMapBenchSide);
  co_return map.map.width();
}

// Painted in a background worker, as the library's making does: the application's own thread may run its
// vector code slower (see app::inWorker).
QCoro::Task<int> paintedTestMapWidth() {
  const std::function<int()> paint = [] { return app::TestMaps::paint(testMapBenchSide, testMapBenchSide).width(); };
  co_return co_await app::inWorker(paint);
}

void BM_TestMapPaint(benchmark::State& state) {
  ensureBenchApplication();
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    benchmark::DoNotOptimize(QCoro::waitFor(paintedTestMapWidth()));
    state.counters["paint_s"] = static_cast<double>(clock.elapsed()) / 1000;
  }
}

void BM_TestMapPaintAndTile(benchmark::State& state) {
  ensureBenchApplication();
  for (auto _ : state) {
    QTemporaryDir root;
    app::LocalAssetLibrary library([path = root.path()]() -> QCoro::Task<QString> { co_return path; });
    QElapsedTimer clock;
    clock.start();
    const int width = QCoro::waitFor(ensuredTestMapWidth(library));
    state.counters["total_s"] = static_cast<double>(clock.elapsed()) / 1000;
    benchmark::DoNotOptimize(width);
  }
}

BENCHMARK(BM_TestMapPaint)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_TestMapPaintAndTile)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
