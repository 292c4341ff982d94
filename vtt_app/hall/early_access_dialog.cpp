/*
 * Builds the early-access dialog and sends the user's request from it. The body keeps two pieces
 * of state, the standing and whether a request is under way, and `render` derives every changing
 * label, visibility and button action from them. Sending sets the flag, renders, waits for the
 * service, then stores the answer or shows the error and renders again. The request runs detached,
 * so it may finish after the dialog has closed, and the widget is checked for before it is touched
 * again.
 */
#include "vtt_app/hall/early_access_dialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QVBoxLayout>
#include <chrono>
#include <memory>

#include "platform/state/detached_task.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// `dayOnUtcCalendar` does the zone's work; here the day is only repacked. The double casts are
// needed because chrono's month and day convert explicitly to unsigned, while its year converts to
// int.
QDate accessLocalDate(const RecordTime& time, const LocalZone& zone) {
  const std::chrono::year_month_day day{dayOnUtcCalendar(time.instant(), zone)};
  return QDate(static_cast<int>(day.year()), static_cast<int>(static_cast<unsigned>(day.month())),
               static_cast<int>(static_cast<unsigned>(day.day())));
}

// Asking is possible with no request yet or after a denial. A pending or granted request hides the
// note field and the request button.
bool accessMayAsk(const EarlyAccess& access) {
  return !access.request() || access.request()->state() == AccessRequestState::denied;
}

// The content of the dialog, together with its two buttons. The buttons are created here without a
// parent and handed to `BrindleDialog`, but stay reachable as members because `render` changes
// their labels and actions.
class EarlyAccessBody : public QWidget {
 public:
  static constexpr int contentWidth = 420;

