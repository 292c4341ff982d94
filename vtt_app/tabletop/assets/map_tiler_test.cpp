/*
 * Runs MapTiler on pictures made in memory and compares the tiles, manifests, sizes and error
 * messages that come back with values worked out by hand or taken from tabletop::MapImage::plan.
 * Helpers build ordinary pictures through the shared test code and forge headers that claim sizes
 * their data does not hold. Tests of the file operations write into their own QTemporaryDir and
 * block in await until the background task ends; the others call the tiler directly on bytes or
 * images. Pixel values are compared exactly where the path is lossless and by loose thresholds
 * where JPEG or lossy WebP has changed them.
 */
#include "vtt_app/tabletop/assets/map_tiler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <webp/encode.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdint>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <zlib.h>

#include "base/json_parse.h"
#include "testing/await.h"
#include "testing/test_images.h"
#include "vtt_app/tabletop/assets/map_band_reader.h"
#include "vtt_app/tabletop/assets/webp_picture.h"

namespace app {
namespace {

using testing_support::await;

QImage filledPicture(int width, int height, QColor colour = Qt::darkGreen) {
  return testing_support::filledImage(width, height, colour);
}

QByteArray encodedPicture(const QImage& image, const char* format) {
  return testing_support::encodedImage(image, format);
}

// A failed write is recorded as a test failure, but the path is still returned, so the test goes
// on and will usually fail again where the file is read.
QString writtenPicture(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  EXPECT_TRUE(testing_support::writeTestFile(path, bytes));
  return path;
}

// A file that cannot be opened is reported with its path and read as empty bytes, so later
// comparisons fail instead of ending the test run.
QByteArray fileBytes(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

// Paths are relative to the folder and sorted, because QDirIterator promises no order;
// "manifest.json" therefore comes before "tiles/...". A folder that does not exist gives an empty
// list.
QStringList filesUnder(const QString& folder) {
  QStringList files;
  for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    files << QDir(folder).relativeFilePath(it.next());
  }
  files.sort();
  return files;
}


QByteArray bigEndian32(std::uint32_t value) {
  QByteArray out(4, '\0');
  qToBigEndian(value, out.data());
  return out;
}

// The length counts the data alone, while the checksum covers the type and the data; a decoder
// would otherwise reject the chunk before looking at its contents. The 13 data bytes of IHDR give
// a chunk of 4 + 4 + 13 + 4 = 25 bytes.
QByteArray pngChunk(const char* type, const QByteArray& data) {
  const QByteArray typed = QByteArray(type, 4) + data;
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), static_cast<uInt>(typed.size())));
  return bigEndian32(std::uint32_t(data.size())) + typed + bigEndian32(crc);
}

// A PNG header of any size followed by a few bytes that are no picture data at all.
QByteArray pngHeaderOnly(int width, int height) {
  // The length 5 is passed explicitly because the literal holds zero bytes, at which a plain C
  // string would end.
  const QByteArray header = bigEndian32(std::uint32_t(width)) + bigEndian32(std::uint32_t(height)) +
                            QByteArray("\x08\x02\x00\x00\x00", 5);
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", "junk") +
         pngChunk("IEND", {});
}

// A small JPEG whose frame header claims another size: its data cannot fill it.
QByteArray jpegClaiming(int width, int height) {
  QByteArray jpeg = encodedPicture(filledPicture(16, 16), "jpeg");
  // Finds the baseline frame marker. After its two bytes come a two-byte length and one byte of
  // sample precision, so the height lies at offset 5 and the width at offset 7, both big-endian
  // and the height first.
  const qsizetype frame = jpeg.indexOf("\xff\xc0");
  EXPECT_GT(frame, 0);
  qToBigEndian(std::uint16_t(height), jpeg.data() + frame + 5);
  qToBigEndian(std::uint16_t(width), jpeg.data() + frame + 7);
  return jpeg;
}

