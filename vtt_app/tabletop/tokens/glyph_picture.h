#pragma once
// A glyph rendered once into a picture, then only scaled when painted: the table draws hundreds of marks,
// badges and letters every frame, and drawing each from its SVG or laying its text out again would cost
// far more than scaling a small picture. The picture holds twice the laid-out size in pixels, so a glyph
// stays sharp when zoomed in a little; `size` is the laid-out size that layout rules measure.
//
//   static const GlyphPicture skull = GlyphPicture::icon(icons::skull, 48, Qt::white);
//   skull.paintFitted(painter, centre, 0.7 * d);   // its larger side becomes 0.7 d
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace app {

struct GlyphPicture {
  QImage image;
  QSizeF size;  // the laid-out size in logical units

  // An icon glyph of the app's icon font laid out at `size` (a square em box); an unknown code point gives
  // an empty picture that paints nothing.
  static GlyphPicture icon(char32_t codePoint, double size, const QColor& color);
  // Text in the app's font at `size` px and `weight`: its advance wide and its line high.
  static GlyphPicture text(const QString& text, double size, int weight, const QColor& color);

  bool isEmpty() const { return image.isNull() || size.isEmpty(); }
  // Centred on `centre`, scaled so that its larger side is `side`.
  void paintFitted(QPainter& painter, QPointF centre, double side) const;
  // Centred on `centre`, scaled so that its height is `height`.
  void paintAtHeight(QPainter& painter, QPointF centre, double height) const;
};

}  // namespace app
