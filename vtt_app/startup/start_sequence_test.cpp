#include "vtt_app/startup/start_sequence.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include "base/errors.h"
#include "platform/channel/method_channel.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/app/app_settings_notifier.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/root/sign_in_gate.h"

namespace app {
namespace {

TEST(StartArgumentsTest, ReadsTheServiceAddressAndRefusesUnusableOnes) {
  EXPECT_EQ(readStartArguments({}).server, std::nullopt);
  EXPECT_EQ(readStartArguments({"--table=x", "--server", "http://127.0.0.1:8080"}).server,
            QUrl("http://127.0.0.1:8080/"));
  EXPECT_EQ(readStartArguments({"--server=https://vtt.example/api"}).server, QUrl("https://vtt.example/api/"));
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{{"--server"},
                                                                                   {"--server", "ftp://host/"},
                                                                                   {"--server=not a url"},
                                                                                   {"--server", "http:///nohost"},
                                                                                   {"--server", "http://h/?token=1"}}) {
    EXPECT_THROW(readStartArguments(bad), base::ArgumentError) << bad.back();
  }
}

TEST(StartArgumentsTest, TableDemoIsReadAndUnknownArgumentsStayIgnored) {
  EXPECT_FALSE(readStartArguments({"--table=x", "--demo"}).tableDemo);
  EXPECT_TRUE(readStartArguments({"--whatever", "--table-demo"}).tableDemo);
}

// Runs the start in a support folder of its own, with the process's window channel answered here.
struct StartSequenceTest : ::testing::Test {
  StartSequenceTest() {
    // ctest runs these tests in parallel processes: each gets a support folder of its own.
    QCoreApplication::setApplicationName(appName + QStringLiteral("-") +
                                         QString::number(QCoreApplication::applicationPid()));
    QStandardPaths::setTestModeEnabled(true);
    support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir(support).removeRecursively();
    EXPECT_TRUE(local.start());
    platform::Messenger::shared().channel("vtt/window")->setHandler([this](const platform::MethodCall& call) {
      windowCalls.push_back(call.method);
      return platform::MethodReply::success();
    });
  }
  ~StartSequenceTest() override {
    root.reset();
    platform::Messenger::shared().channel("vtt/window")->setHandler({});
    QDir(support).removeRecursively();
    QStandardPaths::setTestModeEnabled(false);
    QCoreApplication::setApplicationName(appName);
  }

  void start(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--server", local.url().toString().toStdString()});
    testing_support::await(
        startUp({.arguments = std::move(arguments),
                 .showRoot = [this](QWidget* widget) { root.reset(static_cast<StartedApp*>(widget)); },
                 .fail = [this](const QString& message) { failure = message; },
                 .root = {}}));
  }
  void writeSettings(const QByteArray& bytes) {
    QDir().mkpath(support);
    QFile file(support + "/app_settings.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  const QString appName = QCoreApplication::applicationName();
  testing_support::LocalService local;
  QString support;
  std::vector<QString> windowCalls;
  std::unique_ptr<StartedApp> root;
  std::optional<QString> failure;
};

TEST_F(StartSequenceTest, WithoutASettingsFileStartsFullScreenOnTheSignInGate) {
  start({});
  ASSERT_TRUE(root);
  EXPECT_EQ(failure, std::nullopt);
  EXPECT_EQ(root->root().gate().shown(), SignedInGate::Shown::signIn);
  EXPECT_EQ(root->container().read(serverUrlProvider), local.url());
  ASSERT_TRUE(testing_support::waitUntil([&] { return !windowCalls.empty(); }));
  EXPECT_EQ(windowCalls, std::vector<QString>{"enterFullScreen"});
  EXPECT_TRUE(AppLog::shared().tail().join('\n').contains(startLogLine()));
  EXPECT_TRUE(startLogLine().startsWith(QStringLiteral("Brindlemoor 0.18.0 on ")));

  // The settings notifier writes the file behind it.
  root->container().read(appSettingsProvider.notifier()).update([](const AppSettings& s) { return s.withScale(1.15); });
  root->container().read(appSettingsProvider.notifier()).waitForWrites();
  EXPECT_EQ(AppSettingsFile(support + "/app_settings.json").read().scale(), 1.15);
}

TEST_F(StartSequenceTest, StoredSettingsDecideFullScreenAndBrokenOnesFallBack) {
  writeSettings(R"({"startFullScreen": false, "scale": 1.3})");
  start({});
  ASSERT_TRUE(root);
  EXPECT_EQ(root->container().read(appSettingsProvider).scale(), 1.3);
  QTest::qWait(50);
  EXPECT_TRUE(windowCalls.empty());

  root.reset();
  for (const QByteArray& broken : {QByteArray("not json"), QByteArray("[1, 2]")}) {
    writeSettings(broken);
    start({});
    ASSERT_TRUE(root);
    EXPECT_EQ(root->container().read(appSettingsProvider), AppSettings::defaults());
    root.reset();
  }
}

TEST_F(StartSequenceTest, AStartThatCannotGoOnSaysWhyAndShowsNothing) {
  start({"--server", "ftp://nowhere/"});
  EXPECT_FALSE(root);
  ASSERT_TRUE(failure);
  EXPECT_TRUE(failure->startsWith(QStringLiteral("Brindlemoor cannot start: "))) << failure->toStdString();

  // A support folder that cannot be made: a file stands where it should be. The folder is another one: the
  // start above may still be making its folders, each named when its job runs, so a name whose folder such a
  // late job made meanwhile is passed over for the next.
  failure.reset();
  const QString name = QCoreApplication::applicationName();
  QString blocked;
  QFile blocker;
  for (int attempt = 1; attempt <= 10 && !blocker.isOpen(); ++attempt) {
    QCoreApplication::setApplicationName(name + QStringLiteral("-blocked-") + QString::number(attempt));
    blocked = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(QFileInfo(blocked).path());
    blocker.setFileName(blocked);
    (void)blocker.open(QIODevice::WriteOnly);
  }
  ASSERT_TRUE(blocker.isOpen()) << blocked.toStdString();
  blocker.close();
  start({});
  EXPECT_FALSE(root);
  EXPECT_TRUE(failure);
  QFile::remove(blocked);
}

}  // namespace
}  // namespace app