// A small lossless WebP whose header claims another size.
QByteArray losslessWebpClaiming(int width, int height) {
  // The encoder reads bytes in the order R, G, B, A, which Format_RGBA8888 guarantees on any
  // machine; a 32-bit ARGB format would swap channels with the byte order.
  QImage rgba = filledPicture(16, 16).convertToFormat(QImage::Format_RGBA8888);
  std::uint8_t* out = nullptr;
  const std::size_t size = WebPEncodeLosslessRGBA(rgba.constBits(), 16, 16, int(rgba.bytesPerLine()), &out);
  QByteArray webp(reinterpret_cast<const char*>(out), qsizetype(size));
  // libwebp allocated the buffer, so WebPFree must release it, and only after the QByteArray above
  // has copied the bytes.
  WebPFree(out);
  // The offsets below hold only when the lossless chunk comes first: 12 bytes of RIFF header, 8 of
  // chunk header and one signature byte put the size field at byte 21.
  EXPECT_EQ(webp.mid(12, 4), "VP8L");
  const std::uint32_t bits = qFromLittleEndian<std::uint32_t>(webp.constData() + 21);
  // Width − 1 and height − 1 take 14 bits each, so 6000 is stored as 5999 and no side can pass
  // 16384. The mask keeps the top four bits, which are not part of the size, as the encoder wrote
  // them.
  qToLittleEndian((bits & 0xF0000000u) | std::uint32_t(width - 1) | std::uint32_t(height - 1) << 14, webp.data() + 21);
  return webp;
}

// Decodes the pixels, where MapTiler::sizeOf reads just the header; bytes that Qt cannot read give
// 0 × 0.
QSize decodedSize(const QByteArray& bytes) { return QImage::fromData(bytes).size(); }

// Runs `operation` and gives the message of the UnsupportedImageException it throws.
template <class Operation>
std::string unsupportedMessage(Operation operation) {
  try {
    operation();
  } catch (const UnsupportedImageException& e) {
    // Checked here so that each refusal in these tests also proves how what() is built from
    // message().
    EXPECT_EQ(std::string(e.what()), "UnsupportedImageException: " + e.message());
    return e.message();
  }
  // Reached when the operation returns normally. An exception of another type is not caught here
  // and fails the test through gtest.
  ADD_FAILURE() << "no UnsupportedImageException";
  return {};
}

TEST(MapTiler, EncodesAtMostSixTilesAtOnceAndAlwaysOne) {
  // One processor gives 0, raised to 1; 7 gives 6, the first count to reach the cap; 16 gives 15,
  // cut to 6.
  for (const auto& [processors, encoders] : {std::pair{1, 1}, {2, 1}, {3, 2}, {7, 6}, {16, 6}}) {
    EXPECT_EQ(MapTiler::encodersFor(processors), encoders) << processors;
  }
  // The value depends on the machine running the test, so only its range can be checked.
  EXPECT_GE(MapTiler::parallelEncoders(), 1);
  EXPECT_LE(MapTiler::parallelEncoders(), 6);
}

TEST(MapTiler, KeepsAJpegThatFitsOneTileByteForByteAndEncodesAWebpAsPng) {
  QTemporaryDir dir;
  const QByteArray jpeg = encodedPicture(filledPicture(800, 600), "jpeg");
  const tabletop::MapImage jpegMap =
      await(MapTiler::tileFile(writtenPicture(dir, "map.jpg", jpeg), dir.filePath("jpeg-map")));
  EXPECT_EQ(jpegMap, tabletop::MapImage::plan("jpg", 800, 600));
  EXPECT_EQ(filesUnder(dir.filePath("jpeg-map")), QStringList({"manifest.json", "tiles/0/0_0.jpg"}));
  // A JPEG that fills a single tile is stored as it came, which avoids a second lossy encoding.
  // The equality also fails if the tiler re-encodes at the same size.
  EXPECT_EQ(fileBytes(dir.filePath("jpeg-map/tiles/0/0_0.jpg")), jpeg);
  const QByteArray manifest = fileBytes(dir.filePath("jpeg-map/manifest.json"));
  EXPECT_EQ(tabletop::MapImage::fromJson(base::parseJson(manifest.toStdString(), 8, "manifest")), jpegMap);
  EXPECT_FALSE(manifest.contains(' ')) << "the manifest is compact";

  const QByteArray webp = encodedPicture(filledPicture(800, 600), "webp");
  const tabletop::MapImage webpMap =
      await(MapTiler::tileFile(writtenPicture(dir, "map.webp", webp), dir.filePath("webp-map")));
  EXPECT_EQ(webpMap.format(), "png");
  EXPECT_EQ(filesUnder(dir.filePath("webp-map")), QStringList({"manifest.json", "tiles/0/0_0.png"}));
  // The WebP is encoded anew, so its bytes have nothing to be compared with; the size and the PNG
  // signature are checked instead.
  EXPECT_EQ(MapTiler::sizeOf(fileBytes(dir.filePath("webp-map/tiles/0/0_0.png"))), QSize(800, 600));
  EXPECT_TRUE(fileBytes(dir.filePath("webp-map/tiles/0/0_0.png")).startsWith("\x89PNG"));
}

