#pragma once
// Lets a widget test save what a widget draws as a PNG, so anyone can look at a page without running the
// app: set BRINDLE_SNAPSHOT_DIR to a folder and run the tests.
//
//   BRINDLE_SNAPSHOT_DIR=/tmp/shots ./build/vtt_app_tests --gtest_filter='PageStack*'
//   testing_support::saveSnapshot(window, "dip-at-0.7");   // writes /tmp/shots/dip-at-0.7.png
#include <QBackingStore>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

namespace testing_support {

// The folder snapshots go to, or empty when they are off.
inline QString snapshotFolder() { return qEnvironmentVariable("BRINDLE_SNAPSHOT_DIR"); }

// Renders `widget` at its device pixel ratio and saves it as `<folder>/<name>.png`. Returns the path
// written, or an empty string when snapshots are off or the file could not be written.
inline QString saveSnapshot(QWidget& widget, const QString& name) {
  const QString folder = snapshotFolder();
  if (folder.isEmpty() || !QDir().mkpath(folder)) return {};
  const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
  return widget.grab().toImage().save(path, "PNG") ? path : QString();
}

// The pixels of a shown window once the paints asked for so far are done, as its backing store holds them
// (what the app painted, not a fresh drawing of the window): a deep copy, since a conversion to the format the
// store already has would share its pixels and follow later paints.
inline QImage backingStorePixels(QWidget& window) {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  return static_cast<QImage*>(window.backingStore()->paintDevice())->copy();
}

}  // namespace testing_support
