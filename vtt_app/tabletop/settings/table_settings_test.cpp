/*
 * Checks the settings' rules for restoring, saving, notifying and disposing against a storage in
 * memory that logs its calls, and the file handling against real files in a temporary folder.
 * Reads and writes run on a worker thread and the restore's notice arrives as a posted event, so
 * tests call `settle` before looking at results that depend on either. Where the order of a
 * restore and a change matters, the storage holds the read until the test has acted.
 */
#include "vtt_app/tabletop/settings/table_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <future>
#include <map>
#include <mutex>

#include "base/errors.h"
#include "base/json.h"
#include "vtt_app/tabletop/settings/table_settings_keys.h"

namespace {

using ::testing::ElementsAre;

// Settings kept in memory that record every disk operation; a read can be held until the test lets it go.
class RecordingStorage final : public app::TableSettingsStorage {
 public:
  explicit RecordingStorage(std::optional<std::string> text = std::nullopt) : _text(std::move(text)) {}

  // Must come before the settings are built: their constructor queues the read at once, and `read`
  // looks at `_gate` without taking the mutex.
  void holdReads() { _gate = _release.get_future().share(); }
  // Works once per storage, because a promise takes a single value. A held read that is never
  // released would leave the settings' destructor waiting forever.
  void releaseReads() { _release.set_value(); }

  std::optional<std::string> read() override {
    // Waits before taking the mutex, so the test thread can still call `log` and `writes` while a
    // read is held.
    if (_gate.valid()) _gate.wait();
    std::lock_guard lock(_mutex);
    _log.push_back("read");
    return _text;
  }

  void write(const std::string& text) override {
    std::lock_guard lock(_mutex);
    // Thrown before anything is recorded: a failed write shows up in neither the log nor the
    // writes, and the stored text stays as it was.
    if (failWrites) throw std::runtime_error("disk full");
    _log.push_back("write");
    // Parsed so that tests compare members and values rather than the exact text of the dump.
    _writes.push_back(base::Json::parse(text));
    _text = text;
  }

  // Returns a copy made under the lock, since the worker may append while the test looks at the
  // result.
  std::vector<std::string> log() {
    std::lock_guard lock(_mutex);
    return _log;
  }
  std::vector<base::Json> writes() {
    std::lock_guard lock(_mutex);
    return _writes;
  }

  // Tests change this without the lock, so only while no write is queued: before the first `set`,
  // or after `settle`.
  bool failWrites = false;

