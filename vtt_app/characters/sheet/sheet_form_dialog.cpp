/*
 * Shows a form in a dialog, runs its save as a coroutine and keeps the form open with the problem
 * when the save fails. Buttons, Ctrl+Enter and Escape lead to submit(), cancel() and remove(),
 * which do nothing while _busy is set. run() awaits onSubmit, then closes the dialog or clears
 * _busy and fills _problem. Buttons, spinner and problem line are set by refresh() from _busy,
 * _canSubmit and _problem, so a change to these needs a refresh() after it. SheetFormField is a
 * labelled editor of one or more lines that reports edits through onChanged.
 */
#include "vtt_app/characters/sheet/sheet_form_dialog.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/state/detached_task.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app::characters {

namespace {

// The small turning arc shown in the submit button while a save runs.
class SheetFormSpinner final : public QWidget {
 public:
  explicit SheetFormSpinner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sheet-form-spinner"));
    setFixedSize(14, 14);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* turn = new QTimer(this);
    turn->setInterval(40);
    connect(turn, &QTimer::timeout, this, [this] {
      _angle = (_angle + 24) % 360;
      update();
    });
    turn->start();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette::onPrimary, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise: the negated start turns
    // the arc clockwise, and 270 * 16 draws three quarters of the circle.
    painter.drawArc(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), -_angle * 16, 270 * 16);
  }

 private:
  int _angle = 0;
};

// The content column, scrolling when the window is too short for it.
class SheetFormScroll final : public QScrollArea {
 public:
  explicit SheetFormScroll(QWidget* body) {
    makeScrollClear(*this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setClearScrollWidget(*this, body);
    body->installEventFilter(this);
  }

  // The body at its fixed width, as tall as its wrapped lines make it there.
  QSize sizeHint() const override {
    const QWidget* body = widget();
    const QSize hint = body->sizeHint().expandedTo(body->minimumSize()).boundedTo(body->maximumSize());
    // A body fixed at 420 wide with a hint of 250 high, whose wrapped lines need 310 at that
    // width, asks for 420 by 310.
    return {hint.width(), body->hasHeightForWidth() ? std::max(hint.height(), body->heightForWidth(hint.width())) : hint.height()};
  }
  QSize minimumSizeHint() const override { return {sizeHint().width(), 120}; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A problem line or an error line changed the body's height: the dialog is placed again.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
  }
};

QWidget* sheetFormContent(const SheetFormSpec& spec) {
  auto* body = new QWidget;
  body->setFixedWidth(spec.width);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (QWidget* child : spec.children) column->addWidget(child);
  auto* problem = new PanelProblem({}, false, body);
  problem->setObjectName(QStringLiteral("sheet-form-problem"));
  problem->setContentsMargins(0, 12, 0, 0);
  problem->hide();
  column->addWidget(problem);
  return new SheetFormScroll(body);
}

// The action row: as wide as the form, so the dialog's row places it whole.
class SheetFormActions final : public QWidget {
 public:
  // The dialog's constructor calls setFixedWidth on the row, which sets the minimum width returned
  // here, so the row claims the whole form width rather than what its buttons need.
  QSize sizeHint() const override { return {minimumWidth(), QWidget::sizeHint().height()}; }
};

QWidget* sheetFormActions() {
  auto* row = new SheetFormActions;
  row->setObjectName(QStringLiteral("sheet-form-actions"));
  return row;
}

}  // namespace

// The base class is built first, so the content and the action row are made from spec before it is
// moved into _spec. No member can be set during that step, which is why the body finds the problem
// line and the row again by object name.
SheetFormDialog::SheetFormDialog(SheetFormSpec spec)
    : BrindleDialog(spec.title, sheetFormContent(spec), {sheetFormActions()}), _spec(std::move(spec)) {
  setObjectName(_spec.key);
  _problemLine = findChild<PanelProblem*>(QStringLiteral("sheet-form-problem"));
  // The one action widget is the row of the form's width: Remove, a gap, Cancel and the submit button.
  QWidget* row = findChild<QWidget*>(QStringLiteral("sheet-form-actions"));
  row->setFixedWidth(_spec.width);
  auto* buttons = new QHBoxLayout(row);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(0);
  if (_spec.onRemove) {
    _remove = new BrindleButton(QStringLiteral("Remove"), BrindleButtonKind::text, row);
    _remove->setObjectName(QStringLiteral("sheet-form-remove"));
    _remove->setColor(palette::error);
    buttons->addWidget(_remove);
  }
  buttons->addStretch(1);
  _cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text, row);
  _cancel->setObjectName(QStringLiteral("sheet-form-cancel"));
  buttons->addWidget(_cancel);
  buttons->addSpacing(8);
  _submit = new BrindleButton(_spec.submitLabel, BrindleButtonKind::primary, row);
  _submit->setObjectName(QStringLiteral("sheet-form-submit"));
  // Measured with the label in place, so the button does not shrink when refresh() empties the
  // label for the spinner.
  _submit->setMinimumWidth(_submit->sizeHint().width());
  buttons->addWidget(_submit);
  refresh();
}

