#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include "testing/await.h"

namespace runner {
namespace {

// The built program, started as a user would start it (offscreen here): it must come up and keep running
// until it is told to stop.
TEST(ProgramTest, StartsAndKeepsItsWindowOpen) {
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(BRINDLEMOOR_PROGRAM), {QString::fromUtf8("--table=Dr\xc3\xa4"
                                                                        "che")});
  ASSERT_TRUE(program.waitForStarted(10'000)) << program.errorString().toStdString();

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
