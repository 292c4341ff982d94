#pragma once
// What the program's start tests share: a support folder of their own for each test process, and the
// window's screenshot under Xvfb beside the widget snapshots.
//
//   StartSupportFolder folder{QStringLiteral("-sheet-")};   // first member: set before the rest is made
//   saveWindowScreenshot(window, QStringLiteral("window-hall"));
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

#include "testing/widget_snapshot.h"

namespace runner {

// ctest runs the start tests in parallel processes (offscreen and under Xvfb): each names the app after its
// process, so every one writes under a support folder of its own, emptied before and after.
class StartSupportFolder {
 public:
  explicit StartSupportFolder(const QString& infix) : _appName(QCoreApplication::applicationName()) {
    QCoreApplication::setApplicationName(_appName + infix + QString::number(QCoreApplication::applicationPid()));
    QStandardPaths::setTestModeEnabled(true);
    _path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir(_path).removeRecursively();
  }
  ~StartSupportFolder() {
    QDir(_path).removeRecursively();
    QStandardPaths::setTestModeEnabled(false);
    QCoreApplication::setApplicationName(_appName);
  }
  StartSupportFolder(const StartSupportFolder&) = delete;
  StartSupportFolder& operator=(const StartSupportFolder&) = delete;

 private:
  const QString _appName;
  QString _path;
};

// The window as the screen shows it, "<name>.png" in the snapshot folder; only under Xvfb, where there is a
// screen to grab.
inline void saveWindowScreenshot(QWidget& window, const QString& name) {
  const QString folder = testing_support::snapshotFolder();
  if (folder.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb") || !window.screen()) return;
  const QPixmap shot = window.screen()->grabWindow(window.winId());
  EXPECT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(QDir(folder).filePath(name + QStringLiteral(".png")), "PNG"));
}

}  // namespace runner
