/*
 * Builds the small form widgets of the monster editor: captions, hints, a whole-number field and a
 * text field with one or several lines. Both fields wrap their control in a MonsterLabeled and
 * pass what the user types to the host through onChanged, while Enter in a one-line control runs
 * onDone. Values come back from the host through setValue and setText, which report nothing and
 * leave matching content alone, so a refresh during typing doesn't disturb the caret.
 */
#include "vtt_app/content_editors/monster_editor/monster_fields.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "vtt_app/ui/kept_characters_validator.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app::content_editors {

namespace {

constexpr char16_t kMinusSign = u'\u2212';

TextStyle monsterMutedSmall() { return appTheme().text.bodySmall.withColor(palette::secondary); }

// The digits and the signs, from typing and pasting alike.
bool isNumberCharacter(QChar c) { return (c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == kMinusSign; }

// Enter in a one-line field runs `done`.
void onEnter(QLineEdit& edit, const std::function<void()>& done) {
  // The edit is also the context object, so the connection ends with it. The callback is held by
  // copy and may be empty.
  QObject::connect(&edit, &QLineEdit::returnPressed, &edit, [done] {
    if (done) done();
  });
}

}  // namespace

// Without a label there is no caption and the child stands alone. The child's size policy is read
// here, once, so it must be set before the child is passed in.
MonsterLabeled::MonsterLabeled(std::optional<QString> label, QWidget* child, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  if (label) {
    _caption = styledLabel(*label, monsterMutedSmall(), this);
    // Plain text keeps a caption that looks like markup from being rendered as such.
    _caption->setTextFormat(Qt::PlainText);
    column->addWidget(_caption, 0, Qt::AlignLeft);
  }
  child->setParent(this);
  // A control that takes the width it is given (a text field) fills the row; the others keep their own.
  const bool fills = child->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
  column->addWidget(child, 0, fills ? Qt::Alignment() : Qt::AlignLeft);
  // Maximum keeps spare height out of the row, so caption and control stay together.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

MonsterHint::MonsterHint(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  applyTextStyle(*this, monsterMutedSmall());
  setContentsMargins(0, 4, 0, 0);
}

MonsterFieldLabel::MonsterFieldLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  applyTextStyle(*this, appTheme().text.labelMedium.withColor(palette::secondary));
  setContentsMargins(0, 8, 0, 4);
}

MonsterIntField::MonsterIntField(MonsterIntFieldOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  _edit = new QLineEdit(shown(_options.value, _options.showSign));
  // The predicate judges one character at a time, so a lone "-" can stand in the field; typed()
  // decides whether the whole is a number.
  _edit->setValidator(new KeptCharactersValidator(isNumberCharacter, _edit));
  _edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhPreferNumbers);
  _edit->setFixedWidth(_options.width);
  // Open Sans's figures are tabular already.
  applyTextStyle(*_edit, appTheme().text.bodyMedium);
  _edit->setTextMargins(2, 0, 2, 0);
  if (_options.label) _edit->setAccessibleName(*_options.label);
  // The starting point for edited(), which compares against it to see whether anything changed.
  _lastText = _edit->text();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new MonsterLabeled(_options.label, _edit, this));
  setFocusProxy(_edit);
  // textEdited fires for the user's edits but not for setText, so setValue can't call back into
  // the host.
  connect(_edit, &QLineEdit::textEdited, this, [this](const QString& text) { edited(text); });
  onEnter(*_edit, _options.onDone);
}

// No value gives an empty text. With showSign, 5 becomes "+5" and 0 becomes "+0", while -2 carries
// its own sign.
QString MonsterIntField::shown(std::optional<int> value, bool showSign) {
  if (!value) return {};
  const QString digits = QString::number(*value);
  return showSign && *value >= 0 ? QStringLiteral("+") + digits : digits;
}

// Reads the whole text as one int or gives nothing. "+5" is 5, while an empty text, a lone "-" and
// "3-" are no number.
std::optional<int> MonsterIntField::typed(const QString& text) {
  QString plain = text;
  // std::from_chars knows only the ASCII hyphen as a minus and accepts no plus, so the signs are
  // adapted first.
  plain.replace(QChar(kMinusSign), QChar(u'-'));
  plain.remove(QChar(u'+'));
  const std::string ascii = plain.toStdString();
  if (ascii.empty()) return std::nullopt;
  long long number = 0;
  const char* end = ascii.data() + ascii.size();
  const auto [stop, problem] = std::from_chars(ascii.data(), end, number, 10);
  if (problem != std::errc() || stop != end) return std::nullopt;
  // Parsed as long long so that 99999999999 is read and then turned down here, before the cast
  // could change it.
  if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(number);
}

