/*
 * Builds the feedback form, keeps it in step with the shared draft and sends it. An edit goes from
 * a widget into the draft, whose listener calls `render`, and that brings the widgets in line with
 * the draft and the dialog's own flags. A send works on a copy of the draft: it marks the dialog
 * as sending, waits for the API, then either clears the draft and closes the dialog or shows an
 * error line. The dialog can be destroyed during that wait, so what follows it uses guarded
 * pointers and locals.
 */
#include "vtt_app/feedback/feedback_dialog.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "platform/state/detached_task.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/feedback/feedback_api.h"
#include "vtt_app/feedback/feedback_draft.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/log_block.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// The message box grows up to this many text lines; a longer message scrolls inside it.
constexpr int feedbackMaxLines = 12;

QLabel* feedbackLabel(const QString& text, const TextStyle& style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // The error line can carry text from the service, so markup characters are shown as they are.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(style.font());
  label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name(QColor::HexArgb)));
  return label;
}

QString feedbackHint(FeedbackKind kind) {
  switch (kind) {
    case FeedbackKind::bug:
      return QStringLiteral("What happened, and what did you expect?");
    case FeedbackKind::idea:
      return QStringLiteral("What would you like Brindlemoor to do?");
    // Shares the final return with a value outside the enum. Without a `default`, the compiler can
    // warn when a new kind has no case.
    case FeedbackKind::other:
      break;
  }
  return QStringLiteral("What's on your mind?");
}

// The number pad's Enter carries KeypadModifier, so that bit is dropped before comparing. The
// comparison is exact: Ctrl+Enter counts, Ctrl+Shift+Enter doesn't.
bool isFeedbackSendKey(const QKeyEvent& event) {
  const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
  const Qt::KeyboardModifiers held = event.modifiers() & ~Qt::KeypadModifier;
  return enter && (held == Qt::ControlModifier || held == Qt::MetaModifier);
}

// Still on screen: its route neither popped nor removed (a closed dialog lives on through its exit).
bool feedbackDialogOpen(const QPointer<FeedbackDialog>& dialog) {
  // The guarded pointer is null once the widget is destroyed, so the route is looked up for a
  // living dialog alone.
  const Route* route = dialog ? Route::of(dialog) : nullptr;
  return route && route->isActive();
}

// The dialog's body, scrolling when the window is too short for it: as tall as the body when there is room.
class FeedbackDialogScroll : public QScrollArea {
 public:
  explicit FeedbackDialogScroll(QWidget* body) {
    makeScrollClear(*this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setClearScrollWidget(*this, body);
    body->installEventFilter(this);
  }

  QSize sizeHint() const override { return widget()->sizeHint(); }
  // The low minimum height lets the dialog shrink below its body and scroll. The width can't give
  // way, as the horizontal bar is off.
  QSize minimumSizeHint() const override { return {widget()->sizeHint().width(), 120}; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The body changed its height (the details box, an error line): the dialog is placed again.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
  }
};

}  // namespace

// Rethrowing recovers the type held by the pointer. Status 400 shows the service's own detail; a
// status without a case, such as 503, and any exception other than ApiProblem leave the try block
// and get the connection line at the end.
QString feedbackSendError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiProblem& problem) {
    switch (problem.status()) {
      case 429:
        return QStringLiteral("You've sent five reports this hour. Try again in a little while.");
      case 404:
        return QStringLiteral("This server doesn't take reports yet.");
      case 401:
        return QStringLiteral("Sign in again to send your report.");
      case 400:
        return problem.detail();
      default:
        break;
    }
  } catch (...) {
  }
  return QStringLiteral("Couldn't send your report. Check your connection and try again.");
}

