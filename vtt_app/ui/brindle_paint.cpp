#include "vtt_app/ui/brindle_paint.h"

#include <QPaintEvent>
#include <algorithm>
#include <cmath>

namespace app {

void fillRounded(QPainter& painter, const QRectF& box, double radius, const QColor& color) {
  if (color.alpha() == 0) return;
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawRoundedRect(box, radius, radius);
}

void drawImageByRects(QPainter& painter, const QImage& image, const QRegion& region, const QRect& part) {
  if (image.devicePixelRatio() != 1) {
    painter.save();
    painter.setClipRect(part, Qt::IntersectClip);
    painter.drawImage(QPointF(0, 0), image);
    painter.restore();
    return;
  }
  for (const QRect& shown : region & part) {
    painter.save();
    painter.setClipRect(shown, Qt::IntersectClip);
    painter.drawImage(shown.topLeft(), image, shown);
    painter.restore();
  }
}

void paintInBands(QPainter& painter, const QRectF& box, const std::function<void()>& draw) {
  constexpr int kBand = 24;
  const QRect whole = box.toAlignedRect().adjusted(-1, -1, 1, 1);
  // Bands meet exactly only on whole device pixels.
  const QTransform device = painter.deviceTransform();
  if (whole.height() <= kBand || device.type() > QTransform::TxTranslate || device.dx() != std::round(device.dx()) ||
      device.dy() != std::round(device.dy())) {
    draw();
    return;
  }
  for (int top = whole.top(); top <= whole.bottom(); top += kBand) {
    painter.save();
    painter.setClipRect(QRect(whole.left(), top, whole.width(), std::min(kBand, whole.bottom() + 1 - top)),
                        Qt::IntersectClip);
    draw();
    painter.restore();
  }
}

KeptGround::KeptGround(QWidget* parent) : QWidget(parent) {}

bool KeptGround::covering() const { return testAttribute(Qt::WA_OpaquePaintEvent) && !_building && !_aside; }

bool KeptGround::effectAbove() const {
  for (const QWidget* up = parentWidget(); up; up = up->parentWidget()) {
    if (up->graphicsEffect()) return true;
  }
  return false;
}

void KeptGround::setCovering(bool covering) {
  // Changing it drops the picture of every effect above, which may be drawing now: it waits for none.
  if (testAttribute(Qt::WA_OpaquePaintEvent) == covering || effectAbove()) return;
  setAttribute(Qt::WA_OpaquePaintEvent, covering);
}

void KeptGround::setAside(bool aside) {
  if (aside == _aside) return;
  _aside = aside;
  // Put back as it was: a paint under way may have left out what lies under it.
  if (aside) _coveringBeforeAside = testAttribute(Qt::WA_OpaquePaintEvent);
  setCovering(!aside && _coveringBeforeAside);
}

std::vector<KeptGround::Layer> KeptGround::layers(bool strict) const {
  if (size().isEmpty() || (strict && (devicePixelRatioF() != 1 || graphicsEffect() || effectAbove()))) return {};
  std::vector<QWidget*> chain;  // from this widget's parent up to the opaque base
  for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
    if (up->isWindow()) return {};
    chain.push_back(up);
    if (up->testAttribute(Qt::WA_OpaquePaintEvent)) break;
  }
  if (chain.empty() || !chain.back()->testAttribute(Qt::WA_OpaquePaintEvent)) return {};
  const QRect area = rect();
  std::vector<Layer> layers;
  const QWidget* above = this;
  std::vector<std::vector<Layer>> levels;
  for (QWidget* level : chain) {
    std::vector<Layer> own;
    own.push_back({level, false, level->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0)), level->size()});
    // The children stacked below the one on the way up, lowest first.
    for (QObject* object : level->children()) {
      if (object == above) break;
      auto* child = qobject_cast<QWidget*>(object);
      if (!child || child->isWindow() || child->isHidden()) continue;
      const QPoint at = child->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0));
      if (!QRect(at, child->size()).intersects(area)) continue;
      own.push_back({child, true, at, child->size()});
    }
    levels.push_back(std::move(own));
    above = level;
  }
  for (auto level = levels.rbegin(); level != levels.rend(); ++level)
    layers.insert(layers.end(), level->begin(), level->end());
  return layers;
}

void KeptGround::paintEvent(QPaintEvent* event) {
  if (_aside && testAttribute(Qt::WA_OpaquePaintEvent) && parentWidget()) {
    // Set aside while it could not stop covering (under an effect): the parent's own painting goes here.
    QPainter painter(this);
    parentWidget()->render(&painter, QPoint(0, 0), QRegion(geometry()), QWidget::RenderFlags());
    return;
  }
  if (_building || _aside) return;
  if (!testAttribute(Qt::WA_OpaquePaintEvent)) {
    // The layers under it were painted this time; from the next paint on it covers them.
    if (!layers(true).empty()) setCovering(true);
    return;
  }
  const std::vector<Layer> now = layers(true);
  // Nothing under it was painted this time, so it paints what lies there even when it can no longer cover
  // (under a fade that is what the fade shows too): the layers under it paint again once it can stop.
  const std::vector<Layer> drawn = now.empty() ? layers(false) : now;
  if (now.empty() && !effectAbove()) {
    setCovering(false);
    update();
  }
  if (drawn.empty()) return;
  if (_picture.isNull() || _picture.size() != size() || drawn != _kept) {
    _building = true;
    QImage picture(size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    for (const Layer& layer : drawn) {
      const QRegion source = QRect(-layer.at, size()) & layer.widget->rect();
      if (source.isEmpty()) continue;
      layer.widget->render(&picture, layer.at + source.boundingRect().topLeft(), source,
                           layer.children ? QWidget::DrawChildren : QWidget::RenderFlags());
    }
    // Opaque throughout where it can show: copied, not blended.
    _picture = picture.convertToFormat(QImage::Format_RGB32);
    _kept = drawn;
    ++_pictures;
    _building = false;
  }
  QPainter painter(this);
  drawImageByRects(painter, _picture, event->region(), rect());
}

}  // namespace app