// Also past Qt's own allocation limit (10000 × 8000 × 4 bytes is over 300 MiB).
TEST(MapTiler, CutsALargePngIntoEveryLevelsTiles) {
  QTemporaryDir dir;
  const QString picture = writtenPicture(dir, "big.png", encodedPicture(filledPicture(10000, 8000), "png"));
  const tabletop::MapImage map = await(MapTiler::tileFile(picture, dir.filePath("map")), std::chrono::minutes(2));
  EXPECT_EQ(map, tabletop::MapImage::plan("png", 10000, 8000));
  const QStringList files = filesUnder(dir.filePath("map"));
  // Level 0 has 5 × 4 tiles, level 1 (5000 × 4000) 3 × 2, level 2 (2500 × 2000) 2 × 1, and levels
  // 3 and 4 one each: 20 + 6 + 2 + 1 + 1 = 30, plus the manifest.
  EXPECT_EQ(files.size(), 30 + 1);
  EXPECT_TRUE(files.contains("tiles/4/0_0.png"));
  // Tiles in the last column and row are cut to what is left and not padded: 10000 − 4 × 2048 =
  // 1808 wide, and in the last row 8000 − 3 × 2048 = 1856 high.
  EXPECT_EQ(MapTiler::sizeOf(fileBytes(dir.filePath("map/tiles/0/4_0.png"))), QSize(1808, 2048));
  EXPECT_EQ(MapTiler::sizeOf(fileBytes(dir.filePath("map/tiles/0/4_3.png"))), QSize(1808, 8000 - 3 * 2048));
  EXPECT_EQ(MapTiler::sizeOf(fileBytes(dir.filePath("map/tiles/2/1_0.png"))), QSize(2500 - 2048, 2000));
  // Four halvings divide by 16: 10000 / 16 = 625 and 8000 / 16 = 500.
  EXPECT_EQ(decodedSize(fileBytes(dir.filePath("map/tiles/4/0_0.png"))), QSize(625, 500));
}

// Qt's own WebP reader allocates the picture itself and gives up past its allocation limit (about 5,800²).
TEST(MapTiler, CutsAWebpLargerThanQtsReaderTakesIntoEveryLevelsTiles) {
  QTemporaryDir dir;
  // At 36 million pixels this is over the 32 million allowed for a WebP that is decoded whole, so
  // the encoded file has to be lossy and opaque to be accepted.
  QImage source = filledPicture(6000, 6000, QColor(40, 90, 160));
  // The red block lies inside tile 1_2, which starts at (2048, 4096), so finding it there proves
  // that the tile was cut from the right place, far down the picture.
  for (int y = 4200; y < 4300; ++y) {
    for (int x = 2100; x < 2200; ++x) source.setPixelColor(x, y, QColor(220, 30, 30));
  }
  const QString picture = writtenPicture(dir, "big.webp", encodedPicture(source, "webp"));
  const tabletop::MapImage map = await(MapTiler::tileFile(picture, dir.filePath("map")), std::chrono::minutes(2));
  EXPECT_EQ(map, tabletop::MapImage::plan("png", 6000, 6000));
  std::int64_t tiles = 0;
  // The expected count comes from the returned map, which the line above has already compared with
  // the plan; the extra file is the manifest.
  for (const tabletop::TileLevel& level : map.levels()) tiles += level.tileCount();
  EXPECT_EQ(filesUnder(dir.filePath("map")).size(), tiles + 1);
  EXPECT_EQ(MapTiler::sizeOf(fileBytes(dir.filePath("map/tiles/0/2_2.png"))), QSize(6000 - 4096, 6000 - 4096));
  const QImage tile = QImage::fromData(fileBytes(dir.filePath("map/tiles/0/1_2.png")), "PNG");
  ASSERT_EQ(tile.size(), QSize(2048, 6000 - 4096));
  // Picture coordinates become tile coordinates by taking off the tile's corner: (2150, 4250) is
  // (102, 154) in the tile. The thresholds leave room for lossy colour changes.
  const QColor red = tile.pixelColor(2150 - 2048, 4250 - 4096);
  const QColor blue = tile.pixelColor(1000, 1000);
  EXPECT_GT(red.red(), 180);
  EXPECT_LT(red.blue(), 70);
  EXPECT_GT(blue.blue(), 130);
  EXPECT_LT(blue.red(), 70);
}

