/*
 * Builds WebP bytes in memory, with libwebp's encoder for the picture and hand-written RIFF chunks
 * for an animation, and checks what the header reader and the decoder make of them. A painted
 * fixture is encoded, wrapped as an animation's first frame where a test needs one, then decoded
 * into a picture whose size and format come from its own header. Lossless encoding lets a test ask
 * for equal pixels, while lossy encoding gets a tolerance. The last test hands such bytes to the
 * tiler to check its limit on size.
 */
#include "vtt_app/tabletop/assets/webp_picture.h"

#include <gtest/gtest.h>
#include <webp/encode.h>

#include <QColor>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "testing/test_images.h"
#include "vtt_app/tabletop/assets/map_tiler.h"

namespace app {
namespace {

// Shading across the picture, with alpha rising from clear to opaque when asked.
QImage webpFixture(int width, int height, bool alpha) {
  QImage image(width, height, QImage::Format_RGBA8888);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Alpha divides by width - 1 so that the last column is fully opaque: at width 301, x = 300
      // gives 255 * 300 / 300 = 255, while red there stops at 300 * 255 / 301 = 254. A fixture
      // with alpha therefore needs a width of at least 2.
      image.setPixelColor(x, y, QColor(x * 255 / width, y * 255 / height, 128, alpha ? 255 * x / (width - 1) : 255));
    }
  }
  return image;
}

QByteArray encodedWebp(const QImage& rgba, bool lossless) {
  std::uint8_t* out = nullptr;
  const std::size_t size =
      lossless ? WebPEncodeLosslessRGBA(rgba.constBits(), rgba.width(), rgba.height(), int(rgba.bytesPerLine()), &out)
               : WebPEncodeRGBA(rgba.constBits(), rgba.width(), rgba.height(), int(rgba.bytesPerLine()), 90, &out);
  // QByteArray copies the bytes, so the encoder's buffer can go back to libwebp on the next line.
  QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
  WebPFree(out);
  return bytes;
}

// Writes the lowest `bytes` bytes of the value, lowest first: 300 in 3 bytes becomes 44, 1, 0.
// Higher bytes are dropped.
QByteArray littleEndian(std::uint32_t value, int bytes) {
  QByteArray out;
  for (int i = 0; i < bytes; ++i) out.append(char((value >> (8 * i)) & 255));
  return out;
}

QByteArray webpChunk(const char* type, const QByteArray& payload) {
  QByteArray chunk = QByteArray(type, 4) + littleEndian(std::uint32_t(payload.size()), 4) + payload;
  // RIFF chunks start at even offsets, so an odd payload gets a zero byte that the size field does
  // not count.
  if (payload.size() % 2 == 1) chunk.append('\0');
  return chunk;
}

QByteArray riffWebp(const QByteArray& chunks) {
  // The RIFF size counts what follows it, hence 4 more than the chunks for the "WEBP" tag.
  return "RIFF" + littleEndian(std::uint32_t(chunks.size() + 4), 4) + "WEBP" + chunks;
}

// An animation on a `canvas` whose first frame is the still picture `frame` placed at `at` (even offsets).
QByteArray animationOf(QSize canvas, const QByteArray& stillFrame, QSize frame, QPoint at) {
  // The flags say animation (0x02) and alpha (0x10). Canvas sides are stored less one in 3 bytes,
  // so 64 is written as 63.
  const QByteArray header = littleEndian(0x02 | 0x10, 1) + QByteArray(3, '\0') +
                            littleEndian(std::uint32_t(canvas.width() - 1), 3) +
                            littleEndian(std::uint32_t(canvas.height() - 1), 3);
  const QByteArray animation = littleEndian(0, 4) + littleEndian(0, 2);
  // Offsets are stored halved (6 as 3), which is why `at` has to be even. `mid(12)` drops the
  // still file's "RIFF", size and "WEBP", as a frame holds only the picture chunks.
  const QByteArray firstFrame = littleEndian(std::uint32_t(at.x() / 2), 3) + littleEndian(std::uint32_t(at.y() / 2), 3) +
                                littleEndian(std::uint32_t(frame.width() - 1), 3) +
                                littleEndian(std::uint32_t(frame.height() - 1), 3) + littleEndian(100, 3) +
                                littleEndian(0, 1) + stillFrame.mid(12);
  return riffWebp(webpChunk("VP8X", header) + webpChunk("ANIM", animation) + webpChunk("ANMF", firstFrame));
}

// Reads the header first because the picture must have its size and format before the decoder
// writes into it. A missing header fails the test and gives a null picture; a decoding error fails
// it too, but the picture is still returned.
QImage decodedWebp(const QByteArray& bytes) {
  const std::optional<WebpHeader> header = readWebpHeader(bytes);
  if (!header) {
    ADD_FAILURE() << "no header";
    return {};
  }
  QImage picture(header->size, webpPictureFormat(*header));
  const std::string error = decodeWebpInto(bytes, picture);
  EXPECT_EQ(error, "");
  return picture;
}

