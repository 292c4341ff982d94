#include "vtt_app/ui/setting_fields.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOption>
#include <cmath>
#include <limits>

#include "vtt_app/ui/brindle_field_error.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/tabletop_focus.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// The app's style, with the panel of a setting field drawn from the field's own style: filled, outlined,
// and gold while focused.
class SettingFieldPanelStyle : public BrindleStyle {
 public:
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    const auto* field = dynamic_cast<const SettingField*>(widget);
    if (element != PE_PanelLineEdit || !field) {
      BrindleStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    const SettingFieldStyle& style = field->fieldStyle();
    const bool focused = option->state & State_HasFocus;
    const double line = focused ? style.focusedBorderWidth : style.borderWidth;
    const QRectF box = QRectF(option->rect).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(focused ? style.focusedBorder : style.border, line));
    painter->setBrush(style.fill);
    painter->drawRoundedRect(box, style.radius, style.radius);
    painter->restore();
  }
};

QStyle* settingFieldPanelStyle() {
  static QStyle* const style = [] {
    auto* made = new SettingFieldPanelStyle;
    made->setParent(qApp);  // ends with the application
    return made;
  }();
  return style;
}

std::optional<QString> parseSettingText(const QString& typed, int maximumLength, bool allowEmpty) {
  const QString trimmed = typed.trimmed();
  if (trimmed.isEmpty() && !allowEmpty) return std::nullopt;
  if (trimmed.size() > maximumLength) return std::nullopt;  // UTF-16 code units
  return trimmed;
}

std::optional<double> parseSettingNumber(const QString& typed, double maximum, double minimum) {
  bool ok = false;
  const double value = typed.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value) || value < minimum || value > maximum) return std::nullopt;
  return value;
}

// None for an invalid text; a value holding none for the empty text.
std::optional<std::optional<int>> parseSettingInt(const QString& typed, int maximum, int minimum) {
  const QString trimmed = typed.trimmed();
  if (trimmed.isEmpty()) {
    // Made with its storage set, which keeps g++ from a false "may be used uninitialized".
    std::optional<int> none(0);
    none.reset();
    return none;
  }
  const qsizetype start = trimmed.front() == QLatin1Char('+') || trimmed.front() == QLatin1Char('-') ? 1 : 0;
  if (start == trimmed.size()) return std::nullopt;
  for (qsizetype i = start; i < trimmed.size(); ++i) {
    if (trimmed[i] < QLatin1Char('0') || trimmed[i] > QLatin1Char('9')) return std::nullopt;
  }
  bool ok = false;
  const qlonglong value = trimmed.toLongLong(&ok, 10);
  if (!ok || value < minimum || value > maximum) return std::nullopt;
  return std::optional<int>(static_cast<int>(value));
}

QString refusedSettingText(const QString& typed, int maximumLength, bool allowEmpty) {
  if (typed.trimmed().isEmpty() && !allowEmpty) return QStringLiteral("This can't be empty.");
  return QStringLiteral("At most %1 characters.").arg(maximumLength);
}

QString refusedSettingNumber(double maximum, double minimum) {
  return QStringLiteral("Enter a number from %1 to %2.")
      .arg(SettingField::formatNumber(minimum), SettingField::formatNumber(maximum));
}

QString refusedSettingInt(int maximum, int minimum) {
  return QStringLiteral("Enter a whole number from %1 to %2.").arg(minimum).arg(maximum);
}

}  // namespace

const SettingFieldStyle& SettingFieldStyle::standard() {
  static const SettingFieldStyle style{.fill = appTheme().input.fill,
                                       .border = palette::outline,
                                       .focusedBorder = appTheme().input.focusedBorder,
                                       .text = appTheme().text.bodyMedium.withColor(palette::onSurface)};
  return style;
}

SettingField::SettingField(const QString& key, int width, const QString& hint, QWidget* parent,
                           const SettingFieldStyle& style)
    : QLineEdit(parent), _style(style) {
  setStyle(settingFieldPanelStyle());
  setObjectName(key);
  setFrame(false);
  setFont(_style.text.font());
  // QLineEdit keeps 2 px of its own beside the text.
  setTextMargins(std::max(0, _style.horizontalPadding - 2), 0, std::max(0, _style.horizontalPadding - 2), 0);
  setFixedSize(width, static_cast<int>(std::ceil(_style.text.lineHeight())) + 2 * _style.verticalPadding);
  setPlaceholderText(hint);
  connect(this, &QLineEdit::textEdited, this, [this] { showRefusal({}); });
}

