/*
 * Checks the generated pictures by sampling single pixels whose colours follow from the drawing
 * formulas, then checks against a real library in a temporary folder that stored content is
 * reused. A change to the colours, the line spacing or the token's geometry shows up here as a
 * differing pixel.
 */
#include "vtt_app/tabletop/debug/test_maps.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "base/errors.h"
#include "testing/await.h"

namespace app {
namespace {

using testing_support::await;

// Drops the alpha byte, which QImage fills in as opaque for RGB888, so that just the three
// channels are compared.
QRgb testMapPixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

TEST(TestMapsTest, PaintsTheRiverGrassAndGridLinesTheSameEveryTime) {
  const QImage map = TestMaps::paint(800, 600);
  EXPECT_EQ(map.size(), QSize(800, 600));
  EXPECT_EQ(map.format(), QImage::Format_RGB888);
  // At column 0 the river's middle is at half the height, 300; the water (52, 104, 156) is then
  // halved by the thick line.
  EXPECT_EQ(testMapPixel(map, 0, 300), qRgb(26, 52, 78) & 0xFFFFFF) << "water under the thick line of column 0";
  EXPECT_EQ(testMapPixel(map, 35, 35), qRgb(104, 144, 68) & 0xFFFFFF) << "grass away from the lines";
  // A cell edge darkens the pixel to three quarters.
  const QRgb open = map.pixel(141, 35);
  // Column 140 is the second cell edge and no multiple of 700, so it is thin. Its neighbour one
  // pixel on has the same red before darkening, which makes the two comparable.
  const QRgb edge = map.pixel(140, 35);
  EXPECT_EQ(qRed(edge), qRed(open) * 3 / 4);
  EXPECT_EQ(map, TestMaps::paint(800, 600));
  EXPECT_THROW(TestMaps::paint(0, 10), base::ArgumentError);
}

TEST(TestMapsTest, TokenImagesAreNumberedDiscsOnATransparentSquare) {
  const QImage first = QImage::fromData(TestMaps::tokenImage(0), "PNG");
  ASSERT_EQ(first.size(), QSize(512, 512));
  EXPECT_EQ(qAlpha(first.pixel(0, 0)), 0) << "transparent outside the ring";
  // 242 pixels above the centre, between the coloured disc's 228 and the white disc's 248.
  EXPECT_EQ(first.pixel(256, 14), qRgb(255, 255, 255)) << "the white ring";
  // Well inside the disc and left of the number, which starts at x 244.
  EXPECT_EQ(first.pixel(100, 256), qRgb(192, 57, 43)) << "the first colour";
  EXPECT_EQ(first.pixel(256, 100), qRgb(255, 255, 255)) << "the arrow";
  // 9 modulo 8 is 1, the second colour.
  EXPECT_EQ(QImage::fromData(TestMaps::tokenImage(9), "PNG").pixel(100, 256), qRgb(41, 128, 185))
      << "colours go round";
  EXPECT_NE(TestMaps::tokenImage(0), TestMaps::tokenImage(1));
}

// The folder is declared first: the library's resolver copies its path, and the folder has to
// outlive the library.
struct TestMapLibrary {
  QTemporaryDir root;
  LocalAssetLibrary library{[path = root.path()]() -> QCoro::Task<QString> { co_return path; }};
};

TEST(TestMapsTest, MakesTheMapAndTokenImagesOnlyWhenTheLibraryLacksThem) {
  TestMapLibrary store;
  const ImportedMap made = await(TestMaps::ensureMap(store.library, 300), std::chrono::seconds(30));
  EXPECT_EQ(made.assetId, QStringLiteral("test-map-300"));
  EXPECT_EQ(made.map, tabletop::MapImage::plan("jpg", 300, 300));
  const QString folder = QDir(store.root.path()).filePath(made.assetId);
  EXPECT_TRUE(QFileInfo::exists(folder + "/manifest.json"));
  const QString tile = folder + "/tiles/0/0_0.jpg";
  // The removed tile is a marker: had the second call tiled the map again, the file would be back.
  ASSERT_TRUE(QFile::remove(tile));
  const ImportedMap again = await(TestMaps::ensureMap(store.library, 300));
  EXPECT_EQ(again.map, made.map) << "planned again";
  EXPECT_FALSE(QFileInfo::exists(tile)) << "the stored map is kept, not made again";

  const std::vector<QString> images = await(TestMaps::ensureTokenImages(store.library), std::chrono::seconds(30));
  ASSERT_EQ(images.size(), 8u);
  EXPECT_EQ(images.front(), QStringLiteral("test-token-0"));
  EXPECT_EQ(images.back(), QStringLiteral("test-token-7"));
  QFile image(QDir(store.root.path()).filePath("test-token-3/image"));
  ASSERT_TRUE(image.open(QIODevice::ReadOnly));
  // The library keeps the PNG bytes unchanged, so the stored file equals a fresh rendering byte
  // for byte.
  EXPECT_EQ(image.readAll(), TestMaps::tokenImage(3));
  EXPECT_EQ(await(TestMaps::ensureTokenImages(store.library)), images);
}

}  // namespace
}  // namespace app
