// Tiling an 8192 × 8192 map picture into its pyramid (2048-pixel tiles), as JPEG and as PNG, beside
// libvips doing the same job in the same run (`vips dzsave`, same tile size, no overlap, same tile format
// and settings, stopping at one tile). The goal is at most 1.5 × vips's wall time. Both use every core
// they are given, so the figures are wall time. "tile_MiB" is the size of the PNG tiles written.
//
// The largest maps the tiler takes, 16384 × 6103 (its widest band at its most pixels) as PNG and JPEG and the
// largest lossless WebP, and a 16000 × 16000 PNG of one colour (under 1 MB) that it refuses from its header:
// "peak_MiB" is how far the process's peak resident memory rose above what it held before the tiling.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <png.h>
#include <webp/encode.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "vtt_app/tabletop/assets/map_tiler.h"

namespace {

constexpr int tiledSide = 8192;

QTemporaryDir& tilerBenchFolder() {
  static QTemporaryDir folder;
  return folder;
}

// Rooms of flat colour with grain, like a painted map: neither trivially compressible nor pure noise.
QImage tilerBenchPicture(int side = tiledSide, int height = 0) {
  QImage image(side, height > 0 ? height : side, QImage::Format_RGB32);
  std::mt19937 random(11);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < side; ++x) {
      const std::uint32_t room = static_cast<std::uint32_t>((x / 300) * 37 + (y / 260) * 91);
      const std::uint32_t grain = random() & 15;
      line[x] = 0xFF000000u | (((room * 53) & 0xC0) + grain) << 16 | (((room * 29) & 0xC0) + grain) << 8 |
                (((room * 17) & 0xC0) + grain);
    }
  }
  return image;
}

// Soft light from a few lamps over a floor shaded from one side to the other, without grain: the smooth kind
// of picture where the PNG row filter matters most.
QImage smoothBenchPicture(int side = tiledSide) {
  QImage image(side, side, QImage::Format_RGB32);
  const double lamps[][3] = {{0.2, 0.3, 0.25}, {0.7, 0.6, 0.3}, {0.4, 0.85, 0.2}};
  for (int y = 0; y < side; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < side; ++x) {
      const double u = double(x) / side;
      const double v = double(y) / side;
      double light = 0.15 + 0.2 * v;
      for (const auto& lamp : lamps) {
        const double dx = u - lamp[0];
        const double dy = v - lamp[1];
        light += 0.5 * std::exp(-(dx * dx + dy * dy) / (lamp[2] * lamp[2]));
      }
      light = std::min(light, 1.0);
      const auto channel = [&](double tint) { return std::uint32_t(std::lround(255 * light * tint)); };
      line[x] = 0xFF000000u | channel(0.95) << 16 | channel(0.8 + 0.15 * u) << 8 | channel(0.55 + 0.3 * v);
    }
  }
  return image;
}

QString smoothBenchFile() {
  const QString path = tilerBenchFolder().filePath("smooth.png");
  if (!QFile::exists(path)) QImageWriter(path, "png").write(smoothBenchPicture());
  return path;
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

qint64 folderBytes(const QString& folder) {
  qint64 bytes = 0;
  for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
    bytes += entry.isDir() ? folderBytes(entry.filePath()) : entry.size();
  }
  return bytes;
}

// A line "<key>: <n> kB" of /proc/self/status, in MiB.
double procStatusMiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
  }
  return 0;
}

// Starts a new peak of resident memory (Linux); gives what is resident now. What the allocator still holds of
// freed memory (the pictures the files were made from) goes back first, or a tiling would reuse it unseen.
double resetPeakMemoryMiB() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  return procStatusMiB("VmRSS");
}

void tilePictureFile(benchmark::State& state, const QString& picture) {
  double peakRise = 0;
  qint64 tileBytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QString output = freshTilerOutput();
    const double before = resetPeakMemoryMiB();
    state.ResumeTiming();
    benchmark::DoNotOptimize(app::MapTiler::tileFileHere(picture, output));
    state.PauseTiming();
    peakRise = std::max(peakRise, procStatusMiB("VmHWM") - before);
    tileBytes = folderBytes(output);
    QDir(output).removeRecursively();
    state.ResumeTiming();
  }
  state.counters["encoders"] = app::MapTiler::parallelEncoders();
  state.counters["peak_MiB"] = peakRise;
  state.counters["process_peak_MiB"] = procStatusMiB("VmHWM");
  state.counters["tile_MiB"] = double(tileBytes) / (1 << 20);
}