// Refused from the header alone: none of these files holds the pixels it claims, and nothing is written.
TEST(MapTiler, RefusesAMapOverItsLimitsFromItsHeaderBeforeDecoding) {
  const std::string anyMap = "; a map may have at most 16384 pixels on a side and 100 million in all";
  const std::string wholeWebp = "; a WebP map that is lossless, animated or has alpha may have at most 32 million pixels";
  // Each case breaks one limit. 16000 × 16000 is within the side limit but holds 256 million
  // pixels; 100 × 16385 is one pixel too tall with few pixels in all; 12000 × 8334 is 100,008,000
  // pixels; the 36 million of the WebP pass the general limit and fail the stricter one. The
  // accepted edge case, 16384 × 6103, is 99,991,552 pixels.
  const struct {
    const char* name;
    QByteArray bytes;
    std::string message;
  } cases[] = {
      {"bomb.png", pngHeaderOnly(16000, 16000), "16000 x 16000 pixels" + anyMap},
      {"tall.png", pngHeaderOnly(100, 16385), "100 x 16385 pixels" + anyMap},
      {"many.png", pngHeaderOnly(12000, 8334), "12000 x 8334 pixels" + anyMap},
      {"bomb.jpg", jpegClaiming(16000, 16000), "16000 x 16000 pixels" + anyMap},
      {"bomb.webp", losslessWebpClaiming(6000, 6000), "6000 x 6000 pixels" + wholeWebp},
  };
  QTemporaryDir dir;
  for (const auto& bomb : cases) {
    const QString folder = dir.filePath(QString("map-") + bomb.name);
    const QString file = writtenPicture(dir, bomb.name, bomb.bytes);
    EXPECT_EQ(unsupportedMessage([&] { MapTiler::tileFileHere(file, folder); }),
              "Could not read the image: The map is too large: " + bomb.message)
        << bomb.name;
    // The limits must be checked before the folder is created, or a refused map would leave an
    // empty one behind.
    EXPECT_FALSE(QFileInfo::exists(folder)) << bomb.name;
  }
  // Just within the limits, the same kind of file gets past the header and fails on its data.
  EXPECT_THAT(unsupportedMessage([&] { MapTiler::tileFileHere(writtenPicture(dir, "edge.png", pngHeaderOnly(16384, 6103)),
                                                              dir.filePath("edge")); }),
              testing::Not(testing::HasSubstr("too large")));
}

// The whole picture decoded as the tiler did before it read bands.
QImage wholeMapPicture(const QByteArray& bytes) {
  // Without a value the bytes are no WebP and Qt decodes them. For a WebP the image is allocated
  // first, in the size and format its header calls for, and decodeWebpInto fills it; an empty
  // string means success.
  if (const std::optional<WebpHeader> header = readWebpHeader(bytes)) {
    QImage picture(header->size, webpPictureFormat(*header));
    EXPECT_EQ(decodeWebpInto(bytes, picture), "");
    return picture;
  }
  return QImage::fromData(bytes);
}

