#include "vtt_app/updates/update_tidy.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>

namespace app {
namespace {

void writeTidyFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

class UpdateTidyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp.isValid());
    updates = temp.path() + "/updates";
    ASSERT_TRUE(QDir().mkpath(updates));
  }
  QTemporaryDir temp;
  QString updates;
  std::vector<QString> console;
  DebugConsole capture = [this](const QString& line) { console.push_back(line); };
};

TEST_F(UpdateTidyTest, PrintsTheFirstFortyLinesOfTheInstallLogAndDeletesWhatTheInstallerLeft) {
  QByteArray log;
  for (int i = 1; i <= 100; ++i) log += "line " + QByteArray::number(i) + (i % 3 == 0 ? "\r\n\n" : "\n");
  log.insert(0, "\n   \n");
  writeTidyFile(updates + "/install.log", log);
  ASSERT_TRUE(QDir().mkpath(updates + "/previous/app/data"));
  writeTidyFile(updates + "/previous/app/data/app.so", "old");

  tidyAfterInstall(updates, capture);
  ASSERT_EQ(console.size(), 40u);
  EXPECT_EQ(console[0], "Update install:    ");  // a line of spaces counts
  EXPECT_EQ(console[1], "Update install: line 1");
  EXPECT_EQ(console[39], "Update install: line 39");
  EXPECT_FALSE(QFile::exists(updates + "/install.log"));
  EXPECT_FALSE(QDir(updates + "/previous").exists());

  console.clear();
  tidyAfterInstall(updates, capture);  // nothing left to do
  EXPECT_TRUE(console.empty());
}

TEST_F(UpdateTidyTest, ForgetsInstallersOfTheRunningAndOlderVersionsOnly) {
  for (const char* name : {"0.17.0", "0.18.0", "0.9.12", "0.19.0", "previous", "notes"}) {
    ASSERT_TRUE(QDir().mkpath(updates + "/" + name));
    writeTidyFile(updates + "/" + name + "/setup.exe", "x");
  }
  writeTidyFile(updates + "/0.16.0", "a file, not a folder");
  // A link named like an old version is not followed: what it leads to stays.
  const QString outside = temp.path() + "/outside";
  ASSERT_TRUE(QDir().mkpath(outside));
  writeTidyFile(outside + "/keep", "x");
  std::filesystem::create_directory_symlink(outside.toStdString(), (updates + "/0.15.0").toStdString());

  forgetInstalledUpdates(updates, AppVersion(0, 18, 0), capture);
  QStringList left = QDir(updates).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
  left.sort();
  EXPECT_EQ(left, QStringList({"0.15.0", "0.16.0", "0.19.0", "notes", "previous"}));
  EXPECT_TRUE(QFile::exists(outside + "/keep"));
  EXPECT_TRUE(console.empty());

  forgetInstalledUpdates(temp.path() + "/none", AppVersion(0, 18, 0), capture);
  EXPECT_TRUE(console.empty());
}

TEST_F(UpdateTidyTest, ForgetsTheOldCacheFileQuietly) {
  const QString cache = temp.path() + "/latest_release.json";
  writeTidyFile(cache, "{}");
  forgetOldUpdateCache(cache);
  EXPECT_FALSE(QFile::exists(cache));
  forgetOldUpdateCache(cache);
}

}  // namespace
}  // namespace app