FeedbackDialog::FeedbackDialog(platform::ProviderContainer& container, ReportPlace place, QWidget* parent)
    : QWidget(parent), _container(container), _place(std::move(place)) {
  const TextTheme& text = appTheme().text;
  setObjectName(QStringLiteral("feedback.dialog"));
  setFixedWidth(contentWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  std::vector<BrindleSegment> kinds;
  for (const FeedbackKind kind : feedbackKinds) {
    // The segment's value is the enum's number: `render` selects by it, and the change handler
    // casts it back to a FeedbackKind.
    kinds.push_back({.value = static_cast<int>(kind),
                     .label = feedbackKindLabel(kind),
                     .key = QStringLiteral("feedback.kind.") + feedbackKindName(kind)});
  }
  _kind = new BrindleSegmented(std::move(kinds), this);
  column->addWidget(_kind);

  _message = new QPlainTextEdit(this);
  _message->setObjectName(QStringLiteral("feedback.message"));
  _message->setAccessibleName(QStringLiteral("Your report"));
  _message->setTabChangesFocus(true);
  _message->setFont(text.bodyMedium.font());
  // Filled before `textChanged` is connected further down, so restoring the draft doesn't write it
  // back.
  _message->setPlainText(_container.read(feedbackDraftProvider).message);
  _message->moveCursor(QTextCursor::End);
  // The filter sees key presses before the editor does and notices its resizes, which move the
  // counter.
  _message->installEventFilter(this);
  column->addWidget(_message);
  // A child of the message box and in no layout: it floats over the text, and `placeCounter` has
  // to position it.
  _counter = feedbackLabel({}, text.bodySmall.withColor(palette::secondary), _message);
  _counter->setObjectName(QStringLiteral("feedback.counter"));
  _counter->setWordWrap(false);
  // Lets a click on the counter reach the text box beneath it.
  _counter->setAttribute(Qt::WA_TransparentForMouseEvents);

  auto* choiceRow = new QHBoxLayout;
  choiceRow->setSpacing(8);
  _include = new BrindleToggleRow(BrindleToggleLook::checkbox, QStringLiteral("Include app details and recent log"),
                                  true, {}, this);
  _include->setObjectName(QStringLiteral("feedback.includeDetails"));
  _include->setSubtitle(QStringLiteral("Version, system, where you were, the recent log."));
  choiceRow->addWidget(_include, 1);
  _seeDetails = new BrindleButton(QStringLiteral("See what's sent"), BrindleButtonKind::text, this);
  _seeDetails->setObjectName(QStringLiteral("feedback.seeDetails"));
  _seeDetails->setOnPressed([this] { toggleDetails(); });
  choiceRow->addWidget(_seeDetails, 0, Qt::AlignVCenter);
  column->addLayout(choiceRow);

  _details = new LogBlock({}, palette::surfaceContainerLowest, this);
  _details->setObjectName(QStringLiteral("feedback.details"));
  _details->setBoxWidth(contentWidth);
  _details->setBoxHeight(200);
  column->addWidget(_details);

  column->addWidget(feedbackLabel(QStringLiteral("We read every report, and may reach you on Discord."),
                                  text.bodySmall.withColor(palette::secondary), this));
  _errorLine = feedbackLabel({}, text.bodyMedium.withColor(palette::error), this);
  _errorLine->setObjectName(QStringLiteral("feedback.error"));
  column->addWidget(_errorLine);

  // Both buttons start without a parent; `openFeedbackDialog` hands them to the BrindleDialog
  // around this form.
  _cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text);
  _cancel->setObjectName(QStringLiteral("feedback.cancel"));
  _cancel->setOnPressed([this] { closeBrindleDialog(this); });
  _send = new BrindleButton(QStringLiteral("Send"), BrindleButtonKind::primary);
  _send->setObjectName(QStringLiteral("feedback.send"));

  QObject::connect(_message, &QPlainTextEdit::textChanged, this, [this] {
    _container.read(feedbackDraftProvider.notifier()).setMessage(_message->toPlainText());
  });
  // Subscribed last, since `render` touches all the widgets made above. The direct call below does
  // the first pass, so the listener needn't fire at once.
  _draft = _container.listen(
      feedbackDraftProvider, [this](const FeedbackDraft&) { render(); }, {.fireImmediately = false});
  render();
}

FeedbackDialog::~FeedbackDialog() = default;

// Wrapped labels need more height the narrower they are, so the column is asked for its height at
// exactly `contentWidth` when it can tell.
QSize FeedbackDialog::sizeHint() const {
  QLayout* column = layout();
  return {contentWidth, column->hasHeightForWidth() ? column->totalHeightForWidth(contentWidth)
                                                    : column->totalSizeHint().height()};
}

// Both limits are inclusive and apply to the trimmed text: nine characters among blanks are
// refused, while 4000 letters with blanks around them pass. QString counts UTF-16 units, so most
// emoji count as two or more.
bool FeedbackDialog::canSend() const {
  const qsizetype length = _container.read(feedbackDraftProvider).message.trimmed().size();
  return !_sending && length >= feedbackMessageMin && length <= feedbackMessageMax;
}