// hideEvent normally takes the filter off, but a dialog destroyed while shown no longer reaches
// that override from the base destructor. qApp is null once the application object has gone.
SheetFormDialog::~SheetFormDialog() {
  if (qApp) qApp->removeEventFilter(this);
}

void SheetFormDialog::setCanSubmit(bool canSubmit) {
  if (canSubmit == _canSubmit) return;
  _canSubmit = canSubmit;
  refresh();
}

void SheetFormDialog::refresh() {
  if (_remove) _remove->setOnPressed(_busy ? std::function<void()>() : [this] { remove(); });
  _cancel->setOnPressed(_busy ? std::function<void()>() : [this] { cancel(); });
  _submit->setOnPressed(_busy || !_canSubmit ? std::function<void()>() : [this] { submit(); });
  _submit->setLabel(_busy ? QString() : _spec.submitLabel);
  if (_busy && !_spinner) {
    _spinner = new SheetFormSpinner(_submit);
    _spinner->move((_submit->width() - _spinner->width()) / 2, (_submit->height() - _spinner->height()) / 2);
    _spinner->show();
  } else if (!_busy && _spinner) {
    delete _spinner;
    _spinner = nullptr;
  }
  _problemLine->setText(_problem.value_or(QString()));
  _problemLine->setVisible(_problem.has_value());
}

bool SheetFormDialog::open() const {
  const Route* route = Route::of(this);
  return route && route->isActive();
}

void SheetFormDialog::submit() {
  // Nothing once the dialog has closed (its exit may still be on screen).
  if (_busy || !_canSubmit || !_spec.onSubmit || !open()) return;
  _busy = true;
  _problem.reset();
  refresh();
  platform::detach(run(), "Saving a sheet form", AppLog::shared().failureSink("characters"));
}

// The dialog can be destroyed while the save is awaited, so after the co_await members are reached
// only through self. A throw from onSubmit itself and one from its task both end up in failure. A
// result that arrives once the dialog has closed is dropped, and on success _busy stays set, so
// nothing is submitted again during the exit.
QCoro::Task<> SheetFormDialog::run() {
  const QPointer<SheetFormDialog> self = this;
  std::optional<QString> failure;
  try {
    QCoro::Task<> saving = _spec.onSubmit();
    co_await std::move(saving);
  } catch (...) {
    failure = describeError(std::current_exception());
  }
  if (!self || !self->open()) co_return;
  if (!failure) {
    closeBrindleDialog(self);
    co_return;
  }
  self->_busy = false;
  self->_problem = std::move(failure);
  self->refresh();
}

void SheetFormDialog::remove() {
  if (_busy || !_spec.onRemove || !open()) return;
  // Closed first: the removal's toast shows over the sheet.
  const std::function<void()> removeRow = _spec.onRemove;
  closeBrindleDialog(this);
  removeRow();
}

void SheetFormDialog::cancel() {
  if (!_busy) closeBrindleDialog(this);
}

// The keypad flag is masked out, so Ctrl with the keypad's Enter counts like Ctrl with Return;
// Ctrl+Shift+Return does not, since held must be exactly one modifier.
bool SheetFormDialog::isSubmitKey(const QKeyEvent& event) {
  const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
  const Qt::KeyboardModifiers held = event.modifiers() & ~Qt::KeypadModifier;
  return enter && (held == Qt::ControlModifier || held == Qt::MetaModifier);
}

// Installed on the application, so it sees events for other widgets too and must check that the
// target lies inside this dialog. Accepting ShortcutOverride makes Qt deliver the key as a
// KeyPress instead of firing a shortcut, and only that KeyPress submits. The key is swallowed even
// when submit() declines.
bool SheetFormDialog::eventFilter(QObject* watched, QEvent* event) {
  // Ahead of the focused field, which would take the key itself (a box turns it into a new line).
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (widget && (widget == this || isAncestorOf(widget)) && isSubmitKey(key)) {
      if (event->type() == QEvent::KeyPress) submit();
      event->accept();
      return true;
    }
  }
  return BrindleDialog::eventFilter(watched, event);
}

void SheetFormDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // Accepted even while a save runs, when cancel() does nothing, so plain Escape does not fall
    // through to the base class.
    event->accept();
    cancel();
    return;
  }
  BrindleDialog::keyPressEvent(event);
}

void SheetFormDialog::showEvent(QShowEvent* event) {
  BrindleDialog::showEvent(event);
  qApp->installEventFilter(this);
}