TEST(WebpPicture, DecodesLosslessAndLossyPicturesWithAndWithoutAlpha) {
  struct WebpCase {
    bool lossless;
    bool alpha;
    int tolerance;
  };
  for (const WebpCase& c : {WebpCase{true, true, 0}, WebpCase{true, false, 0}, WebpCase{false, false, 24},
                            WebpCase{false, true, 24}}) {
    // A width of 301 makes an RGB888 row 903 bytes long, which QImage pads to 904, so the decoder
    // has to step by the picture's stride and not by its width.
    const QImage source = webpFixture(301, 77, c.alpha);
    const QByteArray bytes = encodedWebp(source, c.lossless);
    ASSERT_TRUE(looksLikeWebp(bytes));
    const std::optional<WebpHeader> header = readWebpHeader(bytes);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->size, QSize(301, 77));
    EXPECT_EQ(header->alpha, c.alpha) << c.lossless;
    const QImage decoded = decodedWebp(bytes);
    EXPECT_EQ(decoded.format(), c.alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    ASSERT_EQ(decoded.size(), source.size());
    EXPECT_LE(testing_support::largestDifference(decoded, source), c.tolerance) << c.lossless << c.alpha;
  }
}

TEST(WebpPicture, PlacesAnAnimationsFirstFrameOnItsClearCanvas) {
  const QImage frame = webpFixture(20, 10, false);
  const QByteArray bytes = animationOf(QSize(64, 48), encodedWebp(frame, true), frame.size(), QPoint(6, 30));
  const std::optional<WebpHeader> header = readWebpHeader(bytes);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->size, QSize(64, 48));
  EXPECT_TRUE(header->alpha);
  const QImage decoded = decodedWebp(bytes);
  EXPECT_EQ(decoded.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(decoded.pixelColor(63, 47).alpha(), 0);
  // The frame covers x 6 to 25 and y 30 to 39, so this is the pixel just left of its first row.
  EXPECT_EQ(decoded.pixelColor(5, 30).alpha(), 0);
  EXPECT_EQ(decoded.copy(6, 30, 20, 10), frame.convertToFormat(QImage::Format_RGBA8888));
}

TEST(WebpPicture, ReportsDamagedAndCutPicturesAsErrorsWithoutWritingOutside) {
  const QByteArray whole = encodedWebp(webpFixture(64, 64, false), true);
  EXPECT_FALSE(looksLikeWebp("RIFF\x10\0\0\0WEBX"));
  EXPECT_FALSE(readWebpHeader("RIFF\x10\0\0\0WEBPVP8 "));

  // The header of a cut file still reads; its pixels do not.
  const QByteArray cut = whole.left(whole.size() / 2);
  ASSERT_TRUE(readWebpHeader(cut));
  QImage picture(64, 64, QImage::Format_RGB888);
  EXPECT_NE(decodeWebpInto(cut, picture), "");

  QByteArray damaged = whole;
  // The first 30 bytes stay whole, which covers the RIFF header (12), the chunk header (8) and the
  // lossless picture's own header (5), so the damage falls on the coded pixels. XOR with a nonzero
  // value is sure to change each byte it touches.
  for (qsizetype i = 30; i < damaged.size(); i += 3) damaged[i] = char(damaged[i] ^ 0x5A);
  EXPECT_NE(decodeWebpInto(damaged, picture), "");

  // A picture of another size or format than the header's is refused rather than overrun.
  QImage small(32, 64, QImage::Format_RGB888);
  EXPECT_NE(decodeWebpInto(whole, small), "");
  QImage wrongFormat(64, 64, QImage::Format_RGB32);
  EXPECT_NE(decodeWebpInto(whole, wrongFormat), "");

  // A first frame that reaches past its canvas is refused, whatever size its header claims.
  const QImage frame = webpFixture(20, 10, false);
  QImage canvas(64, 48, QImage::Format_RGBA8888);
  // At (50, 40) the real 20 x 10 frame ends at (70, 50), outside 64 x 48. A claimed 4 x 4 would
  // end at (54, 44) and fit, so only the size inside the frame's own data gives that one away.
  for (const QSize claimed : {QSize(20, 10), QSize(4, 4)}) {
    EXPECT_NE(decodeWebpInto(animationOf(QSize(64, 48), encodedWebp(frame, true), claimed, QPoint(50, 40)), canvas), "")
        << claimed.width();
  }
}

// The tiler's cap holds for a WebP from its header alone, before anything is allocated.
TEST(WebpPicture, IsHeldToTheTilersDecodedCapByItsHeader) {
  const QImage frame = webpFixture(20, 10, false);
  // The file holds a 20 x 10 frame, yet its canvas would take 16385 * 16384 * 4 = 1,073,807,360
  // bytes as RGBA.
  const QByteArray huge = animationOf(QSize(16385, 16384), encodedWebp(frame, true), frame.size(), QPoint(0, 0));
  EXPECT_EQ(MapTiler::sizeOf(huge), QSize(16385, 16384));
  try {
    MapTiler::prepareToken(huge);
    ADD_FAILURE() << "no error";
  } catch (const UnsupportedImageException& e) {
    EXPECT_EQ(e.message(), "Could not read the image: The picture is too large: 16385 x 16384");
  }
}

}  // namespace
}  // namespace app
