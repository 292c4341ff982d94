// Uploading the tile folder of an 8192 × 8192 map (cut by MapTiler into PNG tiles) to the local service
// running as its own process, through the uploader with its four workers: the wall time of one upload and
// "peak_MiB", how far this process's peak resident memory rose above what it held before the upload (the
// uploader keeps at most four files in memory).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_application.h"
#include "bench/local_service_process.h"
#include "platform/state/state.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/assets/asset_uploader.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"
#include "vtt_app/tabletop/assets/map_tiler.h"
#include "vtt_app/tabletop/debug/test_maps.h"

namespace {

double uploadBenchStatusMiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
  }
  return 0;
}

// The test map, painted like a real one, so the tiles are of a painted map's size.
QString uploadBenchTiles(QTemporaryDir& folder) {
  const QImage image = app::TestMaps::paint(8192, 8192);
  const QString picture = folder.filePath("map.png");
  if (!image.save(picture, "PNG")) return {};
  const QString tiles = folder.filePath("tiles");
  app::MapTiler::tileFileHere(picture, tiles);
  return tiles;
}

void BM_UploadMapTileFolder(benchmark::State& state) {
  ensureBenchApplication();
  LocalServiceProcess service;
  if (service.url().isEmpty()) {
    state.SkipWithError("the local service did not start");
    return;
  }
  QTemporaryDir folder;
  const QString tiles = uploadBenchTiles(folder);
  if (tiles.isEmpty()) {
    state.SkipWithError("the map could not be cut");
    return;
  }
  platform::ProviderContainer container(
      {platform::override(app::serverUrlProvider, service.url()),
       platform::override(app::refreshTokenStoreProvider,
                          std::shared_ptr<app::RefreshTokenStore>(std::make_shared<app::MemoryRefreshTokenStore>()))});
  std::shared_ptr<const app::AssetUploader> uploader;
  try {
    benchAwait(container.read(app::authProvider.future()));
    benchAwait(container.read(app::authProvider.notifier()).signInDev(QStringLiteral("Game Master")));
    uploader = container.read(app::homebrewAssetUploaderProvider);
  } catch (...) {
    state.SkipWithError("could not sign in");
    return;
  }
  double peakRise = 0;
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = uploadBenchStatusMiB("VmRSS");
    try {
      benchmark::DoNotOptimize(
          benchAwait(uploader->uploadFolder(QString(), tiles, app::AssetKind::map, 8192, 8192, std::nullopt)));
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      return;
    }
    peakRise = std::max(peakRise, uploadBenchStatusMiB("VmHWM") - before);
  }
  int files = 0;
  for (QDirIterator it(tiles, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next()) ++files;
  state.counters["files"] = files;
  state.counters["peak_MiB"] = peakRise;
}

BENCHMARK(BM_UploadMapTileFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
