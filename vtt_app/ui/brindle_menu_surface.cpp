/*
 * Paints a menu's box and shadow and works out, from one motion value, how much of the box shows,
 * where it stands and how opaque it is. The setters store their values and call apply, which moves
 * this widget within its parent. The inner frame keeps its full size and is clipped by the widget
 * while it unrolls. Nothing is placed until a resting rectangle that is not empty has been set.
 */
#include "vtt_app/ui/brindle_menu_surface.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "vtt_app/ui/curves.h"
#include "vtt_app/ui/raised_shadow.h"

namespace app {

namespace {

RaisedShadow menuShadow(const BrindleMenuStyle& style) {
  return RaisedShadow{.color = style.shadow, .offset = style.shadowOffset, .blur = style.shadowBlur};
}

// The box of a surface: fill, border and rounded corners around the child.
class MenuFrame : public QWidget {
 public:
  explicit MenuFrame(const BrindleMenuStyle& style) : _style(style) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(_style.border, 1));
    painter.setBrush(_style.fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _style.radius, _style.radius);
  }

 private:
  BrindleMenuStyle _style;
};

}  // namespace

BrindleMenuSurface::BrindleMenuSurface(QWidget* child, bool above, const BrindleMenuStyle& style)
    : _style(style), _child(child), _above(above) {
  setAttribute(Qt::WA_NoSystemBackground);
  _frame = new MenuFrame(_style);
  _frame->setParent(this);
  auto* layout = new QVBoxLayout(_frame);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  layout->addWidget(_child);
  // apply() casts the widget's effect to this type without a check, so no other kind of effect may
  // replace it.
  setGraphicsEffect(new QGraphicsOpacityEffect(this));
}

QMargins BrindleMenuSurface::shadowMargins() const { return menuShadow(_style).margins(); }

// The extra 2 is the 1 px border on both sides: a child of 200 x 100 gives a box of 202 x 102, and
// the shadow margins are added to that.
QSize BrindleMenuSurface::sizeFor(const QSize& childSize) const {
  return (childSize + QSize(2, 2)).grownBy(shadowMargins());
}

QRect BrindleMenuSurface::boxRect() const {
  return QRect(QPoint(0, 0), _resting.size()).marginsRemoved(shadowMargins());
}

void BrindleMenuSurface::setAbove(bool above) {
  _above = above;
  apply();
}

void BrindleMenuSurface::setRestingGeometry(const QRect& rect) {
  _resting = rect;
  apply();
}

void BrindleMenuSurface::setMotion(double value, bool closing) {
  _motion = std::clamp(value, 0.0, 1.0);
  _closing = closing;
  apply();
}

void BrindleMenuSurface::apply() {
  if (_resting.isEmpty()) return;
  const QMargins margins = shadowMargins();
  const QRect box = boxRect();
  _frame->setGeometry(QRect(QPoint(margins.left(), margins.top()), box.size()));
  auto* fade = static_cast<QGraphicsOpacityEffect*>(graphicsEffect());
  if (_closing) {
    // Closing keeps its height and place and only fades.
    fade->setOpacity(_motion);
    setGeometry(_resting);
    update();
    return;
  }
  const double t = curves::easeOutCubic(_motion);
  fade->setOpacity(std::min(1.0, 2 * _motion));
  // With a box 100 high, a gap of 4 and t at 0.5, 50 px show and the box stands 2 px from its
  // place.
  const int shown = static_cast<int>(std::lround(box.height() * t));
  const int slide = static_cast<int>(std::lround(_style.gap * (1 - t)));
  QRect visible = _resting;
  if (_above) {
    // Unrolls upwards from its bottom edge, sliding down into place.
    visible.setTop(_resting.bottom() + 1 - margins.bottom() - shown - margins.top());
    // The frame goes up by the hidden height, so its bottom edge stays at the shadow margin and
    // its top is cut off.
    _frame->move(margins.left(), margins.top() - (box.height() - shown));
    visible.translate(0, slide);
  } else {
    visible.setHeight(margins.top() + shown + margins.bottom());
    visible.translate(0, -slide);
  }
  setGeometry(visible);
  update();
}

void BrindleMenuSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Only the part of the box unrolled so far casts a shadow.
  const QRect frame = _frame->geometry().intersected(rect().marginsRemoved(shadowMargins()));
  if (frame.isEmpty()) return;
  menuShadow(_style).paint(painter, QRectF(frame), _style.radius);
}

}  // namespace app
