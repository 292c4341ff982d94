/*
 * Sends failures that nothing else handles to the shared log: critical Qt messages, calls to
 * `std::terminate`, and exceptions from a detached start-up task. The handlers replaced at
 * installation are kept, so the new ones can pass control on to them.
 */
#include "vtt_app/diagnostics/error_capture.h"

#include <QtGlobal>
#include <exception>
#include <stdexcept>

#include "platform/state/detached_task.h"
#include "vtt_app/diagnostics/app_log.h"

namespace app {

namespace {

std::terminate_handler previousTerminateHandler = nullptr;
QtMessageHandler previousMessageHandler = nullptr;

// Qt reports its own failures through the message handler; only critical and fatal ones are errors.
void captureQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtCriticalMsg && type != QtFatalMsg) {
    // Debug output and warnings stay where they were going.
    if (previousMessageHandler) previousMessageHandler(type, context, message);
    return;
  }
  const QString where =
      context.function
          ? QStringLiteral(" ") + QString::fromUtf8(context.function)
          : QStringLiteral(" (") + QString::fromUtf8(context.category ? context.category : "qt") + QStringLiteral(")");
  // Wrapped as an exception so that the log appends the message after ": ".
  AppLog::error(QStringLiteral("Qt reported an error") + where,
                std::make_exception_ptr(std::runtime_error(message.toStdString())));
}

// Without an active exception the line is just "Uncaught". A terminate handler must not return,
// hence the abort when the previous one is absent or comes back.
void captureTerminate() {
  AppLog::error(QStringLiteral("Uncaught"), std::current_exception());
  if (previousTerminateHandler) previousTerminateHandler();
  std::abort();
}

}  // namespace

void installErrorCapture() {
  QtMessageHandler previousHandler = qInstallMessageHandler(&captureQtMessage);
  // On a second call the handler returned is our own; storing it would make it call itself without
  // end.
  if (previousHandler != &captureQtMessage) previousMessageHandler = previousHandler;
  std::terminate_handler previous = std::set_terminate(&captureTerminate);
  if (previous != &captureTerminate) previousTerminateHandler = previous;
}

void runGuarded(QCoro::Task<void> body) {
  platform::detach(std::move(body), "Start-up", [](std::string_view, std::exception_ptr error) {
    AppLog::error(QStringLiteral("Uncaught in zone"), error);
  });
}

}  // namespace app
