#include "vtt_app/scenes/recent_entries.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "testing/await.h"

namespace app {
namespace {

using EntryIds = std::vector<std::string>;

struct RecentEntriesTest : ::testing::Test {
  QTemporaryDir folder;
  std::unique_ptr<platform::ProviderContainer> held = fresh();
  platform::ProviderContainer& container = *held;
  platform::Subscription watching;

  // A container of its own, as a new start of the app.
  std::unique_ptr<platform::ProviderContainer> fresh() const {
    return std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{platform::override(
        recentEntriesFileProvider,
        std::make_shared<SupportJsonFile>(QStringLiteral("library_recent.json"), [path = folder.path()] { return path; }))});
  }

  QString filePath() const { return folder.filePath(QStringLiteral("library_recent.json")); }
  void writeFile(const QByteArray& text) {
    QFile file(filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  QByteArray fileText() const {
    QFile file(filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // The campaign's list once loaded; it stays watched so it is not disposed between steps.
  EntryIds loaded(const QString& campaignId) {
    watching = container.listen(recentEntriesProvider(campaignId), [](const platform::AsyncValue<EntryIds>&) {});
    EXPECT_TRUE(testing_support::waitUntil([&] { return container.read(recentEntriesProvider(campaignId)).value().has_value(); }));
    return *container.read(recentEntriesProvider(campaignId)).value();
  }
  RecentEntries& notifier(const QString& campaignId) { return container.read(recentEntriesProvider(campaignId).notifier()); }
  EntryIds now(const QString& campaignId) { return *container.read(recentEntriesProvider(campaignId)).value(); }
};

TEST_F(RecentEntriesTest, AUseGoesFirstAtOnceWithoutDuplicatesAndTheListKeepsTheTwelveNewest) {
  EXPECT_TRUE(loaded("c1").empty());
  for (int i = 1; i <= 6; ++i) testing_support::await(notifier("c1").use("e" + std::to_string(i)));
  EXPECT_EQ(now("c1"), (EntryIds{"e6", "e5", "e4", "e3", "e2", "e1"}));
  // e2 is at position 5: published before any file access, moved to the front.
  RecentEntries& entries = notifier("c1");
  QCoro::Task<> writing = entries.use("e2");
  EXPECT_EQ(now("c1"), (EntryIds{"e2", "e6", "e5", "e4", "e3", "e1"}));
  testing_support::await(std::move(writing));
  for (int i = 7; i <= 14; ++i) testing_support::await(notifier("c1").use("e" + std::to_string(i)));
  const EntryIds newest{"e14", "e13", "e12", "e11", "e10", "e9", "e8", "e7", "e2", "e6", "e5", "e4"};
  EXPECT_EQ(now("c1"), newest);
  EXPECT_EQ(fileText(), R"({"c1":["e14","e13","e12","e11","e10","e9","e8","e7","e2","e6","e5","e4"]})");
}

TEST_F(RecentEntriesTest, UsesMergeWithTheFileAndKeepOtherCampaigns) {
  // Another table of this user wrote c1's list meanwhile; c2 is another campaign.
  writeFile(R"({"c2":["x1",7,"x2"],"c1":["a","b"]})");
  EXPECT_EQ(loaded("c1"), (EntryIds{"a", "b"}));
  writeFile(R"({"c2":["x1",7,"x2"],"c1":["z","a","b"]})");
  testing_support::await(notifier("c1").use("b"));
  testing_support::await(notifier("c1").use("n"));
  EXPECT_EQ(now("c1"), (EntryIds{"n", "b", "a", "z"}));
  EXPECT_EQ(fileText(), R"({"c2":["x1",7,"x2"],"c1":["n","b","a","z"]})");
  EXPECT_EQ(loaded("c2"), (EntryIds{"x1", "x2"}));
}

TEST_F(RecentEntriesTest, ABrokenFileOrValueReadsAsEmptyAndIsReplacedByTheFirstUse) {
  const std::vector<QByteArray> files{R"({"c1":{"a":1},"c2":["k"]})", "{not json", R"(["c1"])"};
  for (const QByteArray& text : files) {
    SCOPED_TRACE(text.toStdString());
    writeFile(text);
    watching = {};
    std::unique_ptr<platform::ProviderContainer> start = fresh();
    platform::Subscription loading = start->listen(recentEntriesProvider("c1"), [](const platform::AsyncValue<EntryIds>&) {});
    ASSERT_TRUE(testing_support::waitUntil([&] { return start->read(recentEntriesProvider("c1")).value().has_value(); }));
    EXPECT_TRUE(start->read(recentEntriesProvider("c1")).value()->empty());
    testing_support::await(start->read(recentEntriesProvider("c1").notifier()).use("e1"));
    EXPECT_EQ(*start->read(recentEntriesProvider("c1")).value(), (EntryIds{"e1"}));
    EXPECT_EQ(fileText(), text.startsWith(R"({"c1")") ? QByteArray(R"({"c1":["e1"],"c2":["k"]})") : QByteArray(R"({"c1":["e1"]})"));
  }
}

}  // namespace
}  // namespace app