// A map of two rows of level-0 tiles, read in two bands, gives the very tiles its whole picture gives.
TEST(MapTiler, TilesAMapReadInBandsExactlyAsItsWholePicture) {
  QImage picture(4100, 2100, QImage::Format_RGB32);
  // The fixed seed gives the same picture in each run, so a difference between the two tilings can
  // be reproduced.
  std::mt19937 random(3);
  for (int y = 0; y < picture.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) {
      const int grain = static_cast<int>(random() % 32);
      // The colours depend on position as well as grain, so a row that is shifted, repeated or
      // lost at the seam between bands changes the tiles. Integer division makes steps: at x = 200
      // the red base is 200 / 97 × 41 = 82. The remainder by 256 keeps each channel within a byte.
      line[x] = qRgb((x / 97 * 41 + grain) % 256, (y / 53 * 29 + grain) % 256, (x + 2 * y) % 256);
    }
  }
  const struct {
    const char* name;
    QByteArray bytes;
    const char* format;
  } cases[] = {
      {"map.png", encodedPicture(picture, "png"), "png"},
      {"map.jpg", encodedPicture(picture, "jpeg"), "jpg"},
      {"map.webp", encodedPicture(picture, "webp"), "png"},
  };
  QTemporaryDir dir;
  for (const auto& map : cases) {
    SCOPED_TRACE(map.name);
    const QString banded = dir.filePath(QString("banded-") + map.name);
    const QString whole = dir.filePath(QString("whole-") + map.name);
    const tabletop::MapImage image = MapTiler::tileFileHere(writtenPicture(dir, map.name, map.bytes), banded);
    // With a single row of tiles the map would be read in one band and the comparison would prove
    // nothing about the seam, so the test stops here.
    ASSERT_EQ(image.levels().front().rows(), 2);
    // The format has to be the one tileFileHere picks for this kind of file, or both the maps and
    // the tile names would differ.
    EXPECT_EQ(MapTiler::tileImageInto(wholeMapPicture(map.bytes), whole, map.format), image);
    const QStringList files = filesUnder(banded);
    ASSERT_EQ(files, filesUnder(whole));
    for (const QString& file : files) {
      // Comparing inside EXPECT_TRUE names the differing file on failure, where EXPECT_EQ would
      // print the contents of both.
      EXPECT_TRUE(fileBytes(banded + "/" + file) == fileBytes(whole + "/" + file)) << file.toStdString();
    }
  }
}

TEST(MapTiler, TilesADecodedPictureInTileOrderWithTheManifestLast) {
  QStringList paths;
  QList<QSize> sizes;
  const tabletop::MapImage map =
      MapTiler::tileImage(filledPicture(3000, 2000), [&](const QString& path, const QByteArray& bytes) {
        // The callback runs on the calling thread, so the lists need no lock and record the true
        // order of the writes.
        paths << path;
        // The manifest is no picture; it gets an invalid QSize to keep the two lists in step,
        // which the empty braces in the expected list match.
        sizes << (path.endsWith(".jpg") ? decodedSize(bytes) : QSize());
      });
  EXPECT_EQ(map, tabletop::MapImage::plan("jpg", 3000, 2000));
  EXPECT_EQ(paths, QStringList({"tiles/0/0_0.jpg", "tiles/1/0_0.jpg", "tiles/2/0_0.jpg", "manifest.json"}));
  EXPECT_EQ(sizes, QList<QSize>({{3000, 2000}, {1500, 1000}, {750, 500}, {}}));
}

