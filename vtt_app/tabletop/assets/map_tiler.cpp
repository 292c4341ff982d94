#include "vtt_app/tabletop/assets/map_tiler.h"

#include <qcoro/qcorofuture.h>
#include <png.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QImageReader>
#include <QImageWriter>
#include <QRect>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/game/large_image.h"
#include "vtt_app/app/whole_file.h"
#include "vtt_app/tabletop/assets/map_band_reader.h"
#include "vtt_app/tabletop/assets/webp_picture.h"
#include "vtt_app/tabletop/assets/worker_task.h"

namespace app {

namespace {

constexpr const char* kNotAPicture = "Not a PNG, JPEG or WebP image";
constexpr int kTokenSide = 512;
constexpr int kCoverWidth = 1280;
constexpr int kCoverHeight = 720;
constexpr int kJpegQuality = 90;
// Qt's PNG writer takes a quality and maps it to a zlib level as (100 − quality) × 9 / 91: 85 gives level 1.
constexpr int kPngQualityForLevel1 = 85;
// Every how many rows the tile's filter is chosen from: a sample is enough to tell a picture smooth across
// from one smooth downwards, and choosing per row costs more than it gains on a tile of one picture.
constexpr int kTilePngFilterSampleStep = 8;
// The largest band of a map (8192 pixels wide) read while the encodings of the one before still run.
constexpr std::int64_t kOverlappedBandBytes = std::int64_t{64} << 20;

enum class TilerDecoder { jpeg, png, other };

struct TilerPicture {
  QImage image;
  TilerDecoder decoder = TilerDecoder::other;
};

// The reader of a PNG or JPEG picture, recognised from its bytes; none for anything else. WebP pictures are
// recognised and read apart from Qt (webp_picture.h).
std::optional<QByteArray> tilerFormatOf(QBuffer& buffer) {
  const QByteArray format = QImageReader::imageFormat(&buffer).toLower();
  if (format == "png" || format == "jpeg") return format;
  return std::nullopt;
}

// A reader of the bytes' PNG or JPEG picture whose header gave a size; the buffer must outlive it.
struct TilerReader {
  QByteArray format;
  std::unique_ptr<QImageReader> reader;
  QSize size;
};

TilerReader openTilerReader(QBuffer& buffer) {
  const std::optional<QByteArray> format = tilerFormatOf(buffer);
  if (!format) throw UnsupportedImageException(kNotAPicture);
  auto reader = std::make_unique<QImageReader>(&buffer, *format);
  reader->setDecideFormatFromContent(false);
  const QSize size = reader->size();
  if (!size.isValid() || size.isEmpty()) throw UnsupportedImageException(kNotAPicture);
  return {*format, std::move(reader), size};
}

WebpHeader webpHeaderOf(const QByteArray& bytes) {
  const std::optional<WebpHeader> header = readWebpHeader(bytes);
  if (!header) throw UnsupportedImageException(kNotAPicture);
  return *header;
}

// Every decoder is held to the same cap, counted at 4 bytes a pixel whatever it decodes to.
void checkTilerPictureSize(QSize size) {
  const std::int64_t decodedBytes = std::int64_t{size.width()} * size.height() * 4;
  if (decodedBytes > MapTiler::maxDecodedBytes) {
    throw UnsupportedImageException("Could not read the image: The picture is too large: " +
                                    std::to_string(size.width()) + " x " + std::to_string(size.height()));
  }
}

// libwebp writes the frame straight into the picture, so the picture is the only copy the tiler makes.
QImage decodeTilerWebp(const QByteArray& bytes) {
  const WebpHeader header = webpHeaderOf(bytes);
  checkTilerPictureSize(header.size);
  QImage image = platform::largeImage(header.size, webpPictureFormat(header));
  if (image.isNull()) throw std::runtime_error("Not enough memory for a map picture");
  const std::string error = decodeWebpInto(bytes, image);
  if (!error.empty()) throw UnsupportedImageException("Could not read the image: " + error);
  return image;
}

TilerPicture decodeTilerPicture(const QByteArray& bytes) {
  if (looksLikeWebp(bytes)) return {decodeTilerWebp(bytes), TilerDecoder::other};
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  TilerReader opened = openTilerReader(buffer);
  QImageReader& reader = *opened.reader;
  checkTilerPictureSize(opened.size);
  // Qt refuses pictures over its allocation limit unless they are read into a picture of the right size
  // and format; the JPEG and PNG readers honour one made here, so large maps load without raising the
  // process-wide limit that guards pictures from the service.
  QImage image;
  const QImage::Format predicted = reader.imageFormat();
  if (predicted != QImage::Format_Invalid) image = platform::largeImage(opened.size, predicted);
  if (!reader.read(&image) || image.isNull()) {
    throw UnsupportedImageException(("Could not read the image: " + reader.errorString()).toStdString());
  }
  return {std::move(image), opened.format == "jpeg" ? TilerDecoder::jpeg : TilerDecoder::png};
}

// Averaging resize (Qt's smooth scaling to a smaller size is an area average).
QImage averagedResize(const QImage& image, int width, int height) {
  return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

int tilerBytesPerPixel(QImage::Format format) {
  switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
      return 4;
    case QImage::Format_RGB888:
      return 3;
    case QImage::Format_Grayscale8:
      return 1;
    default:
      return 0;
  }
}

// Rows [halfTop, ...) of the next pyramid level from `rows` of plain pixels, which start at row 2 × halfTop of
// their level and end on an even row or at its bottom: each pixel the average of the 2 × 2 block it covers (of
// what the block holds at the right and bottom edges). One pass, much faster than a general resize, and it
// leaves the picture in its format.
void halveRowsInto(const QImage& rows, QImage& half, int halfTop) {
  const int bytesPerPixel = tilerBytesPerPixel(rows.format());
  const int width = half.width();
  const int height = (rows.height() + 1) / 2;
  const int lastX = rows.width() - 1;
  const int lastY = rows.height() - 1;
  for (int y = 0; y < height; ++y) {
    const uchar* top = rows.constScanLine(2 * y);
    const uchar* bottom = rows.constScanLine(std::min(2 * y + 1, lastY));
    uchar* out = half.scanLine(halfTop + y);
    for (int x = 0; x < width; ++x) {
      const int left = 2 * x * bytesPerPixel;
      const int right = std::min(2 * x + 1, lastX) * bytesPerPixel;
      for (int c = 0; c < bytesPerPixel; ++c) {
        const int sum = top[left + c] + top[right + c] + bottom[left + c] + bottom[right + c];
        out[x * bytesPerPixel + c] = static_cast<uchar>((sum + 2) / 4);
      }
    }
  }
}

QImage halfLevelPicture(QSize size, QImage::Format format) {
  QImage half = platform::largeImage(size, format);
  if (half.isNull()) throw std::runtime_error("Not enough memory for a map level");
  return half;
}

// The next pyramid level, ceil(w / 2) × ceil(h / 2), of a whole level picture.
QImage halvedLevel(const QImage& image, int width, int height) {
  if (tilerBytesPerPixel(image.format()) == 0 || width != (image.width() + 1) / 2 ||
      height != (image.height() + 1) / 2) {
    return averagedResize(image, width, height);
  }
  QImage half = halfLevelPicture(QSize(width, height), image.format());
  halveRowsInto(image, half, 0);
  return half;
}

// What libpng's callbacks need: where the bytes go and the text of an error.
struct TilePngOutput {
  QByteArray* png;
  char error[200];
};

void writeTilePngBytes(png_structp encoder, png_bytep bytes, png_size_t length) {
  static_cast<TilePngOutput*>(png_get_io_ptr(encoder))->png->append(reinterpret_cast<const char*>(bytes),
                                                                     static_cast<qsizetype>(length));
}

void flushTilePng(png_structp /*encoder*/) {}

[[noreturn]] void failTilePng(png_structp encoder, png_const_charp message) {
  auto* output = static_cast<TilePngOutput*>(png_get_error_ptr(encoder));
  const std::size_t length = std::min(std::strlen(message), sizeof output->error - 1);
  std::memcpy(output->error, message, length);
  output->error[length] = '\0';
  png_longjmp(encoder, 1);
}

void warnTilePng(png_structp /*encoder*/, png_const_charp /*message*/) {}

// The PNG's own bytes of row `y`: the scan line itself, or `repacked` filled from it.
const unsigned char* tilePngRow(const QImage& image, int y, int channels, unsigned char* repacked) {
  const uchar* line = image.constScanLine(y);
  const int width = image.width();
  if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32) {
    const auto* argb = reinterpret_cast<const QRgb*>(line);
    for (int x = 0; x < width; ++x) {
      unsigned char* pixel = repacked + std::size_t(x) * std::size_t(channels);
      pixel[0] = static_cast<unsigned char>(qRed(argb[x]));
      pixel[1] = static_cast<unsigned char>(qGreen(argb[x]));
      pixel[2] = static_cast<unsigned char>(qBlue(argb[x]));
      if (channels == 4) pixel[3] = static_cast<unsigned char>(qAlpha(argb[x]));
    }
    return repacked;
  }
  if (image.format() == QImage::Format_RGBX8888) {
    for (int x = 0; x < width; ++x) std::copy_n(line + 4 * x, 3, repacked + std::size_t(x) * 3);
    return repacked;
  }
  return line;
}

// Sub (each byte less the one a pixel before) or Up (less the one above) for the whole tile, whichever leaves
// the smaller residues over a sample of rows, as libpng weighs them.
int tilePngFilter(const QImage& image, int channels, unsigned char* repacked, unsigned char* above) {
  const std::size_t rowBytes = std::size_t(image.width()) * std::size_t(channels);
  std::uint64_t sub = 0;
  std::uint64_t up = 0;
  for (int y = 1; y < image.height(); y += kTilePngFilterSampleStep) {
    std::copy_n(tilePngRow(image, y - 1, channels, repacked), rowBytes, above);
    const unsigned char* row = tilePngRow(image, y, channels, repacked);
    for (std::size_t i = 0; i < rowBytes; ++i) {
      const auto left = static_cast<signed char>(row[i] - (i >= std::size_t(channels) ? row[i - channels] : 0));
      const auto top = static_cast<signed char>(row[i] - above[i]);
      sub += static_cast<std::uint64_t>(std::abs(int(left)));
      up += static_cast<std::uint64_t>(std::abs(int(top)));
    }
  }
  return up < sub ? PNG_FILTER_UP : PNG_FILTER_SUB;
}

// libpng leaves by longjmp on an error, so nothing between here and it may need a destructor: the caller
// owns every buffer.
bool writeTilePng(const QImage& image, int channels, unsigned char* repacked, int filter, TilePngOutput& output) {
  png_structp encoder = png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, &failTilePng, &warnTilePng);
  if (encoder == nullptr) return false;
  png_infop info = png_create_info_struct(encoder);
  if (info == nullptr || setjmp(png_jmpbuf(encoder))) {
    png_destroy_write_struct(&encoder, &info);
    return false;
  }
  png_set_write_fn(encoder, &output, &writeTilePngBytes, &flushTilePng);
  png_set_IHDR(encoder, info, static_cast<png_uint_32>(image.width()), static_cast<png_uint_32>(image.height()), 8,
               channels == 1 ? PNG_COLOR_TYPE_GRAY : channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(encoder, 1);
  png_set_filter(encoder, PNG_FILTER_TYPE_BASE, filter);
  png_set_compression_buffer_size(encoder, std::size_t{1} << 16);
  png_write_info(encoder, info);
  for (int y = 0; y < image.height(); ++y) {
    png_write_row(encoder, tilePngRow(image, y, channels, repacked));
  }
  png_write_end(encoder, nullptr);
  png_destroy_write_struct(&encoder, &info);
  return true;
}

// A PNG of an 8-bit picture without a palette at zlib level 1, with the better of the Sub and Up filters for
// the tile; none for the formats it does not take. Qt's writer lets libpng try every filter on every row,
// which costs more than the compression itself.
std::optional<QByteArray> fastPngOf(const QImage& image) {
  int channels = 0;
  switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_RGB888:
    case QImage::Format_RGBX8888:
      channels = 3;
      break;
    case QImage::Format_ARGB32:
    case QImage::Format_RGBA8888:
      channels = 4;
      break;
    case QImage::Format_Grayscale8:
      channels = 1;
      break;
    default:
      return std::nullopt;
  }
  if (image.isNull()) return std::nullopt;
  std::vector<unsigned char> repacked(std::size_t(image.width()) * std::size_t(channels));
  std::vector<unsigned char> above(repacked.size());
  const int filter = tilePngFilter(image, channels, repacked.data(), above.data());
  QByteArray png;
  TilePngOutput output{&png, {}};
  if (!writeTilePng(image, channels, repacked.data(), filter, output)) {
    throw std::runtime_error(std::string("Could not encode a picture: ") + output.error);
  }
  return png;
}

