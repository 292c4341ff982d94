/*
 * Renders an icon or a piece of text into a transparent picture and later draws that picture
 * scaled about a centre point. Both factories turn away unusable input with an empty picture,
 * which the paint methods skip, so callers need no check of their own.
 */
#include "vtt_app/tabletop/tokens/glyph_picture.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "vtt_app/ui/brindle_icons.h"

namespace app {

namespace {

constexpr double glyphPixelScale = 2;

QImage blankGlyphImage(QSizeF size) {
  // Rounded up so that no fraction is cut off, and at least one pixel a side, since a QImage
  // without width or height is null. A width of 10.3 gives 20.6, so 21 pixels.
  QImage image(std::max(1, static_cast<int>(std::ceil(size.width() * glyphPixelScale))),
               std::max(1, static_cast<int>(std::ceil(size.height() * glyphPixelScale))),
               QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, which would show through around the glyph.
  image.fill(Qt::transparent);
  return image;
}

}  // namespace

GlyphPicture GlyphPicture::icon(char32_t codePoint, double size, const QColor& color) {
  // Written as !(size > 0) so that NaN is turned away too.
  if (!hasIcon(codePoint) || !(size > 0)) return {};
  GlyphPicture glyph{blankGlyphImage(QSizeF(size, size)), QSizeF(size, size)};
  QPainter painter(&glyph.image);
  paintIcon(painter, codePoint, QRectF(0, 0, glyph.image.width(), glyph.image.height()), color);
  return glyph;
}

GlyphPicture GlyphPicture::text(const QString& text, double size, int weight, const QColor& color) {
  if (text.isEmpty() || !(size > 0)) return {};
  QFont font = QGuiApplication::font();
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * glyphPixelScale))));
  font.setWeight(static_cast<QFont::Weight>(weight));
  const QFontMetricsF metrics(font);
  const QSizeF pixels(std::max(1.0, metrics.horizontalAdvance(text)), std::max(1.0, metrics.height()));
  GlyphPicture glyph{blankGlyphImage(pixels / glyphPixelScale), pixels / glyphPixelScale};
  QPainter painter(&glyph.image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font);
  painter.setPen(color);
  // drawText takes the baseline, so the ascent puts the top of the line at y 0.
  painter.drawText(QPointF(0, metrics.ascent()), text);
  return glyph;
}

void GlyphPicture::paintFitted(QPainter& painter, QPointF centre, double side) const {
  if (isEmpty() || !(side > 0)) return;
  // A 20 by 10 glyph fitted to side 30 scales by 1.5 and is drawn 30 by 15.
  const double scale = side / std::max(size.width(), size.height());
  const QSizeF drawn = size * scale;
  painter.drawImage(
      QRectF(centre.x() - drawn.width() / 2, centre.y() - drawn.height() / 2, drawn.width(), drawn.height()), image);
}

void GlyphPicture::paintAtHeight(QPainter& painter, QPointF centre, double height) const {
  if (isEmpty() || !(height > 0)) return;
  const QSizeF drawn = size * (height / size.height());
  painter.drawImage(
      QRectF(centre.x() - drawn.width() / 2, centre.y() - drawn.height() / 2, drawn.width(), drawn.height()), image);
}

}  // namespace app
