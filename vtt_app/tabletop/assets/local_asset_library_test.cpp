#include "vtt_app/tabletop/assets/local_asset_library.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qcoro/qcorofuture.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPromise>
#include <QTemporaryDir>
#include <stdexcept>

#include "base/errors.h"
#include "testing/await.h"
#include "testing/test_images.h"
#include "vtt_app/tabletop/assets/map_tiler.h"

namespace app {
namespace {

using testing_support::await;

QByteArray libraryPicture(int width, int height, const char* format) {
  return testing_support::encodedImage(testing_support::filledImage(width, height, Qt::darkCyan), format);
}

QString writeLibraryFile(const QString& path, const QByteArray& bytes) {
  EXPECT_TRUE(testing_support::writeTestFile(path, bytes));
  return path;
}

QStringList rootEntries(const QString& root) {
  return QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Counts up from 0, so ids are predictable: the first is "<kind>-0001020304050607".
struct CountingRandom {
  std::shared_ptr<unsigned char> next = std::make_shared<unsigned char>(0);
  void operator()(unsigned char* bytes, std::size_t count) const {
    for (std::size_t i = 0; i < count; ++i) bytes[i] = (*next)++;
  }
};

struct LocalAssetLibraryFixture : testing::Test {
  QTemporaryDir root;
  QTemporaryDir pictures;
  LocalAssetLibrary library{[path = root.path()]() -> QCoro::Task<QString> { co_return path; }, CountingRandom()};
};

TEST_F(LocalAssetLibraryFixture, DeletesLeftoverPartialFoldersAtTheFirstRootRequestOnly) {
  QTemporaryDir outside;
  writeLibraryFile(outside.filePath("keep.txt"), "not ours");
  QDir().mkpath(root.filePath("map-1"));
  writeLibraryFile(root.filePath(".partial-map-2-00ff00ff00ff00ff/tiles/0/0_0.jpg"), "half a map");
  writeLibraryFile(root.filePath(".partial-x"), "a file");
  // A link inside a leftover and a link named like one: neither is followed.
  ASSERT_TRUE(QFile::link(outside.path(), root.filePath(".partial-map-2-00ff00ff00ff00ff/link")));
  ASSERT_TRUE(QFile::link(outside.path(), root.filePath(".partial-linked")));

  EXPECT_EQ(await(library.root()), root.path());
  EXPECT_EQ(rootEntries(root.path()), QStringList({".partial-linked", ".partial-x", "map-1"}));
  EXPECT_TRUE(QFile::exists(outside.filePath("keep.txt")));

  // Resolved once: a partial folder made later is an asset being written, not a leftover.
  QDir().mkpath(root.filePath(".partial-map-3-0000000000000000"));
  await(library.folderOf("map-1"));
  EXPECT_TRUE(QFile::exists(root.filePath(".partial-map-3-0000000000000000")));
}

// The run's stores share one root (each campaign's cache, both tables of a test): only the first sweeps it, so
// the second never deletes what the first is writing.
TEST_F(LocalAssetLibraryFixture, ASecondStoreOnTheRootLeavesTheFirstsPartialFolders) {
  writeLibraryFile(root.filePath(".partial-map-1-00ff00ff00ff00ff/image"), "a leftover");
  await(library.root());
  EXPECT_EQ(rootEntries(root.path()), QStringList());
  QDir().mkpath(root.filePath(".partial-map-2-0000000000000000"));
  LocalAssetLibrary second([path = root.path() + "/."]() -> QCoro::Task<QString> { co_return path; });
  await(second.root());
  EXPECT_EQ(rootEntries(root.path()), QStringList({".partial-map-2-0000000000000000"}));
}

TEST(LocalAssetLibrary, ARootThatCannotBeListedStaysUnusable) {
  int resolved = 0;
  LocalAssetLibrary library([&resolved]() -> QCoro::Task<QString> {
    ++resolved;
    co_return QStringLiteral("/nonexistent/brindlemoor-assets");
  });
  EXPECT_THROW(await(library.root()), std::runtime_error);
  EXPECT_THROW(await(library.contains("map-1")), std::runtime_error);
  EXPECT_EQ(resolved, 1);
}

TEST_F(LocalAssetLibraryFixture, ImportsMapsAndTokenPicturesUnderNewIds) {
  const QByteArray jpeg = libraryPicture(640, 480, "jpeg");
  const ImportedMap imported = await(library.importMap(writeLibraryFile(pictures.filePath("map.jpg"), jpeg)));
  EXPECT_EQ(imported.assetId, "map-0001020304050607");
  EXPECT_EQ(imported.map, tabletop::MapImage::plan("jpg", 640, 480));
  EXPECT_TRUE(await(library.contains(imported.assetId)));
  EXPECT_EQ(await(library.read({imported.assetId.toStdString(), "tiles/0/0_0.jpg"})), jpeg);
  EXPECT_TRUE(QFile::exists(root.filePath(imported.assetId + "/manifest.json")));

  const QString token = await(
      library.importTokenImage(writeLibraryFile(pictures.filePath("token.png"), libraryPicture(1024, 512, "png"))));
  EXPECT_THAT(token.toStdString(), testing::MatchesRegex("token-[0-9a-f]{16}"));
  EXPECT_EQ(MapTiler::sizeOf(await(library.read({token.toStdString(), "image"}))), QSize(512, 256));
  // Nothing half-written is left beside the finished assets.
  EXPECT_EQ(rootEntries(root.path()), QStringList({imported.assetId, token}));
}

TEST_F(LocalAssetLibraryFixture, AFailedImportLeavesNoFolderBehind) {
  const QString text = writeLibraryFile(pictures.filePath("notes.jpg"), "not a picture");
  try {
    await(library.importMap(text));
    ADD_FAILURE() << "no error";
  } catch (const UnsupportedImageException& e) {
    EXPECT_EQ(e.message(), "Not a PNG, JPEG or WebP image");
  }
  EXPECT_THROW(await(library.importTokenImage(text)), UnsupportedImageException);
  EXPECT_EQ(rootEntries(root.path()), QStringList());
}

TEST_F(LocalAssetLibraryFixture, ConcurrentPutsOfOneIdShareOneCreation) {
  int creations = 0;
  QPromise<bool> gate;
  gate.start();
  const QFuture<bool> opened = gate.future();
  const LocalAssetLibrary::Create create = [&creations, opened](QString partial) -> QCoro::Task<> {
    ++creations;
    const QFuture<bool> wait = opened;
    co_await wait;
    writeLibraryFile(partial + "/image", "token bytes");
  };
  QCoro::Task<> first = library.putIfAbsent("token-1", create);
  QCoro::Task<> second = library.putIfAbsent("token-1", create);
  ASSERT_TRUE(testing_support::waitUntil([&] { return creations == 1; }));
  gate.addResult(true);
  gate.finish();
  await(std::move(first));
  await(std::move(second));
  EXPECT_EQ(creations, 1);
  await(library.putIfAbsent("token-1", create));
  EXPECT_EQ(creations, 1);
  EXPECT_EQ(await(library.read({"token-1", "image"})), "token bytes");

  await(library.putTokenImage("token-2", "picture bytes"));
  await(library.putTokenImage("token-2", "other bytes"));
  EXPECT_EQ(await(library.read({"token-2", "image"})), "picture bytes");
}

TEST_F(LocalAssetLibraryFixture, AFailedCreationFailsEveryWaiterAndIsTriedAgainLater) {
  int creations = 0;
  QPromise<bool> gate;
  gate.start();
  const QFuture<bool> opened = gate.future();
  const LocalAssetLibrary::Create failing = [&creations, opened](QString partial) -> QCoro::Task<> {
    ++creations;
    writeLibraryFile(partial + "/image", "half");
    const QFuture<bool> wait = opened;
    co_await wait;
    throw std::runtime_error("disk full");
  };
  QCoro::Task<> first = library.putIfAbsent("token-1", failing);
  QCoro::Task<> second = library.putIfAbsent("token-1", failing);
  ASSERT_TRUE(testing_support::waitUntil([&] { return creations == 1; }));
  gate.addResult(true);
  gate.finish();
  EXPECT_THROW(await(std::move(first)), std::runtime_error);
  EXPECT_THROW(await(std::move(second)), std::runtime_error);
  EXPECT_EQ(rootEntries(root.path()), QStringList());
  EXPECT_THROW(await(library.putIfAbsent("token-1", failing)), std::runtime_error);
  EXPECT_EQ(creations, 2);
}

TEST_F(LocalAssetLibraryFixture, RefusesBadIdsBeforeTouchingTheDisk) {
  for (const char* id : {"..", "../outside", "a b", "CON", ".partial-x", ""}) {
    EXPECT_THROW(await(library.putTokenImage(id, "bytes")), base::ArgumentError) << id;
    EXPECT_THROW(await(library.contains(id)), base::ArgumentError) << id;
  }
  EXPECT_EQ(rootEntries(root.path()), QStringList());
}

}  // namespace
}  // namespace app