QByteArray readTilerFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error(("Could not read " + path + ": " + file.errorString()).toStdString());
  }
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    throw std::runtime_error(("Could not read " + path + ": " + file.errorString()).toStdString());
  }
  return bytes;
}

void writeTilerFile(const QString& path, const QByteArray& bytes) {
  if (const std::optional<QString> problem = saveWholeFile(path, bytes)) {
    throw std::runtime_error(("Could not write " + path + ": " + *problem).toStdString());
  }
}

QByteArray manifestBytes(const tabletop::MapImage& map) {
  const std::string text = map.toJson().dump();
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QString tilePathOf(const tabletop::MapImage& map, const tabletop::TileId& tile) {
  return QString::fromStdString(map.pathOf(tile));
}

// The encoders get a pool of their own: a tiling worker waits for its encodings, so sharing the global pool
// with waiting tilings could leave no thread free to encode.
QThreadPool& tileEncoderPool() {
  static QThreadPool* pool = [] {
    auto* made = new QThreadPool();
    made->setMaxThreadCount(MapTiler::parallelEncoders());
    return made;
  }();
  return *pool;
}

struct EncodedTile {
  QByteArray bytes;
  std::exception_ptr error;
};

// Encodes the part `area` of a level picture. The worker reads the level in place: the picture is shared
// read-only and its reference keeps it alive until the encoding ends, so no tile is copied out first.
EncodedTile encodeTileJob(const QImage& level, QRect area, const std::string& format) {
  EncodedTile result;
  try {
    const int bytesPerPixel = level.depth() / 8;
    const QImage tile(level.constScanLine(area.top()) + std::ptrdiff_t{area.left()} * bytesPerPixel, area.width(),
                      area.height(), level.bytesPerLine(), level.format());
    result.bytes = MapTiler::encode(tile, format);
  } catch (...) {
    result.error = std::current_exception();
  }
  return result;
}

// One tile to write: ready-made bytes, or the part `area` of a level picture still to encode; or, with
// `settle`, no tile but a wait until every encoding started has been written.
struct TileJob {
  QString path;
  std::optional<QByteArray> bytes;
  QImage level;
  QRect area;
  bool settle = false;
};

// The job of tile (x, y) of `level` whose row of tiles `rows` holds (rows from `rowsTop` of the level).
TileJob tileJobOf(const tabletop::MapImage& map, const tabletop::TileLevel& level, int x, int y, const QImage& rows,
                  int rowsTop, const std::optional<QByteArray>& source) {
  TileJob job;
  job.path = tilePathOf(map, {level.index(), x, y});
  if (level.index() == 0 && level.tileCount() == 1 && source) {
    job.bytes = *source;
    return job;
  }
  const int left = x * level.tileSize();
  const int top = y * level.tileSize();
  job.level = rows;
  job.area = QRect(left, top - rowsTop, std::min(level.tileSize(), level.width() - left),
                   std::min(level.tileSize(), level.height() - top));
  return job;
}

// Walks the pyramid's tiles lazily from level `from` (whose picture is `picture`) on, level by level, each
// level resized from the one before; only the current level's picture is held. `visit` gets each job in tile
// order.
void forEachTileJob(const tabletop::MapImage& map, const QImage& picture, const std::optional<QByteArray>& source,
                    const std::function<void(TileJob)>& visit, int from = 0) {
  QImage levelPicture;
  for (const tabletop::TileLevel& level : map.levels()) {
    if (level.index() < from) continue;
    levelPicture = level.index() == from ? picture : halvedLevel(levelPicture, level.width(), level.height());
    for (int y = 0; y < level.rows(); ++y) {
      for (int x = 0; x < level.columns(); ++x) visit(tileJobOf(map, level, x, y, levelPicture, 0, source));
    }
  }
}

struct RunningTile {
  QString path;
  QFuture<EncodedTile> encoding;
};

// Waits for the oldest running encoding and writes its bytes, so tiles are written in tile order.
void finishOldestTile(std::deque<RunningTile>& running, const QString& folder) {
  const RunningTile oldest = std::move(running.front());
  running.pop_front();
  EncodedTile encoded = oldest.encoding.result();
  if (encoded.error) std::rethrow_exception(encoded.error);
  writeTilerFile(folder + "/" + oldest.path, encoded.bytes);
}


// Encodes every tile that `jobs` hands to its visitor into `folder`, at most `MapTiler::parallelEncoders()` at
// a time, writing them in tile order and the manifest last.
void tileIntoFolder(const tabletop::MapImage& map, const QString& folder,
                    const std::function<void(const std::function<void(TileJob)>&)>& jobs) {
  // Every encoder is kept busy: a new encoding starts as soon as the oldest one is written, rather than
  // once a whole batch has ended (a batch waits for its slowest tile with the other encoders idle).
  const int encoders = MapTiler::parallelEncoders();
  std::deque<RunningTile> running;
  try {
    jobs([&](TileJob job) {
      if (job.settle) {
        while (!running.empty()) finishOldestTile(running, folder);
        return;
      }
      if (job.bytes) {
        writeTilerFile(folder + "/" + job.path, *job.bytes);
        return;
      }
      if (static_cast<int>(running.size()) >= encoders) finishOldestTile(running, folder);
      running.push_back(
          {job.path, QtConcurrent::run(&tileEncoderPool(), &encodeTileJob, job.level, job.area, map.format())});
    });
    while (!running.empty()) finishOldestTile(running, folder);
  } catch (...) {
    // Running encodings hold only their own copies, but they must end before the error leaves.
    for (RunningTile& tile : running) tile.encoding.waitForFinished();
    throw;
  }
  writeTilerFile(folder + "/manifest.json", manifestBytes(map));
}

// The jobs of a map read in bands, one row of level-0 tiles each: level 0's tiles from each band as it is
// read, each band halved into level 1, which is held whole (a quarter of the map) and tiled from there on.
// Encodings still running keep their band: a narrow band is read while the last ones run, but a band over
// `kOverlappedBandBytes` only once they have ended, so that no two such bands are held.
void forEachBandTileJob(const tabletop::MapImage& map, MapBandReader& reader, const std::optional<QByteArray>& source,
                        const std::function<void(TileJob)>& visit) {
  const tabletop::TileLevel& full = map.levels().front();
  const std::int64_t bandBytes = std::int64_t{full.width()} * full.tileSize() * 4;
  QImage next;
  for (int y = 0; y < full.rows(); ++y) {
    const int top = y * full.tileSize();
    if (y > 0 && bandBytes > kOverlappedBandBytes) {
      TileJob settle;
      settle.settle = true;
      visit(std::move(settle));
    }
    const QImage band = reader.readBand(top, std::min(full.tileSize(), full.height() - top));
    if (map.levels().size() > 1) {
      const tabletop::TileLevel& half = map.levels()[1];
      if (next.isNull()) next = halfLevelPicture(QSize(half.width(), half.height()), band.format());
      halveRowsInto(band, next, top / 2);
    }
    for (int x = 0; x < full.columns(); ++x) visit(tileJobOf(map, full, x, y, band, top, source));
  }
  if (!next.isNull()) forEachTileJob(map, next, std::nullopt, visit, 1);
}

// Refuses, from the header, a map over the tiler's limits.
void checkMapSize(const MapBandReader& reader) {
  const QSize size = reader.size();
  const std::int64_t pixels = std::int64_t{size.width()} * size.height();
  const std::string found = "The map is too large: " + std::to_string(size.width()) + " x " +
                            std::to_string(size.height()) + " pixels; ";
  if (size.width() > MapTiler::maxMapSide || size.height() > MapTiler::maxMapSide || pixels > MapTiler::maxMapPixels) {
    throw UnsupportedImageException("Could not read the image: " + found +
                                    "a map may have at most 16384 pixels on a side and 100 million in all");
  }
  if (reader.decodesWhole() && pixels > MapTiler::maxWholeDecodedMapPixels) {
    throw UnsupportedImageException("Could not read the image: " + found +
                                    "a WebP map that is lossless, animated or has alpha may have at most 32 million pixels");
  }
}

}  // namespace

