#include "vtt_app/startup/app_entry.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "vtt_app/diagnostics/error_capture.h"
#include "vtt_app/startup/start_sequence.h"

namespace app {

namespace {

std::vector<std::string>& entryArgumentStore() {
  static std::vector<std::string> arguments;
  return arguments;
}

// Start-up stopped before there was anything to show: say why, and end with a failure once it is read.
void showStartFailure(const QString& message) {
  auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Brindlemoor"), message, QMessageBox::Close);
  box->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(box, &QMessageBox::finished, [] { QCoreApplication::exit(1); });
  box->open();
}

}  // namespace

void startApp(AppEntry entry) {
  entryArgumentStore() = entry.arguments;
  runGuarded(startUp({.arguments = std::move(entry.arguments),
                      .showRoot = std::move(entry.showRoot),
                      .fail = &showStartFailure,
                      .root = {}}));
}

const std::vector<std::string>& entryArguments() { return entryArgumentStore(); }

}  // namespace app
