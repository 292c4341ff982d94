/*
 * Opens a file dialog without blocking and suspends the coroutine until it reports a file or goes
 * away, which yields nullopt. The completion is shared by the coroutine and the dialog's handlers,
 * so it lives as long as either needs it.
 */
#include "vtt_app/ui/file_chooser.h"

#include <QFileDialog>
#include <QWidget>
#include <memory>

#include "platform/state/completion.h"

namespace app {

QCoro::Task<std::optional<QString>> chooseOneFile(QWidget* parent, FileTypeGroup types) {
  auto chosen = std::make_shared<platform::Completion<std::optional<QString>>>();
  QStringList patterns;
  for (const QString& extension : types.extensions) patterns << QStringLiteral("*.") + extension;
  auto* dialog = new QFileDialog(parent ? parent->window() : nullptr);
  dialog->setFileMode(QFileDialog::ExistingFile);
  // Extensions come without a dot: a label "Images" with png and jpg gives "Images (*.png *.jpg)".
  dialog->setNameFilter(types.label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen](const QString& file) { chosen->settle(file); });
  QObject::connect(dialog, &QDialog::rejected, dialog, [chosen] { chosen->settle(std::nullopt); });
  // Covers a dialog destroyed with its parent, which would otherwise leave the caller waiting.
  // Because of WA_DeleteOnClose it also fires after a choice, so the result relies on the first
  // settle being the one kept.
  QObject::connect(dialog, &QObject::destroyed, [chosen] { chosen->settle(std::nullopt); });
  dialog->open();
  co_return co_await chosen->wait();
}

QCoro::Task<std::optional<QString>> chooseSaveFile(QWidget* parent, QString suggestedName) {
  auto chosen = std::make_shared<platform::Completion<std::optional<QString>>>();
  auto* dialog = new QFileDialog(parent ? parent->window() : nullptr);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  // AnyFile accepts a name that does not exist yet, as a new file needs.
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->selectFile(suggestedName);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen](const QString& file) { chosen->settle(file); });
  QObject::connect(dialog, &QDialog::rejected, dialog, [chosen] { chosen->settle(std::nullopt); });
  QObject::connect(dialog, &QObject::destroyed, [chosen] { chosen->settle(std::nullopt); });
  dialog->open();
  co_return co_await chosen->wait();
}

}  // namespace app
