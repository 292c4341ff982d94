/*
 * Runs the guide notes on real files in a temporary folder, through the app's own notifier and
 * providers with only the store's folder replaced. The tests compare both what the notifier shows
 * and the exact text on disk, so a change of format or key order fails here too. A new container
 * over the same store plays the part of the next start of the app. The awaits are what let loads
 * and writes finish; checks made before them see the state in between.
 */
#include "vtt_app/app/guide_notes_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "testing/await.h"
#include "vtt_app/diagnostics/app_log.h"

namespace app {
namespace {

// A container whose guide notes live in a folder of this test's own.
struct GuideNotesTest : ::testing::Test {
  // Declared first and so destroyed last: the container goes, then the fixture's hold on the
  // store, whose destructor waits for queued writes, and only then is the folder deleted.
  QTemporaryDir folder;
  // The path is captured by value, so the store does not refer back to the fixture.
  std::shared_ptr<FileGuideNotesStore> store =
      std::make_shared<FileGuideNotesStore>([path = folder.path()] { return path; });
  std::unique_ptr<platform::ProviderContainer> container = makeContainer();

  // Each container made here shares the one store. A second container therefore begins with
  // unloaded notes but queues its read behind writes the first one asked for.
  std::unique_ptr<platform::ProviderContainer> makeContainer() {
    return std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(guideNotesStoreProvider, std::shared_ptr<GuideNotesStore>(store))});
  }
  QString filePath() const { return folder.filePath(FileGuideNotesStore::fileName); }
  void writeFile(const QByteArray& text) {
    QFile file(filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  QByteArray fileText() const {
    QFile file(filePath());
    // A missing file gives the same empty result as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  GuideNotes& notes() { return container->read(guideNotesProvider.notifier()); }
  GuideNoteKeys loaded() { return testing_support::await(container->read(guideNotesProvider.future())); }
};

TEST_F(GuideNotesTest, AFirstStartHidesEveryNoteUntilReadThenWritesTheOneDismissedKey) {
  EXPECT_FALSE(notes().shows("packs", "what-a-pack-is"));  // loading: no note flashes up
  EXPECT_TRUE(loaded().empty());
  EXPECT_TRUE(notes().shows("packs", "what-a-pack-is"));

  testing_support::await(notes().dismiss("packs", "what-a-pack-is"));
  EXPECT_FALSE(notes().shows("packs", "what-a-pack-is"));
  EXPECT_TRUE(notes().shows("packs", "tables"));
  EXPECT_EQ(fileText(), R"({"dismissed":["packs/what-a-pack-is"]})");
}

TEST_F(GuideNotesTest, DismissPublishesAtOnceAndEveryWatcherHearsIt) {
  loaded();
  int heard = 0;
  platform::Subscription first = container->listen(guideNotesProvider, [&](const auto&) { ++heard; });
  platform::Subscription second = container->listen(guideNotesProvider, [&](const auto&) { ++heard; });
  QCoro::Task<> writing = notes().dismiss("book-tab", "revealing");
  EXPECT_FALSE(notes().shows("book-tab", "revealing"));  // before the write has finished
  // Two listeners and one publication give 2, so neither was called on subscribing or told twice
  // of the same change.
  EXPECT_EQ(heard, 2);
  testing_support::await(std::move(writing));
}

TEST_F(GuideNotesTest, BringBackRemovesOnlyTheKeysOfThatArea) {
  writeFile(R"({"dismissed":["book-editor/areas","book-editor/tables","book-tab/revealing"]})");
  loaded();
  testing_support::await(notes().bringBack("book"));  // must be followed by "/": removes nothing
  // Still all three keys from the file, as "book/" is the start of none of them.
  EXPECT_EQ(loaded().size(), 3u);

  testing_support::await(notes().bringBack("book-editor"));
  EXPECT_TRUE(notes().shows("book-editor", "areas"));
  EXPECT_TRUE(notes().shows("book-editor", "tables"));
  EXPECT_FALSE(notes().shows("book-tab", "revealing"));
  EXPECT_EQ(fileText(), R"({"dismissed":["book-tab/revealing"]})");
}

TEST_F(GuideNotesTest, QuickDismissalsWriteInOrderAndAReloadSeesTheLast) {
  loaded();
  // Neither task is awaited yet, but each has already published its set and queued its write. The
  // second started from the first one's set, so its file text holds both keys.
  QCoro::Task<> first = notes().dismiss("packs", "what-a-pack-is");
  QCoro::Task<> second = notes().dismiss("journal", "your-journal");
  // A fresh read queues behind both writes, so it never sees the older file.
  GuideNoteKeys reread = testing_support::await(store->read());
  EXPECT_EQ(reread, (GuideNoteKeys{"journal/your-journal", "packs/what-a-pack-is"}));
  testing_support::await(std::move(first));
  testing_support::await(std::move(second));
  // In key order, not in the order closed: "journal" comes before "packs".
  EXPECT_EQ(fileText(), R"({"dismissed":["journal/your-journal","packs/what-a-pack-is"]})");

  container = makeContainer();  // the next start
  // False because the new container is still loading; the count below is what shows that both keys
  // came back from the file.
  EXPECT_FALSE(notes().shows("packs", "what-a-pack-is"));
  EXPECT_EQ(loaded().size(), 2u);
}

TEST_F(GuideNotesTest, ADismissalWhileLoadingKeepsTheNotesClosedBefore) {
  writeFile(R"({"dismissed":["book-tab/revealing"]})");
  QCoro::Task<> dismissing = notes().dismiss("packs", "what-a-pack-is");  // the read is still running
  // This one await covers the load, the edit and the write, since the change waits for the load
  // before it edits.
  testing_support::await(std::move(dismissing));
  EXPECT_FALSE(notes().shows("book-tab", "revealing"));
  EXPECT_FALSE(notes().shows("packs", "what-a-pack-is"));
  // Had the change started from an empty set instead of the loaded one, only the "packs" key would
  // be here.
  EXPECT_EQ(fileText(), R"({"dismissed":["book-tab/revealing","packs/what-a-pack-is"]})");

  // A bring-back asked for while loading removes only its own area's keys from what the file held.
  container = makeContainer();
  QCoro::Task<> bringing = notes().bringBack("packs");
  testing_support::await(std::move(bringing));
  EXPECT_FALSE(notes().shows("book-tab", "revealing"));
  EXPECT_TRUE(notes().shows("packs", "what-a-pack-is"));
  EXPECT_EQ(fileText(), R"({"dismissed":["book-tab/revealing"]})");
}

TEST_F(GuideNotesTest, ABrokenFileCountsAsNoNoteDismissed) {
  // Each text breaks a different rule: a number among the strings, an array at the top, no
  // "dismissed" member, a string in place of the array, nesting three levels deep, text cut off
  // before its brackets close, a byte that is not UTF-8, and no text at all. In the first, the
  // good key must be dropped along with the bad one.
  const std::vector<QByteArray> broken = {
      R"({"dismissed":["packs/what-a-pack-is", 3]})",
      R"(["packs/what-a-pack-is"])",
      R"({"closed":["packs/what-a-pack-is"]})",
      R"({"dismissed":"packs/what-a-pack-is"})",
      R"({"dismissed":[["packs/what-a-pack-is"]]})",
      R"({"dismissed":["packs/what-a-pack-is")",
      "{\"dismissed\":[\"\xff\"]}",
      "",
  };
  for (const QByteArray& text : broken) {
    writeFile(text);
    // Asks the store and not the notifier, so each text is read afresh from disk.
    EXPECT_TRUE(testing_support::await(store->read()).empty()) << text.toStdString();
  }
  QDir().mkpath(filePath());  // not even a file
  EXPECT_TRUE(testing_support::await(store->read()).empty());
}

TEST_F(GuideNotesTest, KeysAreWrittenInUtf16CodeUnitOrder) {
  // U+FF61 sorts after the surrogate pair of U+1F600 by code unit, though before it by code point.
  const QString halfwidth = QString(QChar(0xFF61));
  const QString emoji = QString::fromUcs4(U"\U0001F600");
  // U+1F600 is stored as D83D DE00, and D83D is below FF61, so the emoji key comes first. Capital
  // "B" (0x42) likewise comes before "a" (0x61).
  const QByteArray text = FileGuideNotesStore::encode({"b/" + halfwidth, "b/" + emoji, "B/x", "a/z"});
  EXPECT_EQ(QString::fromUtf8(text), R"({"dismissed":["B/x","a/z","b/)" + emoji + R"(","b/)" + halfwidth + R"("]})");
  EXPECT_EQ(FileGuideNotesStore::decode(text)->size(), 4u);
}

#ifdef __linux__
// Makes a folder refuse new files, as a full or read-only disk would: unwritable for an ordinary user and,
// where the tests run as root, immutable. False when neither can be had here.
bool lockGuideNotesFolder(const QString& path, bool lock) {
  const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
  if (descriptor < 0) return false;
  int flags = 0;
  // A filesystem without such flags fails this call, and an ordinary user is refused the one that
  // sets them; the permissions below are tried in either case.
  bool immutable = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
  if (immutable) {
    // Changes the immutable bit alone and keeps the folder's other flags as they were read.
    flags = lock ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    immutable = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(descriptor);
  // Follows the flag on purpose: an immutable folder refuses new permissions, so unlocking has to
  // clear the flag first.
  QFile::setPermissions(
      path, lock ? QFile::ReadOwner | QFile::ExeOwner : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  if (!lock) return true;
  // Creating a real file settles the answer, because root is not held back by permission bits and
  // the calls above may have had no effect.
  QFile probe(QDir(path).filePath("probe"));
  const bool writable = probe.open(QIODevice::WriteOnly);
  if (writable) probe.remove();
  return !writable;
}

TEST_F(GuideNotesTest, AFailedWriteIsLoggedAndTheOldFileStaysReadable) {
  writeFile(R"({"dismissed":["book-tab/revealing"]})");
  loaded();
  if (!lockGuideNotesFolder(folder.path(), true)) {
    // The attempt may have worked in part, so it is undone before skipping; otherwise the
    // temporary folder could not be removed.
    lockGuideNotesFolder(folder.path(), false);
    GTEST_SKIP() << "no way to make a folder refuse writes here";
  }
  testing_support::await(notes().dismiss("packs", "what-a-pack-is"));  // completes, never fails
  lockGuideNotesFolder(folder.path(), false);

  EXPECT_FALSE(notes().shows("packs", "what-a-pack-is"));  // kept in memory for the run
  EXPECT_FALSE(AppLog::shared().tail().filter("Could not save the guide notes").isEmpty());
  EXPECT_EQ(fileText(), R"({"dismissed":["book-tab/revealing"]})");
  // The failed write must leave no temporary file beside the old one.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{FileGuideNotesStore::fileName});
}
#endif

TEST(FileGuideNotesStore, LivesInTheSupportFolderAndFailsQuietlyWithoutOne) {
  EXPECT_EQ(FileGuideNotesStore::supportFolder(), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
  // An empty folder gives an empty path, so the write fails before touching the disk and still
  // completes.
  FileGuideNotesStore nowhere([] { return QString(); });
  testing_support::await(nowhere.write({"packs/what-a-pack-is"}));
  EXPECT_TRUE(testing_support::await(nowhere.read()).empty());
  EXPECT_FALSE(AppLog::shared().tail().filter("Could not save the guide notes").isEmpty());
}

}  // namespace
}  // namespace app
