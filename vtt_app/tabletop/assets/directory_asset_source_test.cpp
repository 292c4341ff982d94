#include "vtt_app/tabletop/assets/directory_asset_source.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

#include "base/errors.h"
#include "testing/await.h"
#include "testing/error_matchers.h"
#include "testing/test_images.h"

namespace app {
namespace {

using testing_support::await;

std::shared_ptr<DirectoryAssetSource> sourceOver(const QString& root) {
  return std::make_shared<DirectoryAssetSource>([root]() -> QCoro::Task<QString> { co_return root; });
}

void writeAssetFile(const QString& path, const QByteArray& bytes) {
  ASSERT_TRUE(testing_support::writeTestFile(path, bytes));
}

TEST(DirectoryAssetSource, SegmentRuleRefusesDotsSeparatorsAndDeviceNames) {
  for (const char* allowed : {"map-0a1b", "0_0.jpg", "manifest.json", "_x", "com10", "console", "a..b", "COM"}) {
    EXPECT_NO_THROW(DirectoryAssetSource::checkSegment(allowed)) << allowed;
  }
  for (const char* refused : {"", ".", "..", ".hidden", "a b", "CON", "nul.txt", "Com1.png", "lpt9", "aux.tar.gz",
                              "a/b", "a\\b", "1_0@5.jpg", "é"}) {
    EXPECT_THAT([refused] { DirectoryAssetSource::checkSegment(refused); },
                testing_support::throwsArgumentError("asset path", "is not allowed", refused))
        << refused;
  }
}

TEST(DirectoryAssetSource, ReadsFilesAndNamesMissingOnesByKey) {
  QTemporaryDir root;
  writeAssetFile(root.filePath("map-1/tiles/0/0_0.jpg"), "tile bytes");
  const auto source = sourceOver(root.path());
  EXPECT_EQ(await(source->read({"map-1", "tiles/0/0_0.jpg"})), "tile bytes");
  EXPECT_EQ(await(source->folderOf("map-1")), root.path() + "/map-1");
  try {
    await(source->read({"map-1", "tiles/0/9_9.jpg"}));
    ADD_FAILURE() << "no error";
  } catch (const AssetNotFoundException& e) {
    EXPECT_EQ(e.key(), tabletop::AssetKey("map-1", "tiles/0/9_9.jpg"));
    EXPECT_STREQ(e.what(), "AssetNotFoundException: map-1/tiles/0/9_9.jpg");
  }
  // A folder where a file should be is a file error, not a missing asset.
  EXPECT_THROW(await(source->read({"map-1", "tiles"})), std::runtime_error);
  try {
    await(source->read({"map-1", "tiles"}));
  } catch (const AssetNotFoundException&) {
    ADD_FAILURE() << "a folder read as missing";
  } catch (const std::runtime_error&) {
  }
}

TEST(DirectoryAssetSource, RefusesBadKeysBeforeTouchingTheDisk) {
  int resolved = 0;
  DirectoryAssetSource source([&resolved]() -> QCoro::Task<QString> {
    ++resolved;
    co_return QStringLiteral("/nonexistent");
  });
  const std::string kilobytes(4096, 'a');
  for (const tabletop::AssetKey& key :
       {tabletop::AssetKey("map-1", "../secret"), tabletop::AssetKey("..", "manifest.json"),
        tabletop::AssetKey("map-1", "tiles//0_0.jpg"), tabletop::AssetKey("map-1", "seen/s1/0/0_0@3.jpg"),
        tabletop::AssetKey("map-1", "/etc/passwd"), tabletop::AssetKey("map-1", "tiles/"),
        tabletop::AssetKey("%2e%2e", "manifest.json"), tabletop::AssetKey("map-1", "tiles/%2e%2e/0_0.jpg"),
        tabletop::AssetKey(std::string("map-1\0", 6), "manifest.json"),
        tabletop::AssetKey("map-1", std::string("image\0.png", 10)), tabletop::AssetKey("map-1", "..\\secret"),
        tabletop::AssetKey("C:", "Windows/win.ini"), tabletop::AssetKey("map-1", "C:/image"),
        tabletop::AssetKey(kilobytes, "image"), tabletop::AssetKey("map-1", kilobytes),
        tabletop::AssetKey("map-1", std::string(300, 'a')),
        tabletop::AssetKey("map-1", "a/a/a/a/a/a/a/a/" + std::string(1100, 'a'))}) {
    EXPECT_THROW(await(source.read(key)), base::ArgumentError) << key.toString().substr(0, 80);
  }
  EXPECT_EQ(resolved, 0);
  // A path of short segments is refused by its length alone.
  std::string deep;
  for (int i = 0; i < 600; ++i) deep += "a/";
  EXPECT_THAT([&] { DirectoryAssetSource::checkKey({"map-1", deep + "image"}); },
              testing_support::throwsArgumentError("asset path", "is too long", "1210 bytes"));
}

TEST(DirectoryAssetSource, ResolvesTheRootOnceAndKeepsAFailure) {
  int calls = 0;
  DirectoryAssetSource source([&calls]() -> QCoro::Task<QString> {
    ++calls;
    throw std::runtime_error("no support folder");
    co_return QString();
  });
  EXPECT_THROW(await(source.root()), std::runtime_error);
  EXPECT_THROW(await(source.read({"map-1", "manifest.json"})), std::runtime_error);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace app
