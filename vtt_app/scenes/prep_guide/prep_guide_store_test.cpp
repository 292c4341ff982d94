/*
 * Checks the record's copying and hashing, then the file store against a real file in a temporary
 * folder. The fixture's helpers wait for the store's tasks, so a test reads as plain steps, and
 * they also read and write the file directly, which lets a test compare the exact text or plant a
 * broken one. The tests cover the round trip, the order of overlapping writes, odd values and a
 * folder that cannot be written to.
 */
#include "vtt_app/scenes/prep_guide/prep_guide_store.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "testing/await.h"

namespace app {
namespace {

struct PrepGuideFileTest : ::testing::Test {
  QTemporaryDir folder;
  // Declared after `folder`, because members are initialised in order and this initialiser reads
  // the folder's path.
  std::shared_ptr<FilePrepGuideStore> store =
      std::make_shared<FilePrepGuideStore>([path = folder.path()] { return path; });

  QString filePath() const { return folder.filePath(FilePrepGuideStore::fileName); }
  // A failed ASSERT leaves this helper only, and the test goes on. The file is closed when `file`
  // goes out of scope, so the text is out before the store reads it.
  void writeFile(const QByteArray& text) {
    QFile file(filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  // A missing file and an empty one both give an empty array.
  QByteArray fileText() const {
    QFile file(filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  std::map<QString, PrepRecord> read(const QString& campaignId) {
    return testing_support::await(store->read(campaignId));
  }
  void write(const QString& campaignId, std::map<QString, PrepRecord> records,
             std::optional<std::set<QString>> known = std::nullopt) {
    testing_support::await(store->write(campaignId, std::move(records), std::move(known)));
  }
};

TEST(PrepRecord, CopyWithKeepsTheOtherFieldsAndNeverClearsTheDiscovery) {
  const PrepRecord& none = PrepRecord::defaults();
  EXPECT_EQ(none, PrepRecord(false, false, false, false, std::nullopt, false));
  const PrepRecord fog = none.copyWith({.gridConfirmed = true, .discovery = PrepDiscovery::fog});
  EXPECT_TRUE(fog.gridConfirmed());
  EXPECT_FALSE(fog.closed());
  EXPECT_EQ(fog.discovery(), PrepDiscovery::fog);
  const PrepRecord closed = fog.copyWith({.closed = true});
  EXPECT_EQ(closed.discovery(), PrepDiscovery::fog);
  EXPECT_TRUE(closed.gridConfirmed());
  EXPECT_NE(closed, fog);
  // Undoing the one change makes the record equal to `fog` again, and equal records must hash
  // alike.
  EXPECT_EQ(qHash(closed.copyWith({.closed = false})), qHash(fog));
}

TEST_F(PrepGuideFileTest, RecordsRoundTripInTheFilesKeyOrderPerCampaign) {
  EXPECT_TRUE(read("c1").empty());  // no file yet
  const PrepRecord vision = PrepRecord::defaults().copyWith({.done = true, .discovery = PrepDiscovery::vision});
  write("c1", {{"s1", PrepRecord::defaults()}, {"s2", vision}});
  // Comparing the whole text pins the order of the keys and shows that "s1", which has no
  // discovery, gets no "discovery" key.
  EXPECT_EQ(fileText(), R"({"c1":{"s1":{"closed":false,"done":false,"gridConfirmed":false,"lightConfirmed":false,)"
                        R"("viewedAsPlayer":false},"s2":{"closed":false,"done":true,"gridConfirmed":false,)"
                        R"("lightConfirmed":false,"discovery":"vision","viewedAsPlayer":false}}})");
  const std::map<QString, PrepRecord> expected = {{"s1", PrepRecord::defaults()}, {"s2", vision}};
  EXPECT_EQ(read("c1"), expected);

  // Another campaign survives; a campaign's entry is replaced whole; the later of two writes wins.
  const PrepRecord closed = PrepRecord::defaults().copyWith({.closed = true});
  write("c2", {{"s9", closed}});
  std::map<QString, PrepRecord> first = {{"s1", closed}};
  std::map<QString, PrepRecord> second = {{"s2", closed}};
  // Both writes are started before either is awaited, and the later one is awaited first. The
  // result therefore rests on the order in which they were asked for, not on the order of waiting.
  QCoro::Task<> firstWrite = store->write("c1", first, std::nullopt);
  QCoro::Task<> secondWrite = store->write("c1", second, std::nullopt);
  testing_support::await(std::move(secondWrite));
  testing_support::await(std::move(firstWrite));
  const std::map<QString, PrepRecord> onlyS2 = {{"s2", closed}};
  EXPECT_EQ(read("c1"), onlyS2);
  const std::map<QString, PrepRecord> c2 = {{"s9", closed}};
  EXPECT_EQ(read("c2"), c2);

  // A known-scene set drops the records of the scenes the campaign no longer has.
  write("c1", {{"s1", vision}, {"gone", closed}}, std::set<QString>{"s1", "s3"});
  // "gone" is outside the set and is dropped. "s3" is in the set but has no record, and none is
  // made for it.
  const std::map<QString, PrepRecord> kept = {{"s1", vision}};
  EXPECT_EQ(read("c1"), kept);
}

TEST_F(PrepGuideFileTest, OddValuesReadAsDefaultsAndBrokenFilesAsEmpty) {
  writeFile(R"({"c1":{"s1":{"closed":"true","done":1,"discovery":"FOG","gridConfirmed":true},"s2":"odd",)"
            R"("s3":{"discovery":"fog","viewedAsPlayer":true}},"c2":[{"s1":{"closed":true}}]})");
  // In "s1" the text "true", the number 1 and "FOG" all fall back to defaults, which leaves only
  // gridConfirmed. "s2" is a string, so it is left out of the map altogether.
  const std::map<QString, PrepRecord> expected = {
      {"s1", PrepRecord::defaults().copyWith({.gridConfirmed = true})},
      {"s3", PrepRecord::defaults().copyWith({.discovery = PrepDiscovery::fog, .viewedAsPlayer = true})},
  };
  EXPECT_EQ(read("c1"), expected);
  EXPECT_TRUE(read("c2").empty());  // a list, not an object

  // In turn: an object cut off before its last brace, valid JSON that is a list, bytes that are
  // not UTF-8, and an empty file.
  for (const QByteArray& text :
       {QByteArray(R"({"c1":{"s1":{"closed":true}})"), QByteArray("[1]"), QByteArray("\xff\xfe"), QByteArray()}) {
    writeFile(text);
    EXPECT_TRUE(read("c1").empty()) << text.toStdString();
  }
  // A write over a broken file starts afresh with only the campaign written.
  writeFile(R"({"c2":{"s1":{"closed":true}})");
  write("c1", {{"s1", PrepRecord::defaults().copyWith({.closed = true})}});
  // The planted text lacks its last brace, so its "c2" entry cannot be kept and only "c1" is in
  // the file afterwards.
  EXPECT_EQ(fileText(), R"({"c1":{"s1":{"closed":true,"done":false,"gridConfirmed":false,"lightConfirmed":false,)"
                        R"("viewedAsPlayer":false}}})");
}

// A folder that cannot hold the file (it is a file itself): writes fail quietly and the queue goes on.
TEST_F(PrepGuideFileTest, AFailedWriteIsSwallowedAndLaterWritesStillRun) {
  writeFile("not a folder");
  FilePrepGuideStore blocked([path = filePath()] { return path; });
  const std::map<QString, PrepRecord> records = {{"s1", PrepRecord::defaults().copyWith({.closed = true})}};
  testing_support::await(blocked.write("c1", records, std::nullopt));
  testing_support::await(blocked.write("c1", records, std::nullopt));
  EXPECT_TRUE(testing_support::await(blocked.read("c1")).empty());
  // This is the very file that `blocked` takes for its folder, so its text shows that the failed
  // writes did not touch it.
  EXPECT_EQ(fileText(), QByteArray("not a folder"));
}

}  // namespace
}  // namespace app
