// Tiling an 8192 × 8192 map picture into its pyramid (2048-pixel tiles), as JPEG and as PNG, beside
// libvips doing the same job in the same run (`vips dzsave`, same tile size, no overlap, same tile format
// and settings, stopping at one tile). The goal is at most 1.5 × vips's wall time. Both use every core
// they are given, so the figures are wall time.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <random>

#include "vtt_app/tabletop/assets/map_tiler.h"

namespace {

constexpr int tiledSide = 8192;

QTemporaryDir& tilerBenchFolder() {
  static QTemporaryDir folder;
  return folder;
}

// Rooms of flat colour with grain, like a painted map: neither trivially compressible nor pure noise.
QImage tilerBenchPicture() {
  QImage image(tiledSide, tiledSide, QImage::Format_RGB32);
  std::mt19937 random(11);
  for (int y = 0; y < tiledSide; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < tiledSide; ++x) {
      const std::uint32_t room = static_cast<std::uint32_t>((x / 300) * 37 + (y / 260) * 91);
      const std::uint32_t grain = random() & 15;
      line[x] = 0xFF000000u | (((room * 53) & 0xC0) + grain) << 16 | (((room * 29) & 0xC0) + grain) << 8 |
                (((room * 17) & 0xC0) + grain);
    }
  }
  return image;
}

// The picture as a file of `format` ("jpeg" at quality 90 or "png"), written once.
QString tilerBenchFile(const char* format) {
  static QImage picture = tilerBenchPicture();
  const QString path = tilerBenchFolder().filePath(QString("map.") + format);
  if (!QFile::exists(path)) {
    QImageWriter writer(path, format);
    if (QByteArray(format) == "jpeg") writer.setQuality(90);
    writer.write(picture);
  }
  return path;
}

QString freshTilerOutput() {
  static int made = 0;
  const QString path = tilerBenchFolder().filePath("out-" + QString::number(++made));
  QDir(path).removeRecursively();
  return path;
}

void tileWithMapTiler(benchmark::State& state, const char* format) {
  const QString picture = tilerBenchFile(format);
  for (auto _ : state) {
    state.PauseTiming();
    const QString output = freshTilerOutput();
    state.ResumeTiming();
    benchmark::DoNotOptimize(app::MapTiler::tileFileHere(picture, output));
    state.PauseTiming();
    QDir(output).removeRecursively();
    state.ResumeTiming();
  }
  state.counters["encoders"] = app::MapTiler::parallelEncoders();
}

void tileWithVips(benchmark::State& state, const char* format, const QString& suffix) {
  const QString vips = QStandardPaths::findExecutable("vips");
  if (vips.isEmpty()) {
    state.SkipWithError("vips is not installed (Debian's libvips-tools)");
    return;
  }
  const QString picture = tilerBenchFile(format);
  for (auto _ : state) {
    state.PauseTiming();
    const QString output = freshTilerOutput();
    state.ResumeTiming();
    QProcess process;
    process.start(vips, {"dzsave", picture, output, "--tile-size", "2048", "--overlap", "0", "--depth", "onetile",
                         "--suffix", suffix});
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
      state.SkipWithError(("vips failed: " + process.readAllStandardError()).constData());
      return;
    }
    state.PauseTiming();
    QDir(output + "_files").removeRecursively();
    QFile::remove(output + ".dzi");
    state.ResumeTiming();
  }
}

void BM_MapTilerJpeg8192(benchmark::State& state) { tileWithMapTiler(state, "jpeg"); }
void BM_VipsDzsaveJpeg8192(benchmark::State& state) { tileWithVips(state, "jpeg", ".jpg[Q=90]"); }
void BM_MapTilerPng8192(benchmark::State& state) { tileWithMapTiler(state, "png"); }
void BM_VipsDzsavePng8192(benchmark::State& state) { tileWithVips(state, "png", ".png[compression=1]"); }

BENCHMARK(BM_MapTilerJpeg8192)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_VipsDzsaveJpeg8192)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MapTilerPng8192)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_VipsDzsavePng8192)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
