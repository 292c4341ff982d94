// The gtest main of every Qt test binary: one QApplication for the whole run, offscreen unless the
// environment already names a platform, so widget tests run without a display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QTemporaryDir>

namespace {

// Every test starts with the pointer off every window. One test's last pointer position would otherwise hover
// the widget the next test shows under it, or swallow that test's first move to the same point, so whole runs
// of a binary depended on the order of its tests.
class PointerAwayAtEachTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    QCursor::setPos(-20000, -20000);
    QCoreApplication::processEvents();
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Each test process gets its own application data folder: ctest runs one binary's tests in many processes
  // at once, and what one of them sweeps from a shared folder (the asset cache's upload work folders, swept as
  // leftovers when a cache is first used) must not be another's upload in progress.
  QTemporaryDir dataHome;
  if (dataHome.isValid()) qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new PointerAwayAtEachTest);
  return RUN_ALL_TESTS();
}