UnsupportedImageException::UnsupportedImageException(const std::string& message)
    : std::runtime_error("UnsupportedImageException: " + message), _message(message) {}

int MapTiler::encodersFor(int processors) { return std::clamp(processors - 1, 1, 6); }

int MapTiler::parallelEncoders() {
  static const int encoders = encodersFor(QThread::idealThreadCount());
  return encoders;
}

QCoro::Task<tabletop::MapImage> MapTiler::tileFile(QString picture, QString folder) {
  const std::function<tabletop::MapImage()> work = [picture, folder] { return tileFileHere(picture, folder); };
  co_return co_await inWorker(work);
}

tabletop::MapImage MapTiler::tileFileHere(const QString& picture, const QString& folder) {
  const QByteArray bytes = readTilerFile(picture);
  MapBandReader reader(bytes);
  checkMapSize(reader);
  const bool jpeg = reader.decoder() == MapBandReader::Decoder::jpeg;
  const tabletop::MapImage map =
      tabletop::MapImage::plan(jpeg ? "jpg" : "png", reader.size().width(), reader.size().height());
  std::optional<QByteArray> source;
  if (reader.decoder() != MapBandReader::Decoder::webp) source = bytes;
  tileIntoFolder(map, folder, [&](const std::function<void(TileJob)>& visit) {
    forEachBandTileJob(map, reader, source, visit);
  });
  return map;
}

