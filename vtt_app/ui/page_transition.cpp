/*
 * Computes the frames of the page transitions and paints them. The frame functions hold no state,
 * so a given t yields the same frame whichever way the animation runs. The effect keeps the last
 * frame and a picture of the page: a new frame asks for a repaint, and drawing lays down the
 * underlay first and the page over it.
 */
#include "vtt_app/ui/page_transition.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "vtt_app/ui/curves.h"

namespace app {

using curves::easeInCubic;
using curves::easeOutCubic;
using curves::interval;

TransitionFrame dipFrame(double t) {
  TransitionFrame frame;
  const double s = interval(t, 0.4, 1.0, easeOutCubic);
  // The underlay goes once s reaches 1. Opacity is then 1 and the offset 0, so the last frame
  // passes the exact comparisons of isSettled.
  if (s < 1) {
    frame.underlay = TransitionFrame::Underlay::dark;
    frame.underlayValue = interval(t, 0.0, 0.4, easeInCubic);
  }
  frame.opacity = s;
  frame.offsetY = (1 - s) * 8;
  return frame;
}

TransitionFrame descendFrame(double t) {
  TransitionFrame frame;
  const double s = interval(t, 0.55, 1.0, easeOutCubic);
  if (s < 1) {
    frame.underlay = TransitionFrame::Underlay::vignette;
    frame.underlayValue = interval(t, 0.0, 0.42, easeInCubic);
  }
  frame.opacity = s;
  frame.scale = 1.03 - 0.03 * s;
  return frame;
}

TransitionFrame fadeFrame(double t) {
  TransitionFrame frame;
  frame.opacity = std::clamp(t, 0.0, 1.0);
  return frame;
}

TransitionFrame brindleTransitionFrame(BrindleTransition transition, bool reduced, double t) {
  if (reduced) return fadeFrame(t);
  return transition == BrindleTransition::descend ? descendFrame(t) : dipFrame(t);
}

VignetteGradient closingVignette(const QSizeF& size, double progress) {
  VignetteGradient gradient;
  const double shorter = std::min(size.width(), size.height());
  const double halfDiagonal = std::hypot(size.width(), size.height()) / 2;
  // 1.35 × (half the diagonal ÷ the shorter side) in units of the shorter side: the rim lies past the corners.
  gradient.radius = shorter > 0 ? 1.35 * (halfDiagonal / shorter) * shorter : 0;
  const double clear = 1 - progress;
  // The ring between clear and dark is 0.35 / 1.35, about 0.259 of the radius, until the clear
  // middle is used up: at progress 0.5 it runs from 0.241 to 0.5, at 0.9 from 0 to 0.1. The 0.001
  // keeps the two stops apart, since a colour set at an occupied position replaces the one there.
  gradient.clearUntil = std::max(0.0, clear - 0.35 / 1.35);
  gradient.darkFrom = std::min(1.0, std::max(clear, gradient.clearUntil + 0.001));
  return gradient;
}

void paintClosingVignette(QPainter& painter, const QRectF& rect, double progress) {
  if (progress >= 1) {
    painter.fillRect(rect, transitionDark);
    return;
  }
  if (rect.width() <= 0 || rect.height() <= 0) return;
  const VignetteGradient vignette = closingVignette(rect.size(), progress);
  QColor clear = transitionDark;
  clear.setAlpha(0);
  QRadialGradient gradient(rect.center(), vignette.radius);
  gradient.setColorAt(0, clear);
  gradient.setColorAt(vignette.clearUntil, clear);
  gradient.setColorAt(vignette.darkFrom, transitionDark);
  gradient.setColorAt(1, transitionDark);
  painter.fillRect(rect, gradient);
}

void TransitionEffect::setFrame(const TransitionFrame& frame) {
  if (frame == _frame) return;
  _frame = frame;
  update();
}

void TransitionEffect::draw(QPainter* painter) {
  const QRectF bounds = boundingRect();
  painter->save();
  switch (_frame.underlay) {
    case TransitionFrame::Underlay::dark: {
      QColor dark = transitionDark;
      dark.setAlphaF(static_cast<float>(std::clamp(_frame.underlayValue, 0.0, 1.0)));
      painter->fillRect(bounds, dark);
      break;
    }
    case TransitionFrame::Underlay::vignette:
      paintClosingVignette(*painter, bounds, _frame.underlayValue);
      break;
    case TransitionFrame::Underlay::none:
      break;
  }
  // At opacity 0 no picture is taken, so the page is first rendered when it begins to show.
  if (_frame.opacity > 0) {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    const QPixmap& pixmap = _kept.picture(sourceBoundingRect(Qt::LogicalCoordinates), ratio, [this](QPoint* at) {
      return sourcePixmap(Qt::LogicalCoordinates, at, QGraphicsEffect::NoPad);
    });
    const QPoint offset = _kept.offset();
    painter->setOpacity(painter->opacity() * std::min(_frame.opacity, 1.0));
    painter->setRenderHint(QPainter::SmoothPixmapTransform, _frame.scale != 1);
    const QPointF centre = bounds.center();
    // Scales about the centre, then shifts down: at 1.03 the left edge of a page 1280 wide lands
    // at -19.2 while its centre stays in place.
    painter->translate(centre.x(), centre.y() + _frame.offsetY);
    painter->scale(_frame.scale, _frame.scale);
    painter->translate(-centre.x(), -centre.y());
    painter->drawPixmap(offset, pixmap);
  }
  painter->restore();
}

void TransitionEffect::sourceChanged(ChangeFlags) { _kept.release(); }

}  // namespace app