TEST(MapTiler, HalvesEachLevelByAveragingTheBlocksItCovers) {
  // 1025 × 3 gives a second level of 513 × 2, whose last column and row cover one source column or row.
  QImage picture = filledPicture(1025, 3, QColor(0, 0, 0));
  picture.setPixelColor(0, 0, QColor(10, 0, 0));
  // The block under the first output pixel sums to 101, and 101 / 4 = 25.25 becomes 25.
  picture.setPixelColor(1, 0, QColor(20, 0, 0));
  picture.setPixelColor(0, 1, QColor(30, 0, 0));
  picture.setPixelColor(1, 1, QColor(41, 0, 0));
  picture.setPixelColor(1024, 0, QColor(0, 200, 0));
  picture.setPixelColor(1024, 1, QColor(0, 100, 0));
  picture.setPixelColor(1024, 2, QColor(0, 0, 90));
  QTemporaryDir dir;
  const tabletop::MapImage map =
      await(MapTiler::tileFile(writtenPicture(dir, "strip.png", encodedPicture(picture, "png")), dir.filePath("map")));
  ASSERT_EQ(map.levels().size(), 2u);
  const QImage half = QImage::fromData(fileBytes(dir.filePath("map/tiles/1/0_0.png")));
  ASSERT_EQ(half.size(), QSize(513, 2));
  EXPECT_EQ(half.pixelColor(0, 0), QColor(25, 0, 0));  // (10 + 20 + 30 + 41) / 4, rounded
  // Only pixels that exist are averaged: (200 + 100) / 2 = 150. Counting the missing column as
  // black would give 75.
  EXPECT_EQ(half.pixelColor(512, 0), QColor(0, 150, 0));
  // This output pixel covers one source pixel, (1024, 2), so its value passes through unchanged.
  EXPECT_EQ(half.pixelColor(512, 1), QColor(0, 0, 90));
  EXPECT_EQ(half.pixelColor(1, 1), QColor(0, 0, 0));
}

TEST(MapTiler, EncodesPngCompressedAndJpegAtQualityNinety) {
  const QImage picture = filledPicture(512, 512);
  const QByteArray png = MapTiler::encode(picture, "png");
  // A PNG that ignored compression would need at least three bytes per pixel, 786,432 in all,
  // against the 26,214 allowed below.
  EXPECT_TRUE(png.startsWith("\x89PNG"));
  // Qt's PNG quality scale runs backwards; the wrong end of it stores the pixels uncompressed.
  EXPECT_LT(png.size(), 512 * 512 / 10);
  EXPECT_TRUE(MapTiler::encode(picture, "jpg").startsWith("\xFF\xD8"));
  EXPECT_GT(MapTiler::encode(picture, "jpg").size(), MapTiler::encode(picture.scaled(64, 64), "jpg").size());
}

// Grain that changes slowly in one direction: one fixed row filter fits only one of the two, a filter chosen
// for each row fits both. The tiles must stay about as small as libpng's at the same level (through Qt's
// writer, which tries every filter).
TEST(MapTiler, EncodesPicturesSmoothDownwardsOrAcrossAboutAsSmallAsAStandardPngEncoder) {
  std::mt19937 random(5);
  std::vector<int> grain(512);
  for (int& value : grain) value = int(random() % 256);
  for (const bool downwards : {true, false}) {
    QImage picture(512, 512, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        // Grain is fixed along the smooth direction and its strength grows slowly from a third to
        // just under the whole. The largest value is 255 × 767 / 768 = 254, so the three channels
        // computed from it stay between 0 and 255.
        const int value = grain[downwards ? x : y] * (256 + (downwards ? y : x)) / 768;
        picture.setPixel(x, y, qRgb(value, value / 2 + 40, 200 - value / 3));
      }
    }
    QByteArray standard;
    QBuffer buffer(&standard);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(85);  // zlib level 1
    ASSERT_TRUE(writer.write(picture));
    // The tiler's own PNG may be up to a tenth larger than the one from Qt's writer.
    EXPECT_LE(double(MapTiler::encode(picture, "png").size()), 1.1 * double(standard.size())) << downwards;
  }
}

TEST(MapTiler, EncodesPngThatDecodesToThePicturesPixelsInEveryPlainFormat) {
  // Every byte value in every channel, and neighbours that differ by more than half the range.
  QImage source(300, 7, QImage::Format_ARGB32);
  for (int y = 0; y < source.height(); ++y) {
    for (int x = 0; x < source.width(); ++x) {
      // The remainders wrap within 300 columns, so a filter that forgets to work modulo 256
      // damages pixels. Blue moves by 131 from one column to the next.
      source.setPixel(x, y, qRgba((x * 7 + y) & 255, (255 - x) & 255, (x * 131) & 255, (x + 3 * y) & 255));
    }
  }
  for (QImage::Format format :
       {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888, QImage::Format_RGBX8888,
        QImage::Format_RGBA8888, QImage::Format_Grayscale8, QImage::Format_RGB16}) {
    // Converting to RGB16 or greyscale already loses colour, so the decoded tile is compared with
    // this converted picture and not with the source.
    const QImage picture = source.convertToFormat(format);
    const QImage decoded = QImage::fromData(MapTiler::encode(picture, "png"), "PNG");
    ASSERT_FALSE(decoded.isNull()) << format;
    // Alpha is compared only where the format has it; for the others both sides become RGB32, so
    // it does not matter whether the PNG carries an opaque alpha channel.
    const QImage::Format compared = picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    EXPECT_EQ(decoded.convertToFormat(compared), picture.convertToFormat(compared)) << format;
  }
}

