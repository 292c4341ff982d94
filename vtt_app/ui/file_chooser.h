#pragma once
// The system's file chooser for one existing file, and its save dialog, behind a call of our own so that pages can be tested
// with a stand-in (each page takes the chooser through a provider it can override).
//
//   std::optional<QString> path = co_await chooseOneFile(this, {QStringLiteral("Images"), {"png", "jpg"}});
#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace app {

// One named group of file types, by extension without the dot.
struct FileTypeGroup {
  QString label;
  QStringList extensions;
};

// The chosen file's path, or none when the user cancels or the chooser closes with its window.
QCoro::Task<std::optional<QString>> chooseOneFile(QWidget* parent, FileTypeGroup types);

// The system's save dialog offering `suggestedName` (no type filter, no starting folder): the chosen path,
// or none when the user cancels or the dialog closes with its window.
QCoro::Task<std::optional<QString>> chooseSaveFile(QWidget* parent, QString suggestedName);

}  // namespace app