void MonsterIntField::setValue(std::optional<int> value) {
  _options.value = value;
  // Compares numbers, not texts: with 7 typed and 7 handed back, the text stays "7" and isn't
  // rewritten as "+7".
  if (typed(_edit->text()) == value) return;
  const QString text = shown(value, _options.showSign);
  _lastText = text;
  _edit->setText(text);
}

// Reports a number as soon as the text reads as one. An empty text is reported only if the field
// is clearable; an unfinished one such as "-" isn't reported, so the host keeps its last number.
void MonsterIntField::edited(const QString& text) {
  if (text == _lastText) return;  // a refused character changed nothing
  _lastText = text;
  const std::optional<int> number = typed(text);
  // Last: the host may rebuild the page while it takes the number.
  const auto onChanged = _options.onChanged;
  if (!onChanged) return;
  if (number) {
    onChanged(number);
  } else if (_options.clearable && text.isEmpty()) {
    onChanged(std::nullopt);
  }
}

void MonsterIntField::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first showing takes the focus; hiding and showing the field again leaves it where it
  // is.
  if (_options.autofocus && !_focusedOnce) {
    _focusedOnce = true;
    _edit->setFocus(Qt::OtherFocusReason);
  }
}

MonsterTextField::MonsterTextField(MonsterTextFieldOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  const TextStyle& style = appTheme().text.bodyMedium;
  QWidget* control = nullptr;
  if (_options.multiline) {
    _box = new QPlainTextEdit;
    _box->setPlainText(_options.text);
    _box->setTabChangesFocus(true);
    // No scroll bar is needed, as fit() makes the box as tall as its text.
    _box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _box->setInputMethodHints(Qt::ImhMultiLine);
    if (_options.hint) _box->setPlaceholderText(*_options.hint);
    if (_options.label) _box->setAccessibleName(*_options.label);
    applyTextStyle(*_box, style);
    // Unlike textEdited, this signal also fires when the program sets the text. The height must
    // follow in both cases, but _quiet keeps setText from being reported as typing.
    connect(_box, &QPlainTextEdit::textChanged, this, [this] {
      fit();
      if (!_quiet) report(_box->toPlainText());
    });
    // Wrapped lines count only once the box has its width.
    connect(_box->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fit(); });
    control = _box;
  } else {
    _line = new QLineEdit(_options.text);
    if (_options.hint) _line->setPlaceholderText(*_options.hint);
    if (_options.label) _line->setAccessibleName(*_options.label);
    applyTextStyle(*_line, style);
    connect(_line, &QLineEdit::textEdited, this, [this](const QString& text) { report(text); });
    onEnter(*_line, _options.onDone);
    control = _line;
  }
  // Must come before the MonsterLabeled below, which reads the policy to decide whether the
  // control fills the row.
  control->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new MonsterLabeled(_options.label, control, this));
  setFocusProxy(control);
  if (_box) fit();
}

// Exactly one of _line and _box is set, depending on the multiline option.
QString MonsterTextField::text() const { return _line ? _line->text() : _box->toPlainText(); }

void MonsterTextField::setText(const QString& text) {
  _options.text = text;
  // Setting the same text again would move the caret, so it is skipped.
  if (this->text() == text) return;
  if (_line) {
    _line->setText(text);
    return;
  }
  _quiet = true;
  _box->setPlainText(text);
  _quiet = false;
}

void MonsterTextField::report(const QString& text) {
  // A copy, so the callback outlives this field if the host deletes it during the call.
  const auto onChanged = _options.onChanged;
  if (onChanged) onChanged(text);
}

// A QPlainTextEdit's document gives its height in lines, not pixels, hence the multiplication. At
// least three lines are shown: one line at a spacing of 18.5 gives 55.5, rounded up to 56, plus
// margins and frame.
void MonsterTextField::fit() {
  const double line = QFontMetricsF(_box->font()).lineSpacing();
  const double lines = std::max(3.0, _box->document()->size().height());
  const int frame = 2 * static_cast<int>(_box->document()->documentMargin()) + 2 * _box->frameWidth();
  const int height = static_cast<int>(std::ceil(lines * line)) + frame;
  // The check ends the loop in which a new height changes the layout and the layout calls fit()
  // again.
  if (_box->height() != height) _box->setFixedHeight(height);
}

void MonsterTextField::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_options.autofocus && !_focusedOnce) {
    _focusedOnce = true;
    (_line ? static_cast<QWidget*>(_line) : _box)->setFocus(Qt::OtherFocusReason);
  }
}

}  // namespace app::content_editors
