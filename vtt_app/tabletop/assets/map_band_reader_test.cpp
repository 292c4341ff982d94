/*
 * Checks that a map picture read band by band gives the same pixels as the same picture decoded in
 * one go. A seeded fixture is encoded in memory as PNG, JPEG or WebP, and each encoding is decoded
 * twice: whole, as the reference, and through `MapBandReader` in bands from the top down. Further
 * tests cover which decoder is reported, when the whole picture must be decoded, and how damaged
 * or unrecognised bytes are refused.
 */
#include "vtt_app/tabletop/assets/map_band_reader.h"

#include <gtest/gtest.h>
#include <png.h>
#include <webp/encode.h>

#include <QBuffer>
#include <QColor>
#include <QImageReader>
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "testing/test_images.h"
#include "vtt_app/tabletop/assets/map_tiler.h"
#include "vtt_app/tabletop/assets/webp_picture.h"

namespace app {
namespace {

// Shading, grain and alpha that varies, in `format`: every channel and row differs from its neighbours.
QImage bandFixture(QImage::Format format, int width = 300, int height = 200) {
  QImage image(width, height, QImage::Format_ARGB32);
  // The fixed seed gives the same picture on every run, so a mismatch can be reproduced.
  std::mt19937 random(5);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int grain = static_cast<int>(random() % 24);
      // The remainders wrap bright values round to dark ones: at x = 299 of 300 the shading is
      // 254, and a grain of 23 makes 277, stored as 21. Alpha wraps the same way, so x = 100, y =
      // 0 gives 300 % 256 = 44.
      line[x] = qRgba((x * 255 / width + grain) % 256, (y * 255 / height + grain) % 256, (x + y + grain) % 256,
                      (x * 3 + y) % 256);
    }
  }
  return image.convertToFormat(format);
}

QByteArray pngOf(const QImage& image) { return testing_support::encodedImage(image, "png"); }

// An interlaced RGB PNG, which Qt's writer does not make.
QByteArray interlacedPngOf(const QImage& rgb32) {
  QByteArray bytes;
  png_structp encoder = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(encoder);
  std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(rgb32.height()));
  for (int y = 0; y < rgb32.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
    for (int x = 0; x < rgb32.width(); ++x) {
      rows[static_cast<std::size_t>(y)].insert(rows[static_cast<std::size_t>(y)].end(),
                                               {png_byte(qRed(line[x])), png_byte(qGreen(line[x])), png_byte(qBlue(line[x]))});
    }
  }
  std::vector<png_bytep> pointers;
  // libpng is given only these pointers, so `rows` must neither change nor go away until the
  // picture is written.
  for (auto& row : rows) pointers.push_back(row.data());
  // The first return is 0 and runs the encoding; a libpng error jumps back here with another value
  // and lands in the else branch. The vectors are built before this point, so the jump skips none
  // of their destructors.
  if (setjmp(png_jmpbuf(encoder)) == 0) {
    png_set_write_fn(
        encoder, &bytes,
        [](png_structp png, png_bytep data, png_size_t length) {
          static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(length));
        },
        nullptr);
    png_set_IHDR(encoder, info, png_uint_32(rgb32.width()), png_uint_32(rgb32.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(encoder, info, pointers.data());
    // Writes the header, the rows once for each interlacing pass, and the end of the file.
    png_write_png(encoder, info, PNG_TRANSFORM_IDENTITY, nullptr);
  } else {
    // This records the failure without returning, so the encoder below is still freed.
    ADD_FAILURE() << "libpng could not write the picture";
  }
  png_destroy_write_struct(&encoder, &info);
  return bytes;
}

QByteArray webpOf(const QImage& image, bool lossless) {
  // RGBA8888 fixes the byte order in memory, which is what libwebp's RGBA encoders take; ARGB32's
  // order depends on the machine.
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  std::uint8_t* out = nullptr;
  const std::size_t size =
      lossless ? WebPEncodeLosslessRGBA(rgba.constBits(), rgba.width(), rgba.height(), int(rgba.bytesPerLine()), &out)
               : WebPEncodeRGBA(rgba.constBits(), rgba.width(), rgba.height(), int(rgba.bytesPerLine()), 80, &out);
  // The constructor copies the bytes, so libwebp's own buffer can be freed straight after.
  QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
  WebPFree(out);
  return bytes;
}

// The whole picture as the tiler read it before it read bands: Qt's reader, or libwebp into a whole picture.
QImage wholePlainPicture(const QByteArray& bytes) {
  // Bytes without a readable WebP header fall through to Qt's reader below.
  if (const std::optional<WebpHeader> header = readWebpHeader(bytes)) {
    QImage picture(header->size, webpPictureFormat(*header));
    EXPECT_EQ(decodeWebpInto(bytes, picture), "");
    return picture;
  }
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return plainMapPicture(QImageReader(&buffer).read());
}

struct BandCase {
  const char* name;
  QByteArray bytes;
  // The format expected of the whole decode; the bands are then held to it through the comparison
  // with that picture.
  QImage::Format plain;
};

