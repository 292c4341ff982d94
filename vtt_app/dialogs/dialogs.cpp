/*
 * Turns failures into one readable sentence and runs the small question dialogs. Errors go through
 * describeError, which showError puts in a toast if the page is still shown; guarded leads a
 * failing action into that path. askForName builds a NameDialogBody, pushes it as a route and
 * waits for the route's result, while the body runs the saver and closes the dialog itself. The
 * body's busy flag ties the two together: it blocks a second submit and makes the route refuse to
 * close until the save has ended.
 */
#include "vtt_app/dialogs/dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <string>

#include "platform/state/detached_task.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/api/api_unreachable.h"
#include "vtt_app/api/file_too_big.h"
#include "vtt_app/auth/discord_sign_in.h"
#include "vtt_app/diagnostics/redaction.h"
#include "vtt_app/tabletop/assets/map_tiler.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/overlay.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/theme.h"
#include "vtt_protocol/envelope.h"

namespace app {

namespace {

const QString kSomethingWentWrong = QStringLiteral("Something went wrong. Try again.");

// Whether `context` still stands on a page of the app: not deleted, not on a popped route, under an overlay.
bool stillShown(QWidget* context) {
  if (!context) return false;
  // A context that belongs to no route is not refused here; the overlay check alone decides for
  // it.
  if (const Route* route = Route::of(context); route && !route->isActive()) return false;
  return Overlay::of(context) != nullptr;
}

// Rethrows the error to find its type, so `error` must not be null; describeError returns before
// this for a null one. Thrown strings are covered as well as exceptions, and the last clause takes
// everything else.
QString unexpectedErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (const QString& text) {
    return text;
  } catch (const std::string& text) {
    return QString::fromStdString(text);
  } catch (const char* text) {
    return QString::fromUtf8(text);
  } catch (...) {
    return QStringLiteral("an exception of unknown type");
  }
}

// The name dialog's body: the field, its error line, and the submit with its busy state.
class NameDialogBody : public QWidget {
 public:
  NameDialogBody(const QString& hint, const QString& initial, NameSaver save) : _save(std::move(save)) {
    const AppTheme& theme = appTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* label = new QLabel(QStringLiteral("Name"));
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme.text.labelMedium.font());
    column->addWidget(label);
    _field = new QLineEdit(initial);
    _field->setFixedWidth(360);
    _field->setPlaceholderText(hint);
    _field->setAccessibleName(QStringLiteral("Name"));
    column->addWidget(_field);
    _error = new QLabel;
    _error->setTextFormat(Qt::PlainText);  // the service's words, as they come
    _error->setWordWrap(true);
    _error->setFont(theme.text.bodySmall.font());
    QPalette colours = _error->palette();
    colours.setColor(QPalette::WindowText, palette::error);
    _error->setPalette(colours);
    _error->setMaximumHeight(3 * QFontMetrics(_error->font()).lineSpacing());
    _error->setMaximumWidth(360);
    _error->hide();
    column->addWidget(_error);
    connect(_field, &QLineEdit::returnPressed, this, [this] { startSubmit(); });
  }

  QLineEdit* field() const { return _field; }
  QLabel* errorLabel() const { return _error; }
  bool isBusy() const { return _busy; }

  // Must run before the dialog is used: the buttons are built after the body, and the closing
  // setBusy(false) is what first gives them their actions. The pointers are only borrowed.
  void setButtons(BrindleButton* cancel, BrindleButton* submit) {
    _cancel = cancel;
    _submit = submit;
    setBusy(false);
  }

  // Shared by the Return key and the submit button; the busy check keeps a second press from
  // starting another save.
  void startSubmit() {
    if (_busy) return;
    platform::detach(submit(), "Saving a name", {});
  }

 private:
  QCoro::Task<void> submit() {
    const QString text = _field->text();
    const QString trimmed = text.trimmed();
    if (!_save || trimmed.isEmpty()) {
      // Without a saver, or with a blank name, the dialog closes at once. The text is handed over
      // untrimmed, since askForName trims it and turns a blank into no name: "   " ends as nullopt
      // and no save is made.
      closeBrindleDialog(this, text);
      co_return;
    }
    setBusy(true);
    setError({});
    QPointer<NameDialogBody> self = this;
    std::exception_ptr failure;
    try {
      co_await _save(trimmed);
    } catch (...) {
      failure = std::current_exception();
    }
    // The body may have been deleted while the save was running, so no member may be touched
    // before this check.
    if (!self) co_return;
    // Has to come before both outcomes: the pop guard refuses while busy, and a disabled field
    // cannot take the focus.
    setBusy(false);
    if (failure) {
      setError(describeError(failure));
      _field->setFocus(Qt::OtherFocusReason);
      co_return;
    }
    closeBrindleDialog(this, text);
  }