// Safe to repeat at any time: it derives the widgets' state from the draft and the flags, and
// leaves the message text alone, because the editor is the source of that text and resetting it
// would move the cursor.
void FeedbackDialog::render() {
  const FeedbackDraft& draft = _container.read(feedbackDraftProvider);
  _kind->setSelected(static_cast<int>(draft.kind));
  // With no handler a press can't change the draft while a copy of it is being sent.
  if (_sending) {
    _kind->setOnChanged({});
  } else {
    _kind->setOnChanged([this](std::optional<QVariant> value) {
      if (value) _container.read(feedbackDraftProvider.notifier()).setKind(static_cast<FeedbackKind>(value->toInt()));
    });
  }

  _message->setReadOnly(_sending);
  _message->setPlaceholderText(feedbackHint(draft.kind));
  // QPlainTextEdit's document layout gives its height in lines, not pixels, hence the
  // multiplication by the line spacing. Three lines of text give a box of six (five with the
  // details open), and twenty give twelve. The frame part adds margins and borders, without which
  // the last line would be cut off.
  const int line = _message->fontMetrics().lineSpacing();
  const int frame = static_cast<int>(2 * _message->document()->documentMargin()) + 2 * _message->frameWidth() +
                    _message->contentsMargins().top() + _message->contentsMargins().bottom();
  const int least = _detailsShown ? 5 : 6;
  const int lines = static_cast<int>(_message->document()->documentLayout()->documentSize().height());
  _message->setFixedHeight(std::clamp(lines, least, feedbackMaxLines) * line + frame);

  // The counter shows what was typed, but its colour follows the trimmed length that `canSend`
  // checks. 3600 blanks read "3600 / 4000" and stay in the secondary colour, as nothing is left
  // after trimming.
  const qsizetype untrimmed = draft.message.size();
  const qsizetype trimmed = draft.message.trimmed().size();
  _counter->setVisible(untrimmed > feedbackCounterFrom);
  _counter->setText(QString::number(untrimmed) + QStringLiteral(" / ") + QString::number(feedbackMessageMax));
  const QColor counterColor = trimmed > feedbackMessageMax ? palette::error : palette::secondary;
  _counter->setStyleSheet(QStringLiteral("color: %1;").arg(counterColor.name(QColor::HexArgb)));
  _counter->adjustSize();
  // Comes after the new text and size, since a wider number moves the counter's left edge.
  placeCounter();

  _include->setValue(draft.includeDetails);
  if (_sending) {
    _include->setOnChanged({});
  } else {
    _include->setOnChanged(
        [this](bool value) { _container.read(feedbackDraftProvider.notifier()).setInclude(value); });
  }
  _seeDetails->setLabel(_detailsShown ? QStringLiteral("Hide") : QStringLiteral("See what's sent"));
  _details->setVisible(_detailsShown);
  if (_detailsShown) {
    // Unticking the box swaps in the notice but keeps `_builtDetails`, so ticking it again brings
    // back the same text.
    _details->setText(draft.includeDetails ? _builtDetails.value_or(QString())
                                           : QStringLiteral("Nothing but your message is sent."));
  }

  // Compared before the label's text is replaced, so a redraw with the same error isn't announced
  // twice. A new send clears the error first, so the same failure after a retry is announced
  // again.
  const bool newError = _error && _errorLine->text() != *_error;
  _errorLine->setVisible(_error.has_value());
  _errorLine->setText(_error.value_or(QString()));
  if (newError) {
    QAccessibleEvent alert(_errorLine, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
  }

  _send->setLabel(_sending ? QStringLiteral("Sending…") : QStringLiteral("Send"));
  // Having no handler is what disables the button.
  if (canSend()) {
    _send->setOnPressed([this] { send(); });
  } else {
    _send->setOnPressed({});
  }
  // The message box, details or error line may have changed the height, so the layouts above must
  // ask for the size hint again.
  updateGeometry();
}

void FeedbackDialog::placeCounter() {
  const QSize size = _counter->sizeHint();
  _counter->setGeometry(_message->width() - size.width() - 10, _message->height() - size.height() - 6, size.width(),
                        size.height());
  // The editor's viewport is a sibling of the counter and would otherwise be able to cover it.
  _counter->raise();
}

QString FeedbackDialog::buildDetails() const { return reportDetailsHere(*this, _container, _place); }

void FeedbackDialog::toggleDetails() {
  _detailsShown = !_detailsShown;
  // Each showing builds afresh, so the box always holds the log as it is now.
  if (_detailsShown) _builtDetails = buildDetails();
  render();
}

bool FeedbackDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _message) {
    if (event->type() == QEvent::KeyPress && isFeedbackSendKey(*static_cast<QKeyEvent*>(event))) {
      send();
      // Swallows the key even when `canSend` refuses, so the shortcut never adds a line break to
      // the message.
      return true;
    }
    if (event->type() == QEvent::Resize) placeCounter();
  }
  return QWidget::eventFilter(watched, event);
}

