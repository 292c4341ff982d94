#include "vtt_app/app/app_settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/errors.h"

namespace app {
namespace {

AppSettings read(const char* json) { return AppSettings::fromJson(base::Json::parse(json)); }

TEST(AppSettings, EachKeyFallsBackOnItsOwn) {
  struct Case {
    const char* json;
    AppSettings expected;
  };
  const AppSettings d = AppSettings::defaults();
  const Case cases[] = {
      {R"({"scale":1})", d},  // the integer 1 is 1.0
      {R"({"scale":1.2})", d},
      {R"({"scale":"1.15"})", d},
      {R"({"scale":1.15})", d.withScale(1.15)},
      {R"({"scale":0.9,"startFullScreen":false})", d.withScale(0.9).withStartFullScreen(false)},
      {R"({"startFullScreen":"false"})", d},
      {R"({"reduceMotion":"On"})", d},
      {R"({"reduceMotion":"off","notifyTurn":0})", d.withReduceMotion(ReduceMotion::off)},
      {R"({"reduceMotion":"on","animatedFog":false,"statusLine":null})",
       d.withReduceMotion(ReduceMotion::on).withAnimatedFog(false)},
      {R"({"notifyWhisper":false,"lastSettingsSection":"display","extra":[1]})",
       d.withNotifyWhisper(false).withLastSettingsSection("display")},
      {R"({"lastSettingsSection":3,"scale":1.3})", d.withScale(1.3)},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.json), c.expected) << c.json;
}

TEST(AppSettings, WritesTheDocumentedKeysInOrder) {
  EXPECT_EQ(AppSettings::defaults().toJson().dump(),
            R"({"scale":1.0,"startFullScreen":true,"reduceMotion":"system","notifyTurn":true,)"
            R"("notifyWhisper":true,"statusLine":true,"animatedFog":true})");
  const AppSettings changed =
      AppSettings::defaults().withScale(1.15).withReduceMotion(ReduceMotion::off).withLastSettingsSection("about");
  EXPECT_EQ(changed.toJson().dump(),
            R"({"scale":1.15,"startFullScreen":true,"reduceMotion":"off","notifyTurn":true,)"
            R"("notifyWhisper":true,"statusLine":true,"animatedFog":true,"lastSettingsSection":"about"})");
  EXPECT_EQ(AppSettings::fromJson(changed.toJson()), changed);
}

TEST(AppSettings, EqualityHashAndValidation) {
  const AppSettings a = AppSettings::defaults().withLastSettingsSection("display");
  EXPECT_EQ(a, AppSettings::defaults().withLastSettingsSection("display"));
  EXPECT_EQ(a.hash(), AppSettings::defaults().withLastSettingsSection("display").hash());
  EXPECT_NE(a, AppSettings::defaults());
  EXPECT_NE(a.hash(), AppSettings::defaults().hash());
  EXPECT_EQ(a.withScale(1.3).lastSettingsSection(), QString("display"));  // copies keep the section
  EXPECT_THROW(a.withScale(1.2), base::ArgumentError);
}

class AppSettingsFileTest : public ::testing::Test {
 protected:
  QString path() const { return _dir.filePath("support/app_settings.json"); }
  void put(const QByteArray& bytes) const {
    QDir().mkpath(_dir.filePath("support"));
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QTemporaryDir _dir;
};

TEST_F(AppSettingsFileTest, ReadsTheDefaultsFromAnythingButASettingsObject) {
  const AppSettingsFile file(path());
  EXPECT_EQ(file.read(), AppSettings::defaults());  // missing
  for (const QByteArray& bytes : {QByteArray("[1,2]"), QByteArray("\"text\""), QByteArray("{not json"), QByteArray(""),
                                  QByteArray("{\"scale\":\xff}")}) {
    put(bytes);
    EXPECT_EQ(file.read(), AppSettings::defaults()) << bytes.toStdString();
  }
  put(R"({"scale":1.3,"startFullScreen":false})");
  EXPECT_EQ(file.read(), AppSettings::defaults().withScale(1.3).withStartFullScreen(false));
}

TEST_F(AppSettingsFileTest, WritesTheWholeFileAndReadsItBack) {
  const AppSettingsFile file(path());
  // The defaults on disk: the seven keys in order, the scale with its decimal point, no section.
  ASSERT_EQ(file.write(AppSettings::defaults()), std::nullopt);
  {
    QFile written(path());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().toStdString(),
              R"({"scale":1.0,"startFullScreen":true,"reduceMotion":"system","notifyTurn":true,)"
              R"("notifyWhisper":true,"statusLine":true,"animatedFog":true})");
  }
  put(R"({"scale":0.9,"unknown":"dropped","lastSettingsSection":"display"})");
  const AppSettings settings = file.read().withReduceMotion(ReduceMotion::on);
  EXPECT_EQ(file.write(settings), std::nullopt);
  EXPECT_EQ(file.read(), settings);
  QFile written(path());
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_FALSE(written.readAll().contains("unknown"));
  // No temporary file is left behind.
  EXPECT_EQ(QDir(_dir.filePath("support")).entryList(QDir::Files), QStringList{"app_settings.json"});
}

TEST_F(AppSettingsFileTest, AFailedWriteIsSwallowedAndKeepsTheOldFile) {
  put(R"({"scale":1.3})");
  // A folder where the temporary file would go cannot take a file: the write fails before touching ours.
  const AppSettingsFile blocked(_dir.filePath("support"));
  EXPECT_TRUE(blocked.write(AppSettings::defaults()).has_value());
  EXPECT_EQ(AppSettingsFile(path()).read().scale(), 1.3);
  const AppSettingsFile underAFile(_dir.filePath("support/app_settings.json/inner.json"));
  EXPECT_THROW(underAFile.tryWrite(AppSettings::defaults()), base::StateError);
  EXPECT_EQ(AppSettingsFile(path()).read().scale(), 1.3);
}

TEST(AppSettingsFileStandard, LivesInTheSupportFolder) {
  EXPECT_TRUE(AppSettingsFile::standard().path().endsWith("/app_settings.json"));
}

}  // namespace
}  // namespace app
