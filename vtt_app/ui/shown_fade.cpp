#include "vtt_app/ui/shown_fade.h"

#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QWidget>
#include <algorithm>

namespace app {

namespace {

// Below this nothing is drawn, as with Qt's opacity effect.
constexpr double shownFadeClear = 0.001;

}  // namespace

ShownFadeEffect::ShownFadeEffect(QWidget* widget) : QGraphicsEffect(widget), _widget(widget) {}

void ShownFadeEffect::setOpacity(double opacity) {
  opacity = std::clamp(opacity, 0.0, 1.0);
  if (opacity == _opacity) return;
  _opacity = opacity;
  update();
}

QRect ShownFadeEffect::shownPart(const QWidget& widget) {
  QRect part = widget.rect();
  QPoint origin;  // the widget's top left in the coordinates of the ancestor reached
  for (const QWidget* at = &widget; !at->isWindow() && at->parentWidget(); at = at->parentWidget()) {
    origin += at->pos();
    part &= at->parentWidget()->rect().translated(-origin);
  }
  return part;
}

void ShownFadeEffect::draw(QPainter* painter) {
  _lastPicture = {};
  if (_opacity <= shownFadeClear) return;
  // Even a fade all but done draws from its picture: drawing the source straight onto the window's painter
  // makes the widget's children open a second painter on it.
  if (!_widget) return;
  const QRect part = shownPart(*_widget);
  if (part.isEmpty()) return;
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
  const QPixmap* picture = &_part;
  QPoint at = part.topLeft();
  if (part == _widget->rect()) {
    _part = QPixmap();
    picture = &_kept.picture(sourceBoundingRect(Qt::LogicalCoordinates), ratio, [this](QPoint* offset) {
      return sourcePixmap(Qt::LogicalCoordinates, offset, QGraphicsEffect::NoPad);
    });
    at = _kept.offset();
  } else {
    _kept.release();
    const QSize pixels = part.size() * ratio;
    if (_part.size() != pixels || _part.devicePixelRatio() != ratio) {
      _part = QPixmap(pixels);
      _part.setDevicePixelRatio(ratio);
    }
    _part.fill(Qt::transparent);
    // While its effect draws, the widget renders as itself.
    _widget->render(&_part, QPoint(), QRegion(part), QWidget::DrawChildren);
    ++_partPictures;
  }
  _lastPicture = picture->size();
  painter->save();
  painter->setOpacity(painter->opacity() * _opacity);
  painter->drawPixmap(at, *picture);
  painter->restore();
}

void ShownFadeEffect::sourceChanged(ChangeFlags) { _kept.release(); }

}  // namespace app
