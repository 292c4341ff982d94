/*
 * Runs two digit-entry widgets whose numbers belong to an owner. The stepper's constructor builds
 * its child widgets once, and refresh() rewrites their texts, sizes and handlers from _options
 * each time setOptions() brings a new description. Button presses and typedIn() only call
 * onChanged, so the shown value moves when the owner answers with new options. The field takes the
 * other path: edited() parses, caps and reports each user edit, and the owner's answer comes back
 * through setValue(). Both read their text with readDigits().
 */
#include "vtt_app/characters/wizard/number_stepper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_field_error.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/kept_characters_validator.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app::characters {

namespace {

// Accepts ASCII digits alone, the same range readDigits() accepts, so digits of other scripts
// never reach a text that could not then be parsed.
bool isDigit09(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// The style is built on the first call and then kept, so the theme's text style is read once, and
// the returned reference stays valid as a default argument.
const NumberStepperStyle& NumberStepperStyle::standard() {
  static const NumberStepperStyle style{.value = appTheme().text.bodyMedium};
  return style;
}

NumberStepper::NumberStepper(NumberStepperOptions options, QWidget* parent, const NumberStepperStyle& style)
    : QWidget(parent), _style(style), _options(std::move(options)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  _lower = new BrindleIconButton(icons::remove, this);
  _value = styledLabel(QString(), _style.value, this);
  _value->setAlignment(Qt::AlignCenter);
  _value->setFixedWidth(_style.valueWidth);
  _field = new QLineEdit(this);
  _field->setValidator(new KeptCharactersValidator(isDigit09, _field));
  _field->setInputMethodHints(Qt::ImhDigitsOnly);
  _field->setAlignment(Qt::AlignCenter);
  // Nine digits give at most 999999999, so a typed number fits an int before it is even compared
  // with the bounds.
  _field->setMaxLength(9);
  applyTextStyle(*_field, _style.value);
  _field->setFixedWidth(_style.valueWidth + 16);
  _field->hide();
  connect(_field, &QLineEdit::editingFinished, this, &NumberStepper::typedIn);
  _raise = new BrindleIconButton(icons::add, this);
  row->addWidget(_lower);
  row->addWidget(_value);
  row->addWidget(_field);
  row->addWidget(_raise);
  column->addLayout(row);
  _error = new BrindleFieldError(this);
  column->addWidget(_error);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // refresh() uses both buttons, the label and the field without null checks, so it can run only
  // after they exist.
  refresh();
}

// isHidden() reports the line's own hidden flag, so this also works while the stepper's window has
// not been shown, where isVisible() would be false.
QString NumberStepper::refusal() const { return _error->isHidden() ? QString() : _error->text(); }

void NumberStepper::typedIn() {
  const std::optional<std::int64_t> typed = readDigits(_field->text());
  const NumberStepperOptions& o = _options;
  // With 1 to 99 and a value of 3, typing 120 puts "From 1 to 99." on the error line and 3 back in
  // the field. An empty field goes back to 3 as well, but with no message.
  if (!typed || *typed < o.min || *typed > o.max) {
    _error->say(typed ? QStringLiteral("From %1 to %2.").arg(o.min).arg(o.max) : QString());
    _field->setText(QString::number(o.value));
    return;
  }
  // Comes before the comparison below, so typing the current value again also removes an earlier
  // refusal.
  _error->say({});
  const int value = static_cast<int>(*typed);
  if (value == o.value) return;
  // Last: the owner may rebuild the stepper while it takes the number.
  const auto onChanged = o.onChanged;
  // The call goes through the local copy: replacing _options or deleting this stepper inside it
  // would leave both `o` and the stored callback dangling.
  if (onChanged) onChanged(value);
}

void NumberStepper::setOptions(NumberStepperOptions options) {
  _options = std::move(options);
  refresh();
}

QString NumberStepper::shownValue() const { return _options.typed ? _field->text() : _value->text(); }

// Brings every child widget in line with _options, except the error line, which only typedIn()
// writes.
void NumberStepper::refresh() {
  const NumberStepperOptions& o = _options;
  const int box = o.compact ? _style.compactBoxSize : _style.boxSize;
  const int icon = o.compact ? _style.compactIconSize : _style.iconSize;
  for (BrindleIconButton* button : {_lower, _raise}) {
    button->setBoxSize(box);
    button->setIconSize(icon);
  }
  _value->setText(QString::number(o.value));
  _value->setVisible(!o.typed);
  _field->setVisible(o.typed);
  _field->setAccessibleName(o.label);
  // A rebuild while the user types leaves the typing alone.
  if (!_field->hasFocus()) _field->setText(QString::number(o.value));
  // The buttons read the owner's callback at the press, so a rebuild in between never calls a stale one.
  const int value = o.value;
  _lower->setTooltip(QStringLiteral("Lower ") + o.label);
  // An empty function is what makes a button unpressable, so a bound is enforced by leaving the
  // handler out. The comparison is strict: at 0 with a min of 0 there is no lower handler, while 7
  // with a max of 5 can still ask for 6.
  _lower->setOnPressed(o.min < value ? std::function<void()>([this, value] {
    if (_options.onChanged) _options.onChanged(value - 1);
  })
                                     : std::function<void()>());
  const bool belowMax = value < o.max;
  // The hint shows only when the owner's block is the reason. At 5 of 5 the tooltip stays "Raise
  // ..." even if canRaise is false and a hint is given.
  _raise->setTooltip(belowMax && !o.canRaise && o.hint ? *o.hint : QStringLiteral("Raise ") + o.label);
  _raise->setOnPressed(belowMax && o.canRaise ? std::function<void()>([this, value] {
    if (_options.onChanged) _options.onChanged(value + 1);
  })
                                              : std::function<void()>());
  _raise->setObjectName(o.raiseKey);
}

std::optional<std::int64_t> readDigits(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
  std::int64_t number = 0;
  for (const QChar c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    const int digit = c.unicode() - u'0';
    // The test comes before the multiplication, so the sum can't overflow. With 922337203685477580
    // read so far, a 7 still gives exactly the largest value, while an 8 saturates. The loop then
    // goes on, so a later non-digit still gives none.
    number = number > (most - digit) / 10 ? most : number * 10 + digit;
  }
  return number;
}

std::optional<int> numberFieldValue(const QString& text, int max) {
  const std::optional<std::int64_t> number = readDigits(text);
  if (!number) return std::nullopt;
  // The upper bound is raised to 0 for a negative max, because std::clamp needs its low bound not
  // above its high one. The result lies within 0 and an int, so the cast loses nothing.
  return static_cast<int>(std::clamp<std::int64_t>(*number, 0, std::max(max, 0)));
}

namespace {

QString shownNumber(std::optional<int> value) { return value ? QString::number(*value) : QString(); }

}  // namespace

NumberField::NumberField(NumberFieldOptions options, QWidget* parent) : QWidget(parent), _options(std::move(options)) {
  const TextTheme& text = appTheme().text;
  const NumberFieldDecoration& decoration = _options.decoration;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  if (!decoration.label.isEmpty()) column->addWidget(styledLabel(decoration.label, text.bodySmall, this));
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  _edit = new QLineEdit(shownNumber(_options.value), this);
  _edit->setValidator(new KeptCharactersValidator(isDigit09, _edit));
  _edit->setInputMethodHints(Qt::ImhDigitsOnly);
  _edit->setPlaceholderText(decoration.hint);
  applyTextStyle(*_edit, text.bodyMedium);
  row->addWidget(_edit, 1);
  if (!decoration.suffix.isEmpty()) row->addWidget(styledLabel(decoration.suffix, text.bodyMedium, this));
  column->addLayout(row);
  if (!decoration.helper.isEmpty()) column->addWidget(styledLabel(decoration.helper, text.bodySmall, this));
  _error = new BrindleFieldError(this);
  column->addWidget(_error);
  setFocusProxy(_edit);
  // textEdited comes from user edits only, so the setText() calls in edited() and setValue() don't
  // run edited() again.
  connect(_edit, &QLineEdit::textEdited, this, &NumberField::edited);
}

QString NumberField::refusal() const { return _error->isHidden() ? QString() : _error->text(); }

void NumberField::edited(const QString& text) {
  const std::optional<int> value = numberFieldValue(text, _options.max);
  // What is shown is what is stored: a number past the largest shows as the largest, and the line says why.
  const std::optional<std::int64_t> typed = readDigits(text);
  // With a max of 20, typing 25 shows 20 and "At most 20.", and `value` is already clamped to 20.
  // The next edit within the limit clears the line.
  if (typed && *typed > _options.max) {
    _edit->setText(QString::number(_options.max));
    _error->say(QStringLiteral("At most %1.").arg(_options.max));
  } else {
    _error->say({});
  }
  // Last: the owner may rebuild the field (and call `setValue`) while it takes the number.
  const auto onChanged = _options.onChanged;
  if (onChanged) onChanged(value);
}

void NumberField::setValue(std::optional<int> value) {
  _options.value = value;
  const std::optional<std::int64_t> typed = readDigits(_edit->text());
  const std::optional<std::int64_t> given = value ? std::optional<std::int64_t>(*value) : std::nullopt;
  // Compares numbers, not texts: "007" stays when the owner passes 7, and an empty text stays for
  // none. If the owner stores 0 for an empty field, none differs from 0 and the text becomes "0".
  if (typed != given) _edit->setText(shownNumber(value));
}

}  // namespace app::characters