SettingField::~SettingField() { delete _refusal; }

QString SettingField::refusal() const { return _refusal && !_refusal->isHidden() ? _refusal->text() : QString(); }

void SettingField::hideEvent(QHideEvent* event) {
  QLineEdit::hideEvent(event);
  showRefusal({});
}

void SettingField::showRefusal(const QString& why) {
  if (why.isEmpty()) {
    if (_refusal) _refusal->say({});
    return;
  }
  QWidget* host = window();
  if (host == this) return;
  if (!_refusal) _refusal = new BrindleFieldError(host);
  if (_refusal->parentWidget() != host) _refusal->setParent(host);
  _refusal->setFloating(true);
  _refusal->setFixedWidth(std::min(std::max(width(), 220), host->width()));
  _refusal->say(why);
  _refusal->adjustSize();
  const QSize size = _refusal->size();
  QPoint at = mapTo(host, QPoint(0, height() + 4));
  if (at.y() + size.height() > host->height()) at = mapTo(host, QPoint(0, -size.height() - 4));
  at.setX(std::clamp(at.x(), 0, std::max(0, host->width() - size.width())));
  _refusal->move(at);
  _refusal->raise();
}

std::optional<double> SettingField::parseNumber(const QString& typed, double maximum, double minimum) {
  return parseSettingNumber(typed, maximum, minimum);
}

QString SettingField::formatNumber(double value) {
  QString text = QString::number(value, 'f', 2);
  if (!text.contains(QLatin1Char('.'))) return text;
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  return text;
}

void SettingField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // The field's own context menu and a switch to another window leave it focused for the user.
  if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) return;
  apply();
}

void SettingField::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  event->accept();
  // Losing the focus applies the text; inside the table the keyboard goes back to the table.
  QWidget* table = TabletopFocus::maybeOf(this);
  if (table && table->isVisible() && table->window() == window() && table->focusPolicy() != Qt::NoFocus) {
    table->setFocus(Qt::OtherFocusReason);
  } else {
    clearFocus();
  }
  if (hasFocus()) {
    clearFocus();
  }
}

SettingFieldOf<QString>* SettingField::text(QString key, int maximumLength, std::function<void(const QString&)> commit,
                                            QString value, SettingTextOptions options, QWidget* parent) {
  return new SettingFieldOf<QString>(
      {.key = std::move(key),
       .value = std::move(value),
       .commit = std::move(commit),
       .format = [](const QString& text) { return text; },
       .parse = [maximumLength, allowEmpty = options.allowEmpty](
                    const QString& typed) { return parseSettingText(typed, maximumLength, allowEmpty); },
       .width = options.width,
       .refuse = [maximumLength, allowEmpty = options.allowEmpty](
                     const QString& typed) { return refusedSettingText(typed, maximumLength, allowEmpty); }},
      parent);
}

SettingFieldOf<double>* SettingField::number(QString key, std::function<void(const double&)> commit, double maximum,
                                             double minimum, double value, QWidget* parent) {
  return new SettingFieldOf<double>(
      {.key = std::move(key),
       .value = value,
       .commit = std::move(commit),
       .format = [](const double& number) { return formatNumber(number); },
       .parse = [maximum, minimum](const QString& typed) { return parseSettingNumber(typed, maximum, minimum); },
       .width = 72,
       .refuse = [maximum, minimum](const QString&) { return refusedSettingNumber(maximum, minimum); }},
      parent);
}

SettingFieldOf<std::optional<int>>* SettingField::optionalInt(QString key, int maximum, int minimum,
                                                              std::function<void(const std::optional<int>&)> commit,
                                                              std::optional<int> value, SettingIntOptions options,
                                                              QWidget* parent) {
  return new SettingFieldOf<std::optional<int>>(
      {.key = std::move(key),
       .value = value,
       .commit = std::move(commit),
       .format = [](const std::optional<int>& number) { return number ? QString::number(*number) : QString(); },
       .parse = [maximum, minimum](const QString& typed) { return parseSettingInt(typed, maximum, minimum); },
       .width = options.width,
       .hint = std::move(options.hint),
       .refuse = [maximum, minimum](const QString&) { return refusedSettingInt(maximum, minimum); }},
      parent);
}

}  // namespace app