 private:
  std::mutex _mutex;
  std::optional<std::string> _text;
  std::vector<std::string> _log;
  std::vector<base::Json> _writes;
  std::promise<void> _release;
  // Stays invalid unless `holdReads` ran, and then reads pass straight through.
  std::shared_future<void> _gate;
};

// Runs the queued disk work and delivers the restore's notification.
void settle(app::TableSettings& settings) {
  // The wait has to come first: the restore posts its notice from the worker, and before that
  // there is nothing to deliver.
  settings.waitForDisk();
  // Delivers the restore's queued notice: one pass of the event loop may serve another source first.
  QCoreApplication::sendPostedEvents();
}

// Absent keys are left out of the result, so one comparison covers both the values that must be
// there and the keys that must not.
std::map<QString, QString> valuesOf(const app::TableSettings& settings, const std::vector<QString>& keys) {
  std::map<QString, QString> values;
  for (const QString& key : keys) {
    if (auto value = settings[key]) values[key] = *value;
  }
  return values;
}

TEST(TableSettingsTest, AMemoryTableStoresRemovesAndNotifiesOnlyOnChange) {
  // Holds a value on purpose: if a memory table read its storage, the first expectation below
  // would find "room".
  auto storage = std::make_shared<RecordingStorage>(R"({"walls.shape":"room"})");
  app::TableSettings settings({.remember = false, .storage = storage});
  int notified = 0;
  platform::Subscription listening = settings.listen([&] { ++notified; });

  EXPECT_FALSE(settings[app::table_keys::wallsShape]);
  settings.set(app::table_keys::wallsShape, QStringLiteral("room"));
  // Equal to the stored value, so `set` returns before the listeners and the count stays at 1.
  settings.set(app::table_keys::wallsShape, QStringLiteral("room"));
  EXPECT_EQ(settings[app::table_keys::wallsShape], QStringLiteral("room"));
  EXPECT_EQ(notified, 1);
  settings.set(app::table_keys::wallsShape, std::nullopt);
  settings.set(app::table_keys::buildSnap, std::nullopt);  // absent already
  EXPECT_FALSE(settings[app::table_keys::wallsShape]);
  EXPECT_EQ(notified, 2);
  settle(settings);
  EXPECT_TRUE(storage->log().empty()) << "a memory table never touches the disk";
}

struct RestoreCase {
  std::optional<std::string> text;
  std::map<QString, QString> restored;
  // True when the text parses to an object. Otherwise the restore returns before it posts a
  // notice.
  bool notifies;
};

TEST(TableSettingsTest, TheRestoreTakesStringMembersAndAnythingBrokenMeansTheDefaults) {
  // Members are judged one by one: in the first case the number and the null are skipped while
  // "walls.shape" beside them is kept.
  const std::vector<RestoreCase> cases = {
      {R"({"walls.shape":"room","n":5,"layers.fog":null})", {{"walls.shape", "room"}}, true},
      {R"({"build.snap":"false","layers.eyes":"tokens,map"})",
       {{"build.snap", "false"}, {"layers.eyes", "tokens,map"}},
       true},
      {"{bad", {}, false},
      {R"(["walls.shape","room"])", {}, false},
      {"", {}, false},
      {std::nullopt, {}, false},  // no file yet
  };
  for (const RestoreCase& c : cases) {
    SCOPED_TRACE(c.text.value_or("(none)"));
    app::TableSettings settings({.remember = true, .storage = std::make_shared<RecordingStorage>(c.text)});
    int notified = 0;
    // Listening after construction misses nothing. The restore may already have run, but its
    // notice waits in this thread's event queue until `settle` delivers it.
    platform::Subscription listening = settings.listen([&] { ++notified; });
    settle(settings);
    EXPECT_EQ(valuesOf(settings, {"walls.shape", "n", "layers.fog", "build.snap", "layers.eyes"}), c.restored);
    EXPECT_EQ(notified, c.notifies ? 1 : 0);
  }
}

TEST(TableSettingsTest, AKeySetDuringTheRestoreSurvivesItAndIsWrittenAfterIt) {
  auto storage = std::make_shared<RecordingStorage>(R"({"walls.shape":"room","build.snap":"false"})");
  storage->holdReads();
  app::TableSettings settings({.remember = true, .storage = storage});
  // The read is still held, so the key is marked as written before the restore merges, and the
  // save queued here runs behind the restore on the single worker thread.
  settings.set(app::table_keys::wallsShape, QStringLiteral("line"));
  storage->releaseReads();
  settle(settings);

  EXPECT_EQ(settings[app::table_keys::wallsShape], QStringLiteral("line"));
  EXPECT_EQ(settings[app::table_keys::buildSnap], QStringLiteral("false"));
  // The restore only fills the map and queues no save, so the one write comes from the `set`.
  EXPECT_THAT(storage->log(), ElementsAre("read", "write"));
  EXPECT_EQ(storage->writes().back(), base::Json::parse(R"({"build.snap":"false","walls.shape":"line"})"))
      << "the save writes the restored keys too";
}

TEST(TableSettingsTest, EveryChangeIsOneFullWriteInOrderAndARemovedKeyLeavesTheFile) {
  auto storage = std::make_shared<RecordingStorage>();
  app::TableSettings settings({.remember = true, .storage = storage});
  // Keys cycle through k0, k1 and k2 while the value always differs from the one before, so each
  // of the ten calls queues a write. The last values are k0 = 9, k1 = 7 and k2 = 8.
  for (int i = 0; i < 10; ++i) settings.set(QStringLiteral("k%1").arg(i % 3), QString::number(i));
  settings.set(QStringLiteral("k2"), QStringLiteral("8"));  // equal to the stored value: no write
  settle(settings);
  ASSERT_EQ(storage->writes().size(), 10u);
  EXPECT_EQ(storage->writes().back(), base::Json::parse(R"({"k0":"9","k1":"7","k2":"8"})"));

  settings.set(QStringLiteral("k1"), std::nullopt);
  settle(settings);
  EXPECT_EQ(storage->writes().back(), base::Json::parse(R"({"k0":"9","k2":"8"})"));
}

TEST(TableSettingsTest, FailedWritesAreSilentAndTheNextChangeTriesAgain) {
  auto storage = std::make_shared<RecordingStorage>();
  app::TableSettings settings({.remember = true, .storage = storage});
  storage->failWrites = true;
  settings.set(app::table_keys::paletteRecent, QStringLiteral(R"(["dice"])"));
  settle(settings);
  // Memory keeps the value although the write threw, which lets the next save include it.
  EXPECT_EQ(settings[app::table_keys::paletteRecent], QStringLiteral(R"(["dice"])"));
  EXPECT_TRUE(storage->writes().empty());

  storage->failWrites = false;
  settings.set(app::table_keys::libraryPlaceAs, QStringLiteral("map"));
  settle(settings);
  // A save writes the whole map, so the change whose own write failed reaches the storage with
  // this one. The palette's JSON array is itself a string value, hence the escaped quotes.
  EXPECT_EQ(storage->writes().back(), base::Json::parse(R"({"library.placeAs":"map","palette.recent":"[\"dice\"]"})"));
}

TEST(TableSettingsTest, ARestoreThatFinishesAfterDisposeChangesNothing) {
  auto storage = std::make_shared<RecordingStorage>(R"({"walls.shape":"room"})");
  storage->holdReads();
  app::TableSettings settings({.remember = true, .storage = storage});
  int notified = 0;
  platform::Subscription listening = settings.listen([&] { ++notified; });
  // The restore finds the disposed flag under the lock, and returns before it merges a value or
  // posts a notice.
  settings.dispose();
  storage->releaseReads();
  settle(settings);
  EXPECT_FALSE(settings[app::table_keys::wallsShape]);
  EXPECT_EQ(notified, 0);
}

TEST(TableSettingsTest, TheFileIsReplacedWholeAndReadBackByTheNextTable) {
  QTemporaryDir dir;
  // Nothing here creates the "support" folder, so saving has to.
  const QString path = dir.filePath(QStringLiteral("support/table_settings.json"));
  {
    app::TableSettings settings({.remember = true, .storage = std::make_shared<app::TableSettingsFile>(path)});
    settings.set(app::table_keys::floating(QStringLiteral("dice")), QStringLiteral(R"({"docked":false,"x":16})"));
    settings.set(app::table_keys::closedEyes(QStringLiteral("c1"), QStringLiteral("u1")), QStringLiteral("a,b"));
  }  // the destructor waits for the saves
  EXPECT_EQ(QDir(dir.filePath(QStringLiteral("support"))).entryList(QDir::Files),
            QStringList{QStringLiteral("table_settings.json")})
      << "no temporary file is left behind";

  app::TableSettings again({.remember = true, .storage = std::make_shared<app::TableSettingsFile>(path)});
  settle(again);
  // The keys are spelled out rather than built, which ties the builders used above to the names in
  // the file.
  EXPECT_EQ(again[QStringLiteral("floating.dice")], QStringLiteral(R"({"docked":false,"x":16})"));
  EXPECT_EQ(again[QStringLiteral("vision.closedEyes.c1.u1")], QStringLiteral("a,b"));
}

TEST(TableSettingsTest, AFileOver4MiBIsRefusedUnreadAndTheTableTakesItsDefaults) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("table_settings.json"));
  const QByteArray json = R"({"walls.shape":"room"})";
  // The limit itself, 4194304 bytes, is still accepted; one byte more is not.
  for (const qint64 size : {app::TableSettingsFile::maxBytes, app::TableSettingsFile::maxBytes + 1}) {
    SCOPED_TRACE(size);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Trailing spaces are valid JSON whitespace, so both files parse alike and differ only in
    // size.
    file.write(json + QByteArray(size - json.size(), ' '));
    file.close();
    // Read directly as well, because the settings swallow the exception and show only the missing
    // value.
    app::TableSettingsFile stored(path);
    app::TableSettings settings({.remember = true, .storage = std::make_shared<app::TableSettingsFile>(path)});
    settle(settings);
    if (size <= app::TableSettingsFile::maxBytes) {
      EXPECT_EQ(stored.read()->size(), static_cast<std::size_t>(size));
      EXPECT_EQ(settings[app::table_keys::wallsShape], QStringLiteral("room"));
    } else {
      EXPECT_THROW(stored.read(), base::StateError);
      EXPECT_FALSE(settings[app::table_keys::wallsShape]);
    }
  }
}

// Stored values are found again only under these exact strings, so a changed pattern would lose
// what devices have already saved.
TEST(TableSettingsTest, KeysOfToolsPanelsAndEyesFollowTheirPatterns) {
  EXPECT_EQ(app::table_keys::drawerFolded(QStringLiteral("erase")), QStringLiteral("drawer.folded.draw"));
  EXPECT_EQ(app::table_keys::drawerFolded(QStringLiteral("fog")), QStringLiteral("drawer.folded.fog"));
  EXPECT_EQ(app::table_keys::drawingVisibility(QStringLiteral("text")), QStringLiteral("drawing.visibility.text"));
  EXPECT_EQ(app::table_keys::floating(QStringLiteral("statBlock")), QStringLiteral("floating.statBlock"));
}

}  // namespace
