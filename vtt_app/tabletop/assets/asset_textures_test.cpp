#include "vtt_app/tabletop/assets/asset_textures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qcoro/qcorofuture.h>
#include <zlib.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

#include "base/errors.h"
#include "testing/await.h"
#include "testing/test_images.h"

namespace app {
namespace {

using testing_support::await;

QByteArray encodedTexture(int width, int height, const char* format) {
  return testing_support::encodedImage(testing_support::filledImage(width, height, Qt::blue), format);
}

void writeTextureFile(const QString& path, const QByteArray& bytes) {
  ASSERT_TRUE(testing_support::writeTestFile(path, bytes));
}

QCoro::Task<QImage> textureResult(QFuture<QImage> future) { co_return co_await future; }

struct AssetTexturesFixture : testing::Test {
  QTemporaryDir root;
  std::shared_ptr<DirectoryAssetSource> source =
      std::make_shared<DirectoryAssetSource>([path = root.path()]() -> QCoro::Task<QString> { co_return path; });
  TextureCache cache;
  AssetTextures textures{source, cache};
};

TEST_F(AssetTexturesFixture, LoadsAndDecodesAssetFilesUnderTheirCacheKey) {
  EXPECT_EQ(AssetTextures::cacheKeyOf({"map-1", "tiles/0/0_0.jpg"}), "asset:map-1/tiles/0/0_0.jpg");
  writeTextureFile(root.filePath("map-1/tiles/0/0_0.png"), encodedTexture(6, 4, "PNG"));
  const tabletop::AssetKey key("map-1", "tiles/0/0_0.png");
  EXPECT_EQ(await(textureResult(textures.acquire(key))).size(), QSize(6, 4));
  EXPECT_EQ(textures.imageFor(key)->size(), QSize(6, 4));
  EXPECT_EQ(cache.imageFor("asset:map-1/tiles/0/0_0.png")->size(), QSize(6, 4));
  textures.release(key);
  EXPECT_EQ(cache.length(), 0);

  // A file that is no picture fails its holders and marks the entry failed.
  writeTextureFile(root.filePath("map-1/tiles/0/1_0.png"), "not a picture");
  const tabletop::AssetKey broken("map-1", "tiles/0/1_0.png");
  EXPECT_THROW(await(textureResult(textures.acquire(broken))), std::runtime_error);
  EXPECT_TRUE(cache.failed(AssetTextures::cacheKeyOf(broken)));
  const tabletop::AssetKey missing("map-1", "tiles/0/2_0.png");
  EXPECT_THROW(await(textureResult(textures.acquire(missing))), AssetNotFoundException);
}

TEST_F(AssetTexturesFixture, ReadsEachManifestOnceAndRetriesAFailedRead) {
  EXPECT_THROW(await(textures.mapImage("map-1")), AssetNotFoundException);
  const tabletop::MapImage map = tabletop::MapImage::plan("jpg", 3000, 2000);
  writeTextureFile(root.filePath("map-1/manifest.json"), QByteArray::fromStdString(map.toJson().dump()));
  EXPECT_EQ(await(textures.mapImage("map-1")), map);
  QFile::remove(root.filePath("map-1/manifest.json"));
  EXPECT_EQ(await(textures.mapImage("map-1")), map);  // kept, not read again

  for (const QByteArray& bad :
       {QByteArray("[1]"), QByteArray("{\"version\":2}"), QByteArray("{oops"), QByteArray("\xff\xfe")}) {
    writeTextureFile(root.filePath("map-2/manifest.json"), bad);
    EXPECT_THROW(await(textures.mapImage("map-2")), base::FormatError) << bad.toStdString();
  }
}

TEST(AssetTexturesDecode, DecodesPicturesAndRefusesOthersAndHugeHeaders) {
  EXPECT_EQ(AssetTextures::decodeImage(encodedTexture(3, 2, "JPEG")).size(), QSize(3, 2));
  EXPECT_THROW(AssetTextures::decodeImage("plain text"), std::runtime_error);
  // A 40000 × 40000 header is refused before anything is decoded: the image allocation limit stays.
  QByteArray huge = encodedTexture(1, 1, "PNG");
  for (int offset : {16, 20}) {  // the IHDR chunk's width and height, big-endian
    huge[offset] = 0, huge[offset + 1] = 0, huge[offset + 2] = char(0x9c), huge[offset + 3] = 0x40;
  }
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(huge.constData() + 12), 17);  // type and data
  for (int i = 0; i < 4; ++i) huge[29 + i] = char((crc >> (24 - 8 * i)) & 0xff);
  EXPECT_THAT([&huge] { AssetTextures::decodeImage(huge); },
              testing::ThrowsMessage<std::runtime_error>("The picture is too large: 40000 x 40000"));
}

}  // namespace
}  // namespace app