  EarlyAccessBody(platform::ProviderContainer& container, EarlyAccess access, LocalZone zone)
      : _container(container), _access(std::move(access)), _zone(std::move(zone)) {
    const TextTheme& text = appTheme().text;
    setFixedWidth(contentWidth);
    auto* column = titleColumn(this);
    column->addWidget(titleText(QStringLiteral("Creating a campaign needs early access for now. Joining a campaign "
                                               "with an invite from your GM, and playing in it, doesn't."),
                                text.bodyMedium, this, false));
    _state = titleText({}, text.bodyMedium, this, false);
    _state->setObjectName(QStringLiteral("access-request-state"));
    column->addSpacing(12);
    column->addWidget(_state);
    _note = titleText({}, text.bodySmall.withColor(palette::secondary), this, false);
    _note->setObjectName(QStringLiteral("access-request-note"));
    column->addSpacing(8);
    column->addWidget(_note);
    _noteArea = new QWidget(this);
    {
      auto* area = titleColumn(_noteArea);
      area->addSpacing(12);
      area->addWidget(titleText(QStringLiteral("About your group (optional)"), text.labelMedium, _noteArea, false));
      area->addSpacing(6);
      _field = new QPlainTextEdit(_noteArea);
      _field->setObjectName(QStringLiteral("access-note"));
      _field->setAccessibleName(QStringLiteral("About your group (optional)"));
      _field->setTabChangesFocus(true);
      const int line = _field->fontMetrics().lineSpacing();
      // The field is between one and three text lines high, plus 16 for its surroundings: a line
      // spacing of 18 gives 34 to 70.
      _field->setMinimumHeight(line + 16);
      _field->setMaximumHeight(line * 3 + 16);
      // An earlier note is offered for editing. It is filled in before the signal is connected, so
      // the explicit `keepNoteWithinLimit` call below is what counts it, and shortens it if
      // needed.
      if (_access.request() && _access.request()->note()) _field->setPlainText(*_access.request()->note());
      area->addWidget(_field);
      _counter = titleText({}, text.bodySmall.withColor(palette::secondary), _noteArea, false);
      _counter->setAlignment(Qt::AlignRight);
      area->addWidget(_counter);
      QObject::connect(_field, &QPlainTextEdit::textChanged, this, [this] { keepNoteWithinLimit(); });
      keepNoteWithinLimit();
    }
    column->addWidget(_noteArea);

    close = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text);
    close->setObjectName(QStringLiteral("access-close"));
    request = new BrindleButton(QStringLiteral("Request access"), BrindleButtonKind::primary);
    request->setObjectName(QStringLiteral("access-request"));
    // Must come last: it touches the field, the labels and both buttons, which have no value until
    // they are created above.
    render();
  }

  // Can be called at any time after construction and has to follow each change of `_access` or
  // `_sending`, since nothing else updates the view.
  void render() {
    const bool mayAsk = accessMayAsk(_access);
    const std::optional<AccessRequest>& asked = _access.request();
    _state->setVisible(asked.has_value());
    if (asked) _state->setText(accessRequestLine(*asked, _zone));
    // A pending note is shown as plain text because the editable field is hidden then. After a
    // denial it is the other way round: the note stands in the field, ready to be sent again.
    const bool pendingNote = asked && asked->state() == AccessRequestState::pending && asked->note();
    _note->setVisible(pendingNote);
    if (pendingNote) _note->setText(*asked->note());
    _noteArea->setVisible(mayAsk);
    _field->setEnabled(!_sending);
    close->setLabel(mayAsk ? QStringLiteral("Cancel") : QStringLiteral("Close"));
    close->setOnPressed([this] { closeBrindleDialog(this); });
    request->setVisible(mayAsk);
    request->setLabel(asked ? QStringLiteral("Ask again") : QStringLiteral("Request access"));
    request->setOnPressed(_sending ? std::function<void()>() : [this] { send(); });
  }

  QPlainTextEdit* field() const { return _field; }
  const EarlyAccess& access() const { return _access; }

  BrindleButton* close;
  BrindleButton* request;

 private:
  // Cuts the text to `accessNoteLimit` and keeps the counter current. Replacing the text fires
  // `textChanged`, so the method runs again with text that fits, and that inner run writes the
  // counter. The cursor is moved to the end because `setPlainText` puts it at the start.
  void keepNoteWithinLimit() {
    const QString text = _field->toPlainText();
    if (text.size() > accessNoteLimit) {
      _field->setPlainText(text.left(accessNoteLimit));
      _field->moveCursor(QTextCursor::End);
      return;  // the change comes back here
    }
    _counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(accessNoteLimit));
  }

  void send() {
    if (_sending) return;
    _sending = true;
    render();
    QPointer<EarlyAccessBody> self = this;
    // The pointer is passed as a parameter and not captured: parameters are copied into the
    // coroutine's frame, while captures would die with this temporary lambda at the first
    // suspension.
    platform::detach(
        [](QPointer<EarlyAccessBody> self) -> QCoro::Task<> {
          // Fetched before the wait, because the body may be gone afterwards. The container itself
          // must outlive the request.
          platform::ProviderContainer& container = self->_container;
          std::exception_ptr failure;
          std::optional<EarlyAccess> answer;
          try {
            answer = co_await requestEarlyAccess(container.read(apiClientProvider), self->_field->toPlainText());
            // Runs before the check for the body, so a successful request refreshes the shared
            // standing even if the dialog was closed meanwhile.
            container.invalidate(earlyAccessProvider);
          } catch (...) {
            failure = std::current_exception();
          }
          if (!self) co_return;
          // On failure the old standing and the typed note stay, and the render below makes the
          // button usable again for another try.
          if (answer) self->_access = std::move(*answer);
          if (failure) showError(self, failure);
          self->_sending = false;
          self->render();
        }(self),
        "Asking for early access", AppLog::shared().failureSink("hall"));
  }

  platform::ProviderContainer& _container;
  EarlyAccess _access;
  LocalZone _zone;
  bool _sending = false;
  QLabel* _state;
  QLabel* _note;
  QWidget* _noteArea;
  QPlainTextEdit* _field;
  QLabel* _counter;
};

}  // namespace

QString accessRequestLine(const AccessRequest& request, const LocalZone& zone) {
  const QString date = shortDate(accessLocalDate(request.requestedAt(), zone));
  switch (request.state()) {
    case AccessRequestState::pending:
      return QStringLiteral("Requested on ") + date + QStringLiteral(". You'll be able to create campaigns once it's granted.");
    case AccessRequestState::granted:
      return QStringLiteral("Granted. Try creating it again.");
    case AccessRequestState::denied:
      return QStringLiteral("Your request on ") + date + QStringLiteral(" wasn't granted. You can ask again.");
  }
  // Reached only for a value outside the listed states. Without a default case the compiler can
  // warn when a new state is not handled.
  return {};
}

QCoro::Task<> showEarlyAccessDialog(QWidget* context, platform::ProviderContainer& container, EarlyAccess access,
                                    LocalZone zone) {
  auto* body = new EarlyAccessBody(container, std::move(access), std::move(zone));
  auto* dialog = new BrindleDialog(QStringLiteral("Brindlemoor is in early access"), body, {body->close, body->request});
  // The field gets the first focus only when the user may ask. `isVisibleTo` is used because the
  // body is not on screen yet, so `isVisible` would be false in any case.
  QPointer<Route> route = pushBrindleDialog(context, std::unique_ptr<QWidget>(dialog), true,
                                            body->field()->isVisibleTo(body) ? body->field() : nullptr);
  // Without a route there is no result to wait for, so the task completes at once.
  if (!route) co_return;
  co_await route->result();
}

}  // namespace app
