// The gtest main of every Qt test binary: one QApplication for the whole run, offscreen unless the
// environment already names a platform, so widget tests run without a display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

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
  return RUN_ALL_TESTS();
}
