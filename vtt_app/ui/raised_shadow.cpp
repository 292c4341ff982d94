#include "vtt_app/ui/raised_shadow.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace app {

QMargins RaisedShadow::margins() const { return QMargins(blur, std::max(0, blur - offset), blur, blur + offset); }

void RaisedShadow::paint(QPainter& painter, const QRectF& box, double radius) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (int ring = blur; ring >= 1; --ring) {
    const double share = 1.0 - static_cast<double>(ring) / (blur + 1);
    QColor shade = color;
    shade.setAlphaF(static_cast<float>(color.alphaF() * share * share * 3 / blur));
    painter.setBrush(shade);
    painter.drawRoundedRect(box.translated(0, offset).adjusted(-ring, -ring, ring, ring), radius + ring, radius + ring);
  }
  painter.restore();
}

namespace {

// One axis of the kept picture: how long a box it holds and how the box's own length is drawn from it, as
// parts of the picture (in device pixels) and where each lands from the shadow's origin.
struct ShadowAxis {
  struct Part {
    int from;
    int length;
    int to;
    int toLength;
  };
  double core = 0;
  int stretch = 0;  // logical pixels the box is longer than the picture's box
  int split = 0;    // the picture's row (or column) of the straight sides, in logical pixels
};

// `start` is where the rings' box starts within the picture. Every ring's corner ends `radius` inside the
// box, so past that and a pixel of antialiasing the rings are straight: a box long enough for a whole pixel
// of that on either side is drawn with the pixel stretched, when whole device pixels map to whole logical
// ones.
ShadowAxis shadowAxis(double length, double start, double radius, bool wholeRatio) {
  const double least = 2 * radius + 5;
  if (!wholeRatio || length < least + 1) return {.core = length};
  const int stretch = static_cast<int>(std::floor(length - least));
  return {.core = length - stretch, .stretch = stretch, .split = static_cast<int>(std::ceil(start + radius + 1))};
}

std::vector<ShadowAxis::Part> shadowParts(const ShadowAxis& axis, int pictureLength, int ratio) {
  if (axis.stretch == 0) return {{0, pictureLength, 0, pictureLength}};
  const int split = axis.split * ratio;
  const int grown = axis.stretch * ratio;
  const int rest = pictureLength - split - 1;
  return {{0, split, 0, split}, {split, 1, split, grown + 1}, {split + 1, rest, split + 1 + grown, rest}};
}

}  // namespace

void KeptRaisedShadow::paint(QPainter& painter, const RaisedShadow& shadow, const QRectF& box, double radius) {
  // Only a moved picture draws the same pixels as the rings would.
  if (painter.transform().type() > QTransform::TxTranslate || box.isEmpty()) {
    shadow.paint(painter, box, radius);
    return;
  }
  const QMargins around = shadow.margins();
  const QPointF origin(std::floor(box.left()) - around.left(), std::floor(box.top()) - around.top());
  const QPointF inside = box.topLeft() - origin;
  const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const bool wholeRatio = ratio >= 1 && ratio == std::floor(ratio);
  const ShadowAxis across = shadowAxis(box.width(), inside.x(), radius, wholeRatio);
  const ShadowAxis down = shadowAxis(box.height(), inside.y() + shadow.offset, radius, wholeRatio);
  const QSizeF core(across.core, down.core);
  const Key key{.color = shadow.color.rgba(),
                .offset = shadow.offset,
                .blur = shadow.blur,
                .size = core,
                .inside = inside,
                .radius = radius,
                .ratio = ratio};
  if (_picture.isNull() || !(key == _key)) {
    const QSizeF logical(inside.x() + core.width() + around.right() + 1, inside.y() + core.height() + around.bottom() + 1);
    QPixmap picture((logical * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter rings(&picture);
    shadow.paint(rings, QRectF(inside, core), radius);
    rings.end();
    _picture = std::move(picture);
    _key = key;
  }
  if (across.stretch == 0 && down.stretch == 0) {
    painter.drawPixmap(origin, _picture);
    return;
  }
  // A stretched pixel must stay that pixel: no smoothing, which would blend in its neighbours.
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const int whole = static_cast<int>(ratio);
  for (const ShadowAxis::Part& column : shadowParts(across, _picture.width(), whole)) {
    for (const ShadowAxis::Part& row : shadowParts(down, _picture.height(), whole)) {
      const QRectF target(origin.x() + static_cast<double>(column.to) / whole,
                          origin.y() + static_cast<double>(row.to) / whole,
                          static_cast<double>(column.toLength) / whole, static_cast<double>(row.toLength) / whole);
      painter.drawPixmap(target, _picture, QRectF(column.from, row.from, column.length, row.length));
    }
  }
  painter.restore();
}

}  // namespace app