void tileWithMapTiler(benchmark::State& state, const char* format) { tilePictureFile(state, tilerBenchFile(format)); }

QString writtenBenchFile(const QString& name, const QByteArray& bytes) {
  if (bytes.isEmpty()) return {};
  const QString path = tilerBenchFolder().filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
  return path;
}

QByteArray largeWebpOf(const QImage& picture, bool lossless) {
  WebPConfig config;
  WebPPicture webp;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&webp)) return {};
  config.method = 0;
  config.lossless = lossless ? 1 : 0;
  config.quality = lossless ? 0 : 90;
  config.thread_level = 1;
  // A lossy picture this large overflows VP8's partitions (512 KiB of modes, 16 MiB of each part of the
  // coefficients) unless its modes are coded coarser and its coefficients spread over eight parts.
  config.partition_limit = 100;
  config.segments = 1;
  config.partitions = 3;
  webp.width = picture.width();
  webp.height = picture.height();
  webp.use_argb = 1;
  WebPMemoryWriter written;
  WebPMemoryWriterInit(&written);
  webp.writer = WebPMemoryWrite;
  webp.custom_ptr = &written;
  QByteArray bytes;
  if (WebPPictureImportBGRX(&webp, picture.constBits(), int(picture.bytesPerLine())) && WebPEncode(&config, &webp)) {
    bytes = QByteArray(reinterpret_cast<const char*>(written.mem), qsizetype(written.size));
  }
  WebPPictureFree(&webp);
  WebPMemoryWriterClear(&written);
  return bytes;
}

constexpr int largestWidth = 16384;
constexpr int largestHeight = 6103;
constexpr int losslessSide = 5656;
constexpr int bombSide = 16000;

// A PNG of one colour, written a row at a time so the picture is never held: a small file of a huge map.
QString bombPngFile() {
  const QString path = tilerBenchFolder().filePath("bomb.png");
  if (QFile::exists(path)) return path;
  FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
  if (out == nullptr) return {};
  png_structp encoder = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(encoder);
  const std::vector<unsigned char> row(std::size_t{bombSide} * 3, 0x40);
  if (setjmp(png_jmpbuf(encoder)) == 0) {
    png_init_io(encoder, out);
    png_set_IHDR(encoder, info, bombSide, bombSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(encoder, 9);
    png_write_info(encoder, info);
    for (int y = 0; y < bombSide; ++y) png_write_row(encoder, row.data());
    png_write_end(encoder, nullptr);
  }
  png_destroy_write_struct(&encoder, &info);
  std::fclose(out);
  return path;
}

// The largest accepted maps as PNG, JPEG and lossless WebP files, made once; the pictures are not kept.
struct LargeMapFiles {
  QString png;
  QString jpeg;
  QString lossless;
};

QString jpegBenchFile(const QString& name, const QImage& picture) {
  const QString path = tilerBenchFolder().filePath(name);
  QImageWriter writer(path, "jpeg");
  writer.setQuality(90);
  return writer.write(picture) ? path : QString();
}

const LargeMapFiles& largeMapFiles() {
  static const LargeMapFiles files = [] {
    LargeMapFiles made;
    {
      const QImage picture = tilerBenchPicture(largestWidth, largestHeight);
      made.png = writtenBenchFile("largest.png", app::MapTiler::encode(picture, "png"));
      made.jpeg = jpegBenchFile("largest.jpg", picture);
    }
    made.lossless = writtenBenchFile("largest-lossless.webp", largeWebpOf(tilerBenchPicture(losslessSide), true));
    return made;
  }();
  return files;
}

void tileLargeMap(benchmark::State& state, QString LargeMapFiles::*file) {
  const QString picture = largeMapFiles().*file;
  if (picture.isEmpty()) {
    state.SkipWithError("the large map could not be made");
    return;
  }
  tilePictureFile(state, picture);
}

// The bomb is refused: what is timed and measured is the refusal (or, where it is taken, the tiling).
void BM_MapTilerBombPng16000(benchmark::State& state) {
  const QString picture = bombPngFile();
  if (picture.isEmpty()) {
    state.SkipWithError("the bomb could not be made");
    return;
  }
  double peakRise = 0;
  bool refused = false;
  for (auto _ : state) {
    state.PauseTiming();
    const QString output = freshTilerOutput();
    const double before = resetPeakMemoryMiB();
    state.ResumeTiming();
    try {
      benchmark::DoNotOptimize(app::MapTiler::tileFileHere(picture, output));
    } catch (const app::UnsupportedImageException&) {
      refused = true;
    }
    state.PauseTiming();
    peakRise = std::max(peakRise, procStatusMiB("VmHWM") - before);
    QDir(output).removeRecursively();
    state.ResumeTiming();
  }
  state.counters["peak_MiB"] = peakRise;
  state.counters["refused"] = refused ? 1 : 0;
  state.counters["file_KiB"] = double(QFileInfo(picture).size()) / 1024;
}

void tileWithVips(benchmark::State& state, const QString& picture, const QString& suffix) {
  const QString vips = QStandardPaths::findExecutable("vips");
  if (vips.isEmpty()) {
    state.SkipWithError("vips is not installed (Debian's libvips-tools)");
    return;
  }
  qint64 tileBytes = 0;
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
    tileBytes = folderBytes(output + "_files");
    QDir(output + "_files").removeRecursively();
    QFile::remove(output + ".dzi");
    state.ResumeTiming();
  }
  state.counters["tile_MiB"] = double(tileBytes) / (1 << 20);
}

