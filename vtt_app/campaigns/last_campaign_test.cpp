/*
 * Runs the holder on real files in a temporary folder, with a clock that moves only when a test
 * moves it. A restart is played by making a new container on the same folder. Tests await the
 * first load before they use the notifier, because that load sets the folder and clock which
 * `remember` and `forget` rely on. The file name is spelled out here, not taken from the class, so
 * changing it there makes tests fail.
 */
#include "vtt_app/campaigns/last_campaign.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/state/fake_clock.h"
#include "testing/await.h"

namespace app {
namespace {

class LastCampaignFile : public ::testing::Test {
 protected:
  std::unique_ptr<platform::ProviderContainer> makeLastCampaignContainer(const QString& folder) {
    return std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(lastCampaignFolderProvider, folder), platform::override(platform::clockProvider, clock)});
  }
  std::optional<LastPlayed> readOnStart(const QString& folder) {
    // The container dies with this call, so nothing it held carries over to the next read and the
    // file alone decides.
    auto container = makeLastCampaignContainer(folder);
    return testing_support::await(container->read(lastCampaignProvider.future()));
  }
  void writeLastCampaignFile(const QByteArray& bytes) {
    QFile file(filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
  QString filePath() const { return support.filePath("last_campaign"); }
  QByteArray fileBytes() const {
    QFile file(filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir support;
  // The time has microseconds so that the tests can show they reach the file.
  std::shared_ptr<platform::FakeClock> clock =
      std::make_shared<platform::FakeClock>(base::Timestamp::parse("2026-03-14T18:30:05.123456Z"));
};

TEST_F(LastCampaignFile, ReadsWhatTheFileHolds) {
  EXPECT_EQ(readOnStart(support.path()), std::nullopt);  // no file

  const auto played = RecordTime::utc(base::Timestamp::parse("2026-03-01T19:30:00.250Z"));
  struct Case {
    QByteArray bytes;
    std::optional<LastPlayed> expected;
  };
  // Only the line directly below the id is tried as the time: an empty one gives no time even if a
  // valid one follows, and later lines are ignored. A blank first line gives none whatever stands
  // below it.
  const Case cases[] = {
      {"c7", LastPlayed("c7", std::nullopt)},
      {"  c7 \n2026-03-01T19:30:00.250Z", LastPlayed("c7", played)},
      {"c7\r\n2026-03-01T19:30:00.250Z\r\n", LastPlayed("c7", played)},
      {"c7\r2026-03-01T19:30:00.250Z\rmore\n", LastPlayed("c7", played)},
      {"c7\nyesterday", LastPlayed("c7", std::nullopt)},
      {"c7\n\n2026-03-01T19:30:00Z", LastPlayed("c7", std::nullopt)},
      {"", std::nullopt},
      {"\n2026-03-01T19:30:00Z", std::nullopt},
      {"   \n", std::nullopt},
      {"c\xff\n2026-03-01T19:30:00Z", std::nullopt},  // not UTF-8
  };
  for (const Case& c : cases) {
    writeLastCampaignFile(c.bytes);
    EXPECT_EQ(readOnStart(support.path()), c.expected) << c.bytes.toStdString();
  }
  // One byte over the limit. The bytes are valid UTF-8 on a single line and would pass as an id,
  // so the size alone refuses them.
  writeLastCampaignFile(QByteArray(LastCampaign::maxFileBytes + 1, 'c'));
  EXPECT_EQ(readOnStart(support.path()), std::nullopt);
  EXPECT_EQ(readOnStart(QString()), std::nullopt);  // no support folder
}

TEST_F(LastCampaignFile, RememberWritesTheMomentInUtcAndARestartReadsTheSameMoment) {
  {
    auto container = makeLastCampaignContainer(support.path());
    testing_support::await(container->read(lastCampaignProvider.future()));
    container->read(lastCampaignProvider.notifier()).remember("c7");
    const auto held = container->read(lastCampaignProvider).requireValue();
    EXPECT_EQ(held, LastPlayed("c7", RecordTime::local(clock->now())));
  }
  EXPECT_EQ(fileBytes(), "c7\n2026-03-14T18:30:05.123456Z");
  // The holder was given the moment as local time; the file gives it back as UTC.
  EXPECT_EQ(readOnStart(support.path()), LastPlayed("c7", RecordTime::utc(clock->now())));

  // 877 ms added to 05.123456 gives 06.000456: the second rolls over, and the zeros that lead the
  // fraction must be written.
  clock->advanceWallClock(std::chrono::milliseconds(1000 - 123));
  auto container = makeLastCampaignContainer(support.path());
  testing_support::await(container->read(lastCampaignProvider.future()));
  container->read(lastCampaignProvider.notifier()).remember("c8");
  EXPECT_EQ(fileBytes(), "c8\n2026-03-14T18:30:06.000456Z");
}

TEST_F(LastCampaignFile, ForgetDeletesTheFileAndFailedWritesChangeOnlyTheState) {
  auto container = makeLastCampaignContainer(support.path());
  testing_support::await(container->read(lastCampaignProvider.future()));
  auto& last = container->read(lastCampaignProvider.notifier());
  last.forget();  // no file: nothing happens
  EXPECT_EQ(container->read(lastCampaignProvider).requireValue(), std::nullopt);
  last.remember("c7");
  // Guards the next check: with no file to begin with, `forget` would pass by doing nothing.
  ASSERT_TRUE(QFile::exists(filePath()));
  last.forget();
  EXPECT_FALSE(QFile::exists(filePath()));
  EXPECT_EQ(container->read(lastCampaignProvider).requireValue(), std::nullopt);

  // A support folder that is a file: the write fails, the state still changes.
  const QString blocked = support.filePath("blocked");
  {
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  auto other = makeLastCampaignContainer(blocked);
  testing_support::await(other->read(lastCampaignProvider.future()));
  other->read(lastCampaignProvider.notifier()).remember("c9");
  EXPECT_EQ(other->read(lastCampaignProvider).requireValue()->campaignId(), "c9");
  // Nothing can exist at "blocked/last_campaign", so there is no file to delete and only the state
  // changes.
  other->read(lastCampaignProvider.notifier()).forget();
  EXPECT_EQ(other->read(lastCampaignProvider).requireValue(), std::nullopt);
}

}  // namespace
}  // namespace app
