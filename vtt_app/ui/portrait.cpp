/*
 * Shows one picture, letter or icon for a creature. A change of source, asset or campaign goes
 * through watch(), which subscribes to the asset's bytes; heard() stores them and asks for a
 * repaint, and the paint itself decodes them through pictureAt(). A picture handed in directly
 * stands before those bytes. shows() derives what to draw from this state each time, so no
 * separate mode has to be kept in step.
 */
#include "vtt_app/ui/portrait.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <cmath>

#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/picture_decode.h"

namespace app {

Portrait::Portrait(PortraitSpec spec, QWidget* parent) : QWidget(parent), _spec(std::move(spec)) {
  setFixedSize(_spec.size, _spec.size);
  setAccessibleName(_spec.name.value_or(QString()));
}

Portrait::Portrait(std::optional<QImage> picture, QString name, int size, QWidget* parent)
    : Portrait(PortraitSpec{.size = size, .name = std::move(name)}, parent) {
  _given = std::move(picture);
}

void Portrait::setSource(platform::ProviderContainer* container) {
  if (container == _container) return;
  _container = container;
  watch();
}

void Portrait::setSpec(PortraitSpec spec) {
  if (spec == _spec) return;
  // A new size or name keeps the subscription and the bytes; only another asset or campaign needs
  // a new watch.
  const bool picture = spec.imageAssetId != _spec.imageAssetId || spec.campaignId != _spec.campaignId;
  _spec = std::move(spec);
  setFixedSize(_spec.size, _spec.size);
  setAccessibleName(_spec.name.value_or(QString()));
  if (picture) watch();
  update();
}

void Portrait::setPicture(std::optional<QImage> picture) {
  _given = std::move(picture);
  update();
}

void Portrait::setName(QString name) {
  PortraitSpec spec = _spec;
  spec.name = std::move(name);
  setSpec(std::move(spec));
}

void Portrait::watch() {
  // Ending the old subscription first keeps a late answer for the previous asset from replacing
  // the new one's.
  _watching = {};
  _failed = false;
  if (!_container || !_spec.imageAssetId || _spec.imageAssetId->isEmpty()) {
    _bytes.clear();
    _decoded = QImage();
    return;
  }
  const PortraitBytesSource& source = _container->read(portraitBytesProvider);
  if (!source) return;
  // The old picture stays until the new one has loaded.
  _watching = source(*_container, *_spec.imageAssetId, _spec.campaignId,
                     [this](const PortraitBytes& bytes) { heard(bytes); });
}

void Portrait::heard(const PortraitBytes& bytes) {
  switch (bytes.state) {
    case PortraitBytes::State::loading:
      return;
    case PortraitBytes::State::loaded:
      _failed = false;
      _bytes = bytes.bytes;
      // The decoded image belongs to the old bytes; clearing it makes the next paint decode the
      // new ones even at the same width.
      _decoded = QImage();
      break;
    case PortraitBytes::State::failed:
      _failed = true;
      _bytes.clear();
      _decoded = QImage();
      break;
  }
  update();
}

const QImage& Portrait::pictureAt(int width) {
  if (!_bytes.isEmpty() && (_decoded.isNull() || _decoded.width() != width)) {
    _decoded = decodePicture(_bytes, width);
    // Bytes that do not decode read as a failed picture.
    if (_decoded.isNull()) {
      _bytes.clear();
      _failed = true;
    }
  }
  return _decoded;
}

Portrait::Shows Portrait::shows() const {
  // Bytes not yet decoded already count as a picture. A name, even a blank one, wins over a failed
  // read, so the broken glyph appears only on a nameless portrait.
  if ((_given && !_given->isNull()) || !_bytes.isEmpty()) return Shows::picture;
  if (_spec.name) return Shows::letter;
  if (_failed) return Shows::broken;
  return Shows::icon;
}

std::optional<QString> Portrait::letterOf(const std::optional<QString>& name) {
  if (!name) return std::nullopt;
  const QString trimmed = name->trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("?");
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
  const qsizetype end = graphemes.toNextBoundary();
  return trimmed.left(end > 0 ? end : 1).toUpper();
}

void Portrait::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const double side = _spec.size;
  // Half a pixel in, the 1-wide border covers whole pixels: at size 24 the box runs from 0.5 to
  // 23.5.
  const QRectF box(0.5, 0.5, side - 1, side - 1);
  QPainterPath shape;
  if (_spec.ring) {
    shape.addEllipse(box);
  } else {
    shape.addRoundedRect(box, 6, 6);
  }
  painter.fillPath(shape, _spec.ring ? palette::secondaryContainer : palette::surfaceContainerLow);
  painter.save();
  painter.setClipPath(shape);
  switch (shows()) {
    case Shows::picture: {
      // At ratio 1.5 a size of 25 gives 37.5, decoded 38 wide.
      const int width = static_cast<int>(std::lround(devicePixelRatioF() * side));
      const QImage& picture = _given && !_given->isNull() ? *_given : pictureAt(width);
      if (!picture.isNull()) paintPictureCovering(painter, picture, QRectF(0, 0, side, side));
      break;
    }
    case Shows::letter: {
      // Half the size, but at least 6: size 24 gives 12, size 10 gives 6 rather than 5.
      painter.setFont(AppFonts::title(std::max(6, _spec.size / 2)).font());
      painter.setPen(palette::onSecondaryContainer);
      painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, *letterOf(_spec.name));
      break;
    }
    case Shows::broken:
    case Shows::icon: {
      const char32_t glyph = shows() == Shows::broken ? icons::failed : _spec.fallbackIcon.value_or(icons::loading);
      // The icon takes the middle half of the box: at size 24, 12 wide starting at 6.
      const double half = side / 2;
      paintIcon(painter, glyph, QRectF(half / 2, half / 2, half, half), palette::secondary);
      break;
    }
  }
  painter.restore();
  // Drawn after restore() because the clip would cut away the outer half of the line.
  painter.setPen(QPen(_spec.ring.value_or(palette::outlineVariant), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(shape);
}

}  // namespace app
