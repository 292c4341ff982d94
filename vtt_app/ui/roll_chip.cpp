#include "vtt_app/ui/roll_chip.h"

#include <QCursor>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

const RollChipStyle& RollChipStyle::standard() {
  static const RollChipStyle style{.large = appTheme().text.titleLarge,
                                   .medium = appTheme().text.bodyMedium,
                                   .small = appTheme().text.labelLarge,
                                   .text = palette::onSurface,
                                   .accentText = palette::onPrimaryContainer,
                                   .fill = palette::secondaryContainer,
                                   .accentFill = palette::primaryContainer,
                                   .accentBorder = palette::primary,
                                   .wash = BrindleWashStyle::standard()};
  return style;
}

RollChip::RollChip(QString label, QWidget* parent, const RollChipStyle& style)
    : QWidget(parent), _style(style), _label(std::move(label)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(_label);
  _tooltipTimer.setSingleShot(true);
  _tooltipTimer.setInterval(_style.tooltipDelay);
  connect(&_tooltipTimer, &QTimer::timeout, this, &RollChip::showTooltip);
}

void RollChip::setLabel(QString label) {
  _label = std::move(label);
  setAccessibleName(_label);
  relayout();
}

void RollChip::setTooltip(QString tooltip) {
  _tooltip = std::move(tooltip);
  if (_press) _press->setSemantics(BrindleSemantics{.label = _label, .tooltip = _tooltip});
}

void RollChip::setOnPressed(std::function<void()> onPressed) {
  _onPressed = std::move(onPressed);
  if (!_onPressed) {
    _tooltipTimer.stop();
    if (_press) {
      // Later: the press may be running this very callback.
      _press->hide();
      _press->deleteLater();
      _press = nullptr;
    }
  } else if (!_press) {
    _press = new BrindlePress(this);
    _press->installEventFilter(this);
    _press->setBuilder([this](QPainter& painter, const QRectF& box, const BrindlePressState& state) {
      paintChip(painter, box, state);
    });
    _press->setGeometry(rect());
    _press->show();
  }
  if (_press) {
    _press->setOnTap([this] {
      if (_onPressed) _onPressed();
    });
    setTooltip(_tooltip);
  }
  relayout();
}

void RollChip::setAccent(bool accent) {
  _accent = accent;
  relayout();
}

void RollChip::setLarge(bool large) {
  _large = large;
  relayout();
}

void RollChip::setSmall(bool small) {
  _small = small;
  relayout();
}

void RollChip::setMinWidth(int minWidth) {
  _minWidth = std::max(0, minWidth);
  relayout();
}

TextStyle RollChip::textStyle() const {
  const TextStyle& base = _large ? _style.large : _small ? _style.small : _style.medium;
  return base.withWeight(600).withColor(_accent ? _style.accentText : _style.text);
}

int RollChip::chipHeight() const {
  return _large ? _style.largeHeight : _small ? _style.smallHeight : _style.mediumHeight;
}

QSize RollChip::sizeHint() const {
  const double text = QFontMetricsF(textStyle().font()).horizontalAdvance(_label);
  const int padding = _press ? 2 * _style.sidePadding : 0;
  return QSize(std::max(_minWidth, static_cast<int>(std::ceil(text)) + padding), chipHeight());
}

void RollChip::relayout() {
  updateGeometry();
  resize(sizeHint());
  if (_press) _press->update();
  update();
}

void RollChip::resizeEvent(QResizeEvent*) {
  if (_press) _press->setGeometry(rect());
}

void RollChip::paintEvent(QPaintEvent*) {
  if (_press) return;  // the press draws the whole chip
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  paintLabel(painter, QRectF(rect()));
}

void RollChip::paintChip(QPainter& painter, const QRectF& box, const BrindlePressState& state) const {
  const double radius = _style.radius;
  painter.setPen(Qt::NoPen);
  painter.setBrush(_accent ? _style.accentFill : _style.fill);
  painter.drawRoundedRect(box, radius, radius);
  const QColor wash = state.wash(_style.wash);
  if (wash.alpha() > 0) {
    painter.setBrush(wash);
    painter.drawRoundedRect(box, radius, radius);
  }
  if (_accent) {
    painter.setPen(QPen(_style.accentBorder, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
  }
  paintLabel(painter, box.adjusted(_style.sidePadding, 0, -_style.sidePadding, 0));
}

void RollChip::paintLabel(QPainter& painter, const QRectF& box) const {
  const TextStyle text = textStyle();
  painter.setFont(text.font());
  painter.setPen(text.color);
  painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, _label);
}

bool RollChip::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _press) {
    switch (event->type()) {
      case QEvent::Enter:
        if (!_tooltip.isEmpty()) _tooltipTimer.start();
        break;
      case QEvent::Leave:
      case QEvent::MouseButtonPress:
      case QEvent::Hide:
        _tooltipTimer.stop();
        if (QToolTip::isVisible() && QToolTip::text() == _tooltip) QToolTip::hideText();
        break;
      case QEvent::ToolTip:
        return true;  // our own delay, not the style's
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void RollChip::showTooltip() {
  if (!_press || _tooltip.isEmpty()) return;
  QToolTip::showText(QCursor::pos(), _tooltip, _press);
}

}  // namespace app
