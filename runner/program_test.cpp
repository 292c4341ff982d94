#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "testing/await.h"
#include "testing/local_service.h"

namespace runner {
namespace {

// The built program, started as a user would start it (offscreen here) against the local service, with a
// home of its own: it must come up, reach the sign-in screen (which asks the service how one may sign in)
// and keep running until it is told to stop.
TEST(ProgramTest, StartsReachesTheSignInScreenAndKeepsItsWindowOpen) {
  testing_support::LocalService local;
  ASSERT_TRUE(local.start());
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());

  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("XDG_DATA_HOME", home.filePath("data"));
  environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(BRINDLEMOOR_PROGRAM), {QString::fromUtf8("--table=Dr\xc3\xa4"
                                                                        "che"),
                                                      QStringLiteral("--server"), local.url().toString()});
  ASSERT_TRUE(program.waitForStarted(10'000)) << program.errorString().toStdString();

  EXPECT_TRUE(testing_support::waitUntil([&] {
    return !local.service().requests("GET", "/api/auth/methods").empty() || program.state() != QProcess::Running;
  }));
  EXPECT_EQ(local.service().requests("GET", "/api/auth/methods").size(), 1u);
  QElapsedTimer running;
  running.start();
  ASSERT_TRUE(
      testing_support::waitUntil([&] { return running.elapsed() > 1500 || program.state() != QProcess::Running; }));
  EXPECT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();

  program.terminate();
  if (!program.waitForFinished(5'000)) {
    program.kill();
    program.waitForFinished(5'000);
  }
}

}  // namespace
}  // namespace runner