tabletop::MapImage MapTiler::tileImageInto(const QImage& image, const QString& folder, std::string_view format) {
  const QImage plain = plainMapPicture(image);
  const tabletop::MapImage map =
      tabletop::MapImage::plan(std::string(format == "png" ? "png" : "jpg"), plain.width(), plain.height());
  tileIntoFolder(map, folder, [&](const std::function<void(TileJob)>& visit) {
    forEachTileJob(map, plain, std::nullopt, visit);
  });
  return map;
}

tabletop::MapImage MapTiler::tileImage(const QImage& image, const Write& write) {
  const QImage plain = plainMapPicture(image);
  const tabletop::MapImage map = tabletop::MapImage::plan("jpg", plain.width(), plain.height());
  forEachTileJob(map, plain, std::nullopt, [&](TileJob job) {
    const EncodedTile encoded = encodeTileJob(job.level, job.area, map.format());
    if (encoded.error) std::rethrow_exception(encoded.error);
    write(job.path, encoded.bytes);
  });
  write(QStringLiteral("manifest.json"), manifestBytes(map));
  return map;
}

QCoro::Task<QByteArray> MapTiler::prepareTokenFile(QString picture) {
  const std::function<QByteArray()> work = [picture] { return prepareToken(readTilerFile(picture)); };
  co_return co_await inWorker(work);
}

