/*
 * Draws a dot or count pill over a child by keeping the mark in a separate widget, parented to the
 * badge's own parent so that it may reach outside the badge. The setters for show and label, and
 * the move, show, direction and parent events, lead to `place()`, which hides the mark or puts it
 * where `markGeometry()` says. The mark keeps no look of its own: at paint time it reads colour,
 * label and style back from the badge. A badge without a parent hosts the mark itself until it is
 * given one.
 */
#include "vtt_app/ui/brindle_badge.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/palette.h"

namespace app {

// The dot or pill itself: paints only, and lets the pointer through to what lies below.
class BrindleBadgeMark : public QWidget {
 public:
  BrindleBadgeMark(BrindleBadge* badge, QWidget* parent) : QWidget(parent), _badge(badge) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!_badge) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_badge->_color);
    const QRectF box(rect());
    if (!_badge->_label) {
      painter.drawEllipse(box);
      return;
    }
    // Half the height rounds the ends fully: at 14 by 14 the pill is a circle, and a longer label
    // stretches only its middle.
    const double radius = box.height() / 2;
    painter.drawRoundedRect(box, radius, radius);
    const TextStyle& text = _badge->_style.label;
    painter.setFont(text.font());
    painter.setPen(_badge->labelColor());
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, *_badge->_label);
  }

 private:
  QPointer<BrindleBadge> _badge;
};

const BrindleBadgeStyle& BrindleBadgeStyle::standard() {
  static const BrindleBadgeStyle style = [] {
    TextStyle label = AppFonts::body(10, 600);
    label.height = 1.0;
    return BrindleBadgeStyle{.color = palette::danger,
                             .label = label,
                             .onDanger = palette::onDanger,
                             .onGold = palette::surfaceContainerLowest,
                             .onOther = palette::onSurface,
                             .danger = palette::danger,
                             .gold = palette::primary};
  }();
  return style;
}

BrindleBadge::BrindleBadge(QWidget* child, QWidget* parent, const BrindleBadgeStyle& style)
    : QWidget(parent), _style(style), _child(child), _color(style.color) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child) layout->addWidget(child);
  setSizePolicy(child ? child->sizePolicy() : QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
  _mark = new BrindleBadgeMark(this, parent ? parent : this);
  _mark->hide();
}

// The mark is usually a sibling, which Qt would not delete along with the badge. If the shared
// parent deleted the mark first, the pointer is already null.
BrindleBadge::~BrindleBadge() { delete _mark.data(); }

QWidget* BrindleBadge::mark() const { return _mark; }

void BrindleBadge::setShow(bool show) {
  _show = show;
  place();
}

void BrindleBadge::setLabel(std::optional<QString> label) {
  _label = std::move(label);
  place();
}

void BrindleBadge::setColor(QColor color) {
  _color = std::move(color);
  if (_mark) _mark->update();
}

QColor BrindleBadge::labelColor() const {
  if (_color == _style.danger) return _style.onDanger;
  if (_color == _style.gold) return _style.onGold;
  return _style.onOther;
}

QRect BrindleBadge::markGeometry() const {
  const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
  if (!_label) {
    const int x = rightToLeft ? 0 : width() - _style.dot;
    return {x, 0, _style.dot, _style.dot};
  }
  const double text = QFontMetricsF(_style.label.font()).horizontalAdvance(*_label);
  // An advance of 12.3 gives 13 + 2 * 3 = 19; one of 6.4 gives 13 and is raised to 14. On a badge
  // 40 wide, that 14 px pill starts at 40 + 6 - 14 = 32.
  const int wide = std::max(_style.pillMinWidth, static_cast<int>(std::ceil(text)) + 2 * _style.pillPadding);
  const int x = rightToLeft ? -_style.pillOverhang : width() + _style.pillOverhang - wide;
  return {x, -_style.pillRise, wide, _style.pillHeight};
}

void BrindleBadge::place() {
  if (!_mark) return;
  QWidget* host = _mark->parentWidget();
  // A sibling does not vanish with the badge, so the badge's own visibility has to count here.
  const bool visible = _show && isVisible();
  if (!visible) {
    _mark->hide();
    return;
  }
  const QRect box = markGeometry();
  // `mapTo` needs the host to be an ancestor of the badge. With the badge at (100, 20), a dot at
  // (33, 0) lands at (133, 20).
  _mark->setGeometry(host == this ? box : box.translated(mapTo(host, QPoint(0, 0))));
  _mark->raise();
  _mark->show();
  _mark->update();
}

bool BrindleBadge::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  switch (event->type()) {
    case QEvent::ParentChange:
      if (_mark) {
        // The mark has to move to the new parent before `place()` maps into it.
        _mark->setParent(parentWidget() ? parentWidget() : this);
        _mark->hide();
      }
      place();
      break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::LayoutDirectionChange:
      place();
      break;
    default:
      break;
  }
  return handled;
}

}  // namespace app