TEST(MapTiler, FailsAndWritesNoManifestWhenATileCannotBeWritten) {
  QTemporaryDir dir;
  const QString picture = writtenPicture(dir, "map.jpg", encodedPicture(filledPicture(300, 200), "jpeg"));
  // The map folder is made first so that a plain file named "tiles" can stand in it; the tiler
  // then cannot create the folder of that name, and the first tile fails.
  QDir().mkpath(dir.filePath("map"));
  writtenPicture(dir, "map/tiles", "a file where the tiles folder goes");
  EXPECT_THROW(await(MapTiler::tileFile(picture, dir.filePath("map"))), std::runtime_error);
  // The manifest marks a complete map, so a failed tile must leave none.
  EXPECT_FALSE(QFile::exists(dir.filePath("map/manifest.json")));
  // UnsupportedImageException derives from std::runtime_error, so this accepts either type for a
  // picture that does not exist.
  EXPECT_THROW(await(MapTiler::tileFile(dir.filePath("missing.jpg"), dir.filePath("other"))), std::runtime_error);
}

TEST(MapTiler, PreparesTokenPicturesAtMostFiveHundredTwelvePixels) {
  const QByteArray smallPng = encodedPicture(filledPicture(300, 200), "png");
  EXPECT_EQ(MapTiler::prepareToken(smallPng), smallPng);
  // Both sides shrink by 512 / 1024, which gives 512 × 128, and the result is a PNG although the
  // source was a JPEG.
  const QByteArray wideJpeg = MapTiler::prepareToken(encodedPicture(filledPicture(1024, 256), "jpeg"));
  EXPECT_TRUE(wideJpeg.startsWith("\x89PNG"));
  EXPECT_EQ(MapTiler::sizeOf(wideJpeg), QSize(512, 128));
  // A WebP that already fits keeps its size but is still turned into a PNG, so tokens reach their
  // users as PNG or JPEG only.
  const QByteArray webp = MapTiler::prepareToken(encodedPicture(filledPicture(100, 100), "webp"));
  EXPECT_TRUE(webp.startsWith("\x89PNG"));
  EXPECT_EQ(MapTiler::sizeOf(webp), QSize(100, 100));

  QTemporaryDir dir;
  const QString file = writtenPicture(dir, "token.jpg", encodedPicture(filledPicture(2000, 1000), "jpeg"));
  EXPECT_EQ(MapTiler::sizeOf(await(MapTiler::prepareTokenFile(file))), QSize(512, 256));
}

// A picture red outside the crop the cover should take and green inside it.
QImage coverFixture(int width, int height, QRect crop) {
  QImage image = filledPicture(width, height, Qt::red);
  // QRect's bottom() and right() are the last row and column inside the rectangle, hence the
  // inclusive loops: top 218 and height 563 end at row 780.
  for (int y = crop.top(); y <= crop.bottom(); ++y) {
    for (int x = crop.left(); x <= crop.right(); ++x) image.setPixelColor(x, y, Qt::green);
  }
  return image;
}

// Scaling and JPEG shift the pure colours a little; the wide margins still tell the green crop
// from its red surroundings.
bool greenish(QColor colour) { return colour.green() > 150 && colour.red() < 100; }

