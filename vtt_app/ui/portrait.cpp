#include "vtt_app/ui/portrait.h"

#include <QPainter>
#include <QPainterPath>

#include "vtt_app/ui/palette.h"

namespace app {

Portrait::Portrait(std::optional<QImage> picture, QString name, int size, QWidget* parent)
    : QWidget(parent), _picture(std::move(picture)), _name(std::move(name)) {
  setFixedSize(size, size);
  setAccessibleName(_name);
}

void Portrait::setPicture(std::optional<QImage> picture) {
  _picture = std::move(picture);
  update();
}

void Portrait::setName(QString name) {
  if (name == _name) return;
  _name = std::move(name);
  setAccessibleName(_name);
  update();
}

QString Portrait::initialOf(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("?");
  // A whole character, also one outside the basic plane.
  const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
  return trimmed.left(length).toUpper();
}

void Portrait::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box(rect());
  QPainterPath clip;
  clip.addRoundedRect(box, 4, 4);
  painter.setClipPath(clip);
  if (hasPicture()) {
    // Cover the square, centred.
    const QSizeF source = _picture->size();
    const double scale = std::max(box.width() / source.width(), box.height() / source.height());
    const QSizeF drawn = source * scale;
    painter.drawImage(QRectF(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2,
                             drawn.width(), drawn.height()),
                      *_picture);
    return;
  }
  painter.fillRect(box, palette::secondaryContainer);
  QFont font = painter.font();
  font.setPixelSize(std::max(8, height() / 2));
  font.setWeight(QFont::DemiBold);
  painter.setFont(font);
  painter.setPen(palette::onSecondaryContainer);
  painter.drawText(box, Qt::AlignCenter, initialOf(_name));
}

}  // namespace app
