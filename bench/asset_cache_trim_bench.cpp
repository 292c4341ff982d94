// Trimming an asset cache of 20,000 files in 200 asset folders (100 files of 1 KiB each, every folder last
// used a day or more ago) on the cache's worker, from a bound set to half its size down to 90 % of that:
// the wall time of one trim, which deletes 110 folders. The cache is made anew before each run, untimed.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "base/json.h"
#include "base/timestamp.h"
#include "bench/bench_application.h"
#include "bench/local_service_process.h"
#include "vtt_app/assets/asset_cache_index.h"

namespace {

constexpr int kTrimBenchFolders = 200;
constexpr int kTrimBenchFilesPerFolder = 100;
constexpr std::int64_t kTrimBenchFileBytes = 1024;

bool makeTrimBenchCache(const QString& root) {
  const QByteArray bytes(kTrimBenchFileBytes, 't');
  const std::int64_t dayAgo = base::Timestamp::now().millis() - std::int64_t{24} * 60 * 60 * 1000;
  base::Json assets = base::Json::object();
  for (int folder = 0; folder < kTrimBenchFolders; ++folder) {
    const QString id = QStringLiteral("map-%1").arg(folder);
    for (int file = 0; file < kTrimBenchFilesPerFolder; ++file) {
      const QString level = QStringLiteral("%1/%2").arg(root, id) + QStringLiteral("/%1").arg(file / 25);
      if (!QDir().mkpath(level)) return false;
      QFile tile(level + QStringLiteral("/%1_0.png").arg(file));
      if (!tile.open(QIODevice::WriteOnly) || tile.write(bytes) != bytes.size()) return false;
    }
    assets[id.toStdString()] = {{"bytes", kTrimBenchFilesPerFolder * kTrimBenchFileBytes}, {"lastUse", dayAgo - folder}};
  }
  QFile index(root + QLatin1Char('/') + app::AssetCacheIndex::fileName);
  const std::string text = base::Json{{"assets", assets}}.dump();
  return index.open(QIODevice::WriteOnly) && index.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

void BM_TrimAssetCache(benchmark::State& state) {
  ensureBenchApplication();
  const std::int64_t total = std::int64_t{kTrimBenchFolders} * kTrimBenchFilesPerFolder * kTrimBenchFileBytes;
  int left = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto root = std::make_unique<QTemporaryDir>();
    if (!root->isValid() || !makeTrimBenchCache(root->path())) {
      state.SkipWithError("the cache could not be made");
      return;
    }
    std::shared_ptr<app::AssetCacheIndex> index = app::AssetCacheIndex::of(root->path());
    benchAwait(index->save());  // the index file read
    index->setLimit(total / 2);
    state.ResumeTiming();
    benchAwait(index->trim());
    state.PauseTiming();
    left = static_cast<int>(QDir(root->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    index.reset();
    root.reset();
    state.ResumeTiming();
  }
  state.counters["folders_left"] = left;
}

BENCHMARK(BM_TrimAssetCache)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