QByteArray MapTiler::prepareToken(const QByteArray& bytes) {
  const TilerPicture decoded = decodeTilerPicture(bytes);
  const int longer = std::max(decoded.image.width(), decoded.image.height());
  if (decoded.decoder != TilerDecoder::other && longer <= kTokenSide) return bytes;
  QImage picture = plainMapPicture(decoded.image);
  const double scale = std::min(double(kTokenSide) / longer, 1.0);
  if (scale != 1.0) {
    picture = averagedResize(picture, std::max(1, int(std::lround(picture.width() * scale))),
                             std::max(1, int(std::lround(picture.height() * scale))));
  }
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(picture)) {
    throw std::runtime_error(("Could not encode the token picture: " + writer.errorString()).toStdString());
  }
  return out;
}

QCoro::Task<CoverPicture> MapTiler::prepareCoverFile(QString picture) {
  const std::function<CoverPicture()> work = [picture] { return prepareCover(readTilerFile(picture)); };
  co_return co_await inWorker(work);
}

CoverPicture MapTiler::prepareCover(const QByteArray& bytes) {
  const QImage picture = plainMapPicture(decodeTilerPicture(bytes).image);
  const int w = picture.width();
  const int h = picture.height();
  int cropWidth = w;
  int cropHeight = int(std::lround(w * 9.0 / 16.0));
  if (h < cropHeight) {
    cropHeight = h;
    cropWidth = int(std::lround(h * 16.0 / 9.0));
  }
  cropWidth = std::max(1, cropWidth);
  cropHeight = std::max(1, cropHeight);
  QImage cover = picture.copy((w - cropWidth) / 2, (h - cropHeight) / 2, cropWidth, cropHeight);
  const double scale = std::min(double(kCoverWidth) / cropWidth, 1.0);
  if (scale != 1.0) {
    cover = averagedResize(cover, std::min(int(std::lround(cropWidth * scale)), kCoverWidth),
                           std::min(int(std::lround(cropHeight * scale)), kCoverHeight));
  }
  return {encode(cover, "jpg"), cover.width(), cover.height()};
}

QSize MapTiler::sizeOf(const QByteArray& bytes) {
  if (looksLikeWebp(bytes)) return webpHeaderOf(bytes).size;
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return openTilerReader(buffer).size;
}

QByteArray MapTiler::encode(const QImage& image, std::string_view format) {
  const bool jpeg = format == "jpg";
  if (!jpeg) {
    if (std::optional<QByteArray> png = fastPngOf(image)) return *std::move(png);
  }
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, jpeg ? "jpeg" : "png");
  writer.setQuality(jpeg ? kJpegQuality : kPngQualityForLevel1);
  if (!writer.write(image)) {
    throw std::runtime_error(("Could not encode a picture: " + writer.errorString()).toStdString());
  }
  return out;
}

}  // namespace app