// Each band holds exactly the rows the whole picture has, in the same plain format, whatever the file's kind.
TEST(MapBandReader, ReadsEveryBandAsTheWholePictureHasItsRows) {
  const QImage colours = bandFixture(QImage::Format_ARGB32);
  const QImage opaque = bandFixture(QImage::Format_RGB32);
  QImage indexed = opaque.convertToFormat(QImage::Format_Indexed8);
  QImage clearIndexed = colours.convertToFormat(QImage::Format_Indexed8);
  // The sources cover both sides of the plain format rule: 8-bit grey stays grey, while 1-bit,
  // 16-bit and palette pictures become RGB32, or ARGB32 with alpha.
  const BandCase cases[] = {
      {"RGB PNG", pngOf(opaque), QImage::Format_RGB32},
      {"RGBA PNG", pngOf(colours), QImage::Format_ARGB32},
      {"grey PNG", pngOf(opaque.convertToFormat(QImage::Format_Grayscale8)), QImage::Format_Grayscale8},
      {"16-bit grey PNG", pngOf(colours.convertToFormat(QImage::Format_Grayscale16)), QImage::Format_RGB32},
      {"1-bit PNG", pngOf(opaque.convertToFormat(QImage::Format_Mono)), QImage::Format_RGB32},
      {"palette PNG", pngOf(indexed), QImage::Format_RGB32},
      {"palette PNG with alpha", pngOf(clearIndexed), QImage::Format_ARGB32},
      {"16-bit RGB PNG", pngOf(opaque.convertToFormat(QImage::Format_RGBX64)), QImage::Format_RGB32},
      {"16-bit RGBA PNG", pngOf(colours.convertToFormat(QImage::Format_RGBA64)), QImage::Format_ARGB32},
      {"interlaced PNG", interlacedPngOf(opaque), QImage::Format_RGB32},
      {"JPEG", testing_support::encodedImage(opaque, "jpeg"), QImage::Format_RGB32},
      {"grey JPEG", testing_support::encodedImage(opaque.convertToFormat(QImage::Format_Grayscale8), "jpeg"),
       QImage::Format_Grayscale8},
      {"lossy WebP", webpOf(opaque, false), QImage::Format_RGB888},
      {"lossy WebP with alpha", webpOf(colours, false), QImage::Format_RGBA8888},
      {"lossless WebP", webpOf(colours, true), QImage::Format_RGBA8888},
  };
  for (const BandCase& picture : cases) {
    SCOPED_TRACE(picture.name);
    const QImage whole = wholePlainPicture(picture.bytes);
    // An assertion, because the row copies below rely on this size.
    ASSERT_EQ(whole.size(), QSize(300, 200));
    EXPECT_EQ(whole.format(), picture.plain);
    MapBandReader reader(picture.bytes);
    EXPECT_EQ(reader.size(), QSize(300, 200));
    // The bands start at 0, 64, 128 and 192, so the last has only 8 rows and tests a short band at
    // the bottom.
    for (int top = 0; top < 200; top += 64) {
      const int rows = std::min(64, 200 - top);
      const QImage band = reader.readBand(top, rows);
      // QImage's comparison covers size and format as well as pixels, so a band in another format
      // fails too.
      EXPECT_TRUE(band == whole.copy(0, top, 300, rows)) << "rows from " << top;
    }
  }
}

TEST(MapBandReader, TellsTheDecoderAndWhetherItDecodesTheWholePicture) {
  const QImage picture = bandFixture(QImage::Format_RGB32, 40, 30);
  // The reader keeps a reference to its bytes; both temporaries last until the end of the full
  // expression, so the call is still valid.
  EXPECT_EQ(MapBandReader(pngOf(picture)).decoder(), MapBandReader::Decoder::png);
  EXPECT_EQ(MapBandReader(testing_support::encodedImage(picture, "jpeg")).decoder(), MapBandReader::Decoder::jpeg);
  // The fixture is opaque, so the lossy file has no alpha and can be read in bands.
  EXPECT_FALSE(MapBandReader(webpOf(picture, false)).decodesWhole());
  EXPECT_TRUE(MapBandReader(webpOf(picture, true)).decodesWhole());
  EXPECT_FALSE(MapBandReader(pngOf(picture)).decodesWhole());
}

// A picture whose header reads but whose pixels are cut off or damaged fails at the band it cannot read.
TEST(MapBandReader, RefusesPixelsThatDoNotReadWithTheDecodersError) {
  const QImage picture = bandFixture(QImage::Format_RGB32);
  QByteArray damagedPng = pngOf(picture);
  // Skips the four letters of the chunk name and changes byte 56 of the compressed data. The
  // header comes earlier and stays intact, so the reader still opens.
  damagedPng[damagedPng.indexOf("IDAT") + 60] = char(damagedPng[damagedPng.indexOf("IDAT") + 60] ^ 0x5a);
  // (Qt's JPEG reader fills a cut-off JPEG with grey, as it did when the tiler read maps whole.)
  const QByteArray pictures[] = {pngOf(picture).left(400), damagedPng, interlacedPngOf(picture).left(900),
                                 webpOf(picture, false).left(200), webpOf(picture, true).left(200)};
  for (const QByteArray& bytes : pictures) {
    // Built outside the try block: the header must still read, and only the bands may fail.
    MapBandReader reader(bytes);
    try {
      // Either band may throw, since how far a decoder gets before it notices the damage varies.
      for (int top = 0; top < 200; top += 100) reader.readBand(top, 100);
      ADD_FAILURE() << "no error for " << bytes.left(4).toStdString();
    } catch (const UnsupportedImageException& e) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(e.message().rfind("Could not read the image: ", 0), 0u) << e.message();
    }
  }
  // With no header to recognise, the constructor itself throws, before any band is asked for.
  EXPECT_THROW(MapBandReader(QByteArray("not a picture")), UnsupportedImageException);
}

}  // namespace
}  // namespace app