  void setBusy(bool busy) {
    _busy = busy;
    _field->setEnabled(!busy);
    // An empty callback is what disables a button, so busy and idle differ only in the action that
    // is set.
    if (_cancel) _cancel->setOnPressed(busy ? std::function<void()>() : [this] { closeBrindleDialog(this); });
    if (_submit) _submit->setOnPressed(busy ? std::function<void()>() : [this] { startSubmit(); });
  }

  void setError(const QString& text) {
    _error->setText(text);
    _error->setVisible(!text.isEmpty());
  }

  NameSaver _save;
  QLineEdit* _field = nullptr;
  QLabel* _error = nullptr;
  BrindleButton* _cancel = nullptr;
  BrindleButton* _submit = nullptr;
  bool _busy = false;
};

}  // namespace

// The inner try picks the wording by type. The outer one catches whatever is thrown while the text
// is being made, by the console callback for instance, because an exception leaving a noexcept
// function would end the program.
QString describeError(const std::exception_ptr& error, const DebugConsole& console) noexcept {
  if (!error) return kSomethingWentWrong;
  try {
    try {
      std::rethrow_exception(error);
    } catch (const ApiProblem& problem) {
      return problem.detail().isEmpty() ? QStringLiteral("HTTP %1").arg(problem.status()) : problem.detail();
    } catch (const ApiUnreachable&) {
      return QStringLiteral("Can't reach the server. Check your connection, then try again.");
    } catch (const protocol::Problem& problem) {
      return QString::fromStdString(problem.detail());
    } catch (const DiscordSignInFailed& failure) {
      return failure.message();
    } catch (const UnsupportedImageException& unsupported) {
      return QString::fromStdString(unsupported.message());
    } catch (const FileTooBig& tooBig) {
      return QString::fromStdString(tooBig.what());
    } catch (...) {
      if (console) console(QStringLiteral("Unexpected error: ") + redact(unexpectedErrorText(error)));
      return kSomethingWentWrong;
    }
  } catch (...) {
    return kSomethingWentWrong;
  }
}

void showError(QWidget* context, const std::exception_ptr& error) {
  if (!stillShown(context)) return;
  BrindleToast::show(context, describeError(error));
}

// `action` is taken by value so that it lives in this coroutine's frame: a lambda coroutine reads
// its captures through the lambda object, which must outlast the wait. The context is held by a
// QPointer, so a page deleted meanwhile becomes null and showError does nothing.
QCoro::Task<void> guarded(QWidget* context, std::function<QCoro::Task<void>()> action) {
  QPointer<QWidget> guard = context;
  std::exception_ptr failure;
  try {
    if (action) co_await action();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) showError(guard.data(), failure);
}

QCoro::Task<bool> confirm(QWidget* context, QString message, QString title, QString action, QString cancel) {
  co_return co_await confirmBrindleDialog(context, std::move(message), std::move(title), std::move(action),
                                          std::move(cancel));
}

QCoro::Task<std::optional<QString>> askForName(QWidget* context, QString title, QString action, QString hint,
                                               QString initial, NameSaver save) {
  auto* body = new NameDialogBody(hint, initial, std::move(save));
  auto* cancelButton = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text);
  auto* submitButton = new BrindleButton(action, BrindleButtonKind::primary);
  body->setButtons(cancelButton, submitButton);
  auto* dialog = new BrindleDialog(title, body, {cancelButton, submitButton});
  QPointer<Route> route = pushBrindleDialog(context, std::unique_ptr<QWidget>(dialog), true, body->field());
  if (!route) co_return std::nullopt;
  QPointer<NameDialogBody> guard = body;
  // Asked when something tries to close the route. The QPointer keeps the answer valid if the body
  // is already gone; closing is then allowed.
  route->setPopGuard([guard] { return !guard || !guard->isBusy(); });
  const QVariant result = co_await route->result();
  // Cancel closes the dialog without a value, which arrives here as an invalid QVariant and so
  // stays distinct from a submitted empty text.
  if (!result.isValid()) co_return std::nullopt;
  const QString name = result.toString().trimmed();
  if (name.isEmpty()) co_return std::nullopt;
  co_return name;
}

}  // namespace app