TEST(MapTiler, CropsCoversToTheCentredSixteenByNineAndShrinksThemToHd) {
  struct CoverCase {
    QSize picture;
    QRect crop;
    QSize result;
  };
  // 1920 × 1080 already has the right shape and shrinks to 1280 × 720. For 1000 × 1000 the height
  // is 1000 × 9 / 16 = 562.5, rounded to 563, starting at row 218. For 800 × 200 the width is 200
  // × 16 / 9, rounded to 356, starting at column (800 − 356) / 2 = 222. The two smaller crops are
  // not enlarged.
  for (const CoverCase& c : {CoverCase{{1920, 1080}, {0, 0, 1920, 1080}, {1280, 720}},
                             CoverCase{{1000, 1000}, {0, 218, 1000, 563}, {1000, 563}},
                             CoverCase{{800, 200}, {222, 0, 356, 200}, {356, 200}}}) {
    const CoverPicture cover =
        MapTiler::prepareCover(encodedPicture(coverFixture(c.picture.width(), c.picture.height(), c.crop), "png"));
    EXPECT_EQ(QSize(cover.width, cover.height), c.result) << c.picture.width();
    const QImage decoded = QImage::fromData(cover.bytes, "jpeg");
    ASSERT_EQ(decoded.size(), c.result);
    // Two opposite corners are enough: a crop that is moved or too large takes in red at one of
    // them at least.
    for (const QPoint corner : {QPoint(0, 0), QPoint(decoded.width() - 1, decoded.height() - 1)}) {
      EXPECT_TRUE(greenish(decoded.pixelColor(corner))) << c.picture.width() << " at " << corner.x();
    }
  }
  QTemporaryDir dir;
  const QString file = writtenPicture(dir, "cover.png", encodedPicture(filledPicture(3200, 1800), "png"));
  const CoverPicture cover = await(MapTiler::prepareCoverFile(file));
  EXPECT_EQ(QSize(cover.width, cover.height), QSize(1280, 720));
}

TEST(MapTiler, RefusesWhatIsNoPngJpegOrWebp) {
  // BMP and PPM are real pictures, so this also shows that a file is refused for its format and
  // not merely because it fails to decode.
  for (const QByteArray& bytes :
       {QByteArray("just some text"), QByteArray(), encodedPicture(filledPicture(8, 8), "bmp"),
        encodedPicture(filledPicture(8, 8), "ppm")}) {
    EXPECT_EQ(unsupportedMessage([&] { MapTiler::sizeOf(bytes); }), "Not a PNG, JPEG or WebP image");
    EXPECT_EQ(unsupportedMessage([&] { MapTiler::prepareToken(bytes); }), "Not a PNG, JPEG or WebP image");
    EXPECT_EQ(unsupportedMessage([&] { MapTiler::prepareCover(bytes); }), "Not a PNG, JPEG or WebP image");
  }
  // A picture whose header reads but whose pixels are cut off fails in the decoder.
  for (const char* format : {"png", "webp"}) {
    const QByteArray whole = encodedPicture(filledPicture(600, 600), format);
    // The header sits at the front and survives the cut. At 600 pixels the picture is over the
    // token limit of 512, so prepareToken cannot return it unchanged and has to decode the missing
    // data.
    const QByteArray cut = whole.left(whole.size() / 2);
    EXPECT_EQ(MapTiler::sizeOf(cut), QSize(600, 600)) << format;
    EXPECT_THAT(unsupportedMessage([&] { MapTiler::prepareToken(cut); }),
                testing::StartsWith("Could not read the image: "))
        << format;
  }
  // A WebP's signature with headers that do not read is no picture.
  EXPECT_EQ(unsupportedMessage([&] { MapTiler::sizeOf(QByteArray("RIFF\x20\0\0\0WEBPVP8 nonsense", 24)); }),
            "Not a PNG, JPEG or WebP image");

  QTemporaryDir dir;
  // The name ends in .png but the content is text, so the refusal must come from the bytes and not
  // from the extension.
  const QString text = writtenPicture(dir, "notes.png", "not a picture at all");
  try {
    await(MapTiler::tileFile(text, dir.filePath("map")));
    ADD_FAILURE() << "no error";
  } catch (const UnsupportedImageException& e) {
    EXPECT_EQ(e.message(), "Not a PNG, JPEG or WebP image");
  }
}

}  // namespace
}  // namespace app