// Qt passes a key press that a child ignores on to its parent, so the shortcut also works from the
// form's other controls.
void FeedbackDialog::keyPressEvent(QKeyEvent* event) {
  if (isFeedbackSendKey(*event)) {
    send();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// The check also covers the keyboard, which bypasses the button. A QCoro task runs at once up to
// its first wait, so `_sending` is already set on return and a second press is refused.
void FeedbackDialog::send() {
  if (!canSend()) return;
  platform::detach(sendTask(), "Sending feedback", AppLog::shared().failureSink("app"));
}

QCoro::Task<> FeedbackDialog::sendTask() {
  // A copy, because the stored draft may be edited from a reopened dialog while the request is
  // under way.
  const FeedbackDraft draft = _container.read(feedbackDraftProvider);
  // What the open box shows is exactly what is sent.
  std::optional<QString> details;
  // Settled before the wait, as `buildDetails` needs a living dialog. With the box closed, the
  // text is built at this moment.
  if (draft.includeDetails) details = _detailsShown && _builtDetails ? *_builtDetails : buildDetails();
  _sending = true;
  _error.reset();
  render();

  // Members are out of reach once the dialog is gone, so what is needed after the wait moves into
  // locals. The guarded pointers turn null by themselves; the container is a plain reference and
  // has to outlive the send.
  QPointer<FeedbackDialog> self = this;
  QPointer<PageStack> stack = PageStack::of(this);
  platform::ProviderContainer& container = _container;
  std::shared_ptr<FeedbackApi> api = container.read(feedbackApiProvider);
  std::exception_ptr failure;
  try {
    co_await api->send(draft.kind, draft.message.trimmed(), details);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    // Logged and cleared even when the dialog was closed meanwhile.
    AppLog::info(QStringLiteral("app"),
                 QStringLiteral("feedback sent (") + feedbackKindWire(draft.kind) + QStringLiteral(")"));
    container.read(feedbackDraftProvider.notifier()).clear();
    if (!feedbackDialogOpen(self)) co_return;
    // `_sending` stays true on success, so the dialog can't send again during its exit.
    closeBrindleDialog(self);
    if (stack) BrindleToast::show(stack, QStringLiteral("Thanks, your report is on its way."));
    co_return;
  }
  if (!feedbackDialogOpen(self)) co_return;  // closed meanwhile: the draft stays as it was
  // Reset before `render`, which then makes the field editable and gives the controls their
  // handlers back. The draft was never touched, so the message is still there to retry.
  self->_sending = false;
  self->_error = feedbackSendError(failure);
  self->render();
}

Route* openFeedbackDialog(QWidget* context, platform::ProviderContainer& container, ReportPlace place) {
  auto* body = new FeedbackDialog(container, std::move(place));
  auto* dialog = new BrindleDialog(QStringLiteral("Send feedback"), new FeedbackDialogScroll(body), {body->cancelButton(), body->sendButton()});
  Route* route = pushBrindleDialog(context, std::unique_ptr<QWidget>(dialog), true, body->messageField());
  // Ownership went into the push, so without a route `body` may already be destroyed and must not
  // be used.
  if (!route) return nullptr;
  QPointer<FeedbackDialog> guarded = body;
  // Refuses a pop while a send runs. The guard belongs to the route and may be asked after the
  // form is gone, in which case it allows the pop.
  route->setPopGuard([guarded] { return !guarded || !guarded->isSending(); });
  return route;
}

QCoro::Task<> showFeedbackDialog(QWidget* context, platform::ProviderContainer& container, ReportPlace place) {
  QPointer<Route> route = openFeedbackDialog(context, container, std::move(place));
  // Without a page stack there is nothing to wait for, so the task completes at once.
  if (!route) co_return;
  co_await route->result();
}

}  // namespace app