void BM_MapTilerJpeg8192(benchmark::State& state) { tileWithMapTiler(state, "jpeg"); }
void BM_VipsDzsaveJpeg8192(benchmark::State& state) { tileWithVips(state, tilerBenchFile("jpeg"), ".jpg[Q=90]"); }
void BM_MapTilerPng8192(benchmark::State& state) { tileWithMapTiler(state, "png"); }
void BM_VipsDzsavePng8192(benchmark::State& state) { tileWithVips(state, tilerBenchFile("png"), ".png[compression=1]"); }
void BM_MapTilerSmoothPng8192(benchmark::State& state) { tilePictureFile(state, smoothBenchFile()); }
void BM_VipsDzsaveSmoothPng8192(benchmark::State& state) {
  tileWithVips(state, smoothBenchFile(), ".png[compression=1]");
}

// One 2048² PNG tile on one thread: the encoder alone, less swayed than the tilings by what else the machine runs.
void encodePngTile(benchmark::State& state, const QImage& picture) {
  const QImage tile = picture.copy(0, 0, 2048, 2048);
  qsizetype bytes = 0;
  for (auto _ : state) bytes = app::MapTiler::encode(tile, "png").size();
  state.counters["tile_KiB"] = double(bytes) / 1024;
}

void BM_EncodePngTile(benchmark::State& state) { encodePngTile(state, tilerBenchPicture(2048)); }
void BM_EncodeSmoothPngTile(benchmark::State& state) { encodePngTile(state, smoothBenchPicture(2048)); }

void BM_MapTilerLargestPng(benchmark::State& state) { tileLargeMap(state, &LargeMapFiles::png); }
void BM_MapTilerLargestJpeg(benchmark::State& state) { tileLargeMap(state, &LargeMapFiles::jpeg); }
void BM_MapTilerLargestLosslessWebp(benchmark::State& state) { tileLargeMap(state, &LargeMapFiles::lossless); }

BENCHMARK(BM_MapTilerJpeg8192)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_VipsDzsaveJpeg8192)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MapTilerPng8192)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_VipsDzsavePng8192)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MapTilerSmoothPng8192)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_VipsDzsaveSmoothPng8192)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_EncodePngTile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeSmoothPngTile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapTilerLargestPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_MapTilerLargestJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_MapTilerLargestLosslessWebp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_MapTilerBombPng16000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
