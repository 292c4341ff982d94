#pragma once
// How every page words a failure and asks its two small questions.
//
//   label->setText(describeError(std::current_exception()));
//   co_await guarded(this, [this]() -> QCoro::Task<> { co_await api.remove(id); });  // a failure is a toast
//   if (co_await confirm(this, QStringLiteral("Every wall goes."), QStringLiteral("Clear walls?"),
//                        QStringLiteral("Clear"))) clear();
//   std::optional<QString> name = co_await askForName(this, QStringLiteral("Rename scene"));
//
// `describeError` never shows an unknown error's own text: that may hold an address or a token. It goes,
// redacted, to the debug console instead. It knows the errors of the api, auth and tabletop areas, so it lives
// above them, beside the screens that use it.
#include <qcoro/qcorotask.h>

#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "vtt_app/diagnostics/debug_console.h"

class QWidget;

namespace app {

// The one sentence for `error`: the service's or the session's detail as it comes, the fixed sentence for an
// unreachable service, the sign-in, file-size and image errors' own texts, and "Something went wrong. Try
// again." for anything else (whose text form goes to `console`, "Unexpected error: ..."). Never throws.
QString describeError(const std::exception_ptr& error,
                      const DebugConsole& console = DebugConsole(printToDebugConsole)) noexcept;

// `describeError(error)` as a toast over `context`'s overlay, while `context` is still on a page of the app.
void showError(QWidget* context, const std::exception_ptr& error);

// Awaits `action`; any failure is shown with `showError`. Never throws.
QCoro::Task<void> guarded(QWidget* context, std::function<QCoro::Task<void>()> action);

// A yes-or-no question whose yes is destructive: true only when the action button was pressed.
QCoro::Task<bool> confirm(QWidget* context, QString message, QString title, QString action = QStringLiteral("Delete"),
                          QString cancel = QStringLiteral("Cancel"));

// Saves the trimmed name; fails by throwing, and the dialog then shows why and stays open.
using NameSaver = std::function<QCoro::Task<void>(QString name)>;

// A one-field name dialog: the trimmed name, or none when cancelled, dismissed or left blank (then `save`
// is not called). While `save` runs the dialog cannot be closed.
QCoro::Task<std::optional<QString>> askForName(QWidget* context, QString title, QString action = QStringLiteral("Save"),
                                               QString hint = {}, QString initial = {}, NameSaver save = {});

}  // namespace app