void SheetFormDialog::hideEvent(QHideEvent* event) {
  qApp->removeEventFilter(this);
  BrindleDialog::hideEvent(event);
}

// Takes ownership of form and finishes when the dialog's route has its result, or at once when no
// route was pushed.
QCoro::Task<> showSheetForm(QWidget* context, SheetFormDialog* form, QWidget* focus) {
  std::unique_ptr<QWidget> owned(form);
  const QPointer<Route> route = pushBrindleDialog(context, std::move(owned), false, focus);
  if (!route) co_return;
  co_await route->result();
}

SheetFormField::SheetFormField(SheetFormFieldSpec spec, QWidget* parent) : QWidget(parent), _spec(std::move(spec)) {
  const TextTheme& theme = appTheme().text;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(styledLabel(_spec.label, theme.bodySmall.withColor(palette::secondary), this));
  if (_spec.lines <= 1) {
    _line = new QLineEdit(this);
    // The limit goes in before the text, so an initial text that is too long is cut; onChanged is
    // connected later and does not hear of it.
    if (_spec.maxLength > 0) _line->setMaxLength(_spec.maxLength);
    _line->setText(_spec.text);
    _line->setPlaceholderText(_spec.hint);
    _line->setAccessibleName(_spec.label);
    _line->setObjectName(_spec.key);
    applyTextStyle(*_line, theme.bodyMedium);
    connect(_line, &QLineEdit::textChanged, this, [this](const QString& typed) {
      if (_spec.onChanged) _spec.onChanged(typed);
    });
    column->addWidget(_line);
  } else {
    _box = new QPlainTextEdit(this);
    _box->setPlainText(_spec.maxLength > 0 ? _spec.text.left(_spec.maxLength) : _spec.text);
    _box->setPlaceholderText(_spec.hint);
    _box->setAccessibleName(_spec.label);
    _box->setObjectName(_spec.key);
    _box->setTabChangesFocus(true);
    applyTextStyle(*_box, theme.bodyMedium);
    const double line = QFontMetricsF(_box->font()).lineSpacing();
    const int frame = 2 * static_cast<int>(_box->document()->documentMargin()) + 2 * _box->frameWidth();
    // Three lines of 17.6 make 52.8, rounded up to 53; with a document margin of 4 and a frame of
    // 1 on each side the box is 63 high.
    _box->setFixedHeight(static_cast<int>(std::ceil(_spec.lines * line)) + frame);
    connect(_box, &QPlainTextEdit::textChanged, this, [this] { boxChanged(); });
    column->addWidget(_box);
  }
  _error = styledLabel({}, theme.bodySmall.withColor(palette::error), this);
  _error->setObjectName(_spec.key.isEmpty() ? QString() : _spec.key + QStringLiteral("-error"));
  _error->setWordWrap(true);
  _error->hide();
  column->addWidget(_error);
  setFocusProxy(editor());
}

QString SheetFormField::text() const { return _line ? _line->text() : _box->toPlainText(); }

// An equal text is left alone, which keeps the caret and sends no onChanged; a different one
// reports through onChanged as typing does.
void SheetFormField::setText(const QString& text) {
  if (text == this->text()) return;
  if (_line) {
    _line->setText(text);
  } else {
    _box->setPlainText(text);
  }
}

void SheetFormField::setError(const std::optional<QString>& error) {
  _error->setText(error.value_or(QString()));
  _error->setVisible(error.has_value());
}

std::optional<QString> SheetFormField::error() const {
  // isVisibleTo rather than isVisible, so an error set while the dialog is hidden still counts.
  return _error->isVisibleTo(this) ? std::optional<QString>(_error->text()) : std::nullopt;
}

QWidget* SheetFormField::editor() const { return _line ? static_cast<QWidget*>(_line) : _box; }

void SheetFormField::boxChanged() {
  QString typed = _box->toPlainText();
  if (_spec.maxLength > 0 && typed.size() > _spec.maxLength) {
    // What was typed or pasted past the limit is cut, the caret kept where it can stay.
    const int caret = std::min(_box->textCursor().position(), _spec.maxLength);
    typed.truncate(_spec.maxLength);
    // setPlainText would emit textChanged and enter boxChanged again, and it puts the caret at the
    // start, hence the restore below. With a limit of 5, "abcdefg" and a caret at 7 become "abcde"
    // and 5, and onChanged then hears the cut text once.
    const QSignalBlocker quiet(_box);
    _box->setPlainText(typed);
    QTextCursor cursor = _box->textCursor();
    cursor.setPosition(caret);
    _box->setTextCursor(cursor);
  }
  if (_spec.onChanged) _spec.onChanged(typed);
}

}  // namespace app::characters
