#pragma once
// Text drawn as glyphs with a dark outline around them, as notes and spell-area labels are on the table.
// It is laid out once at a fixed size and scaled as it is painted, so neither a huge note nor a tiny one
// ever builds a font or a glyph cache of its size: the size comes from other users. The text is plain
// text; lines break only at its own newlines.
//
//   OutlinedText label = OutlinedText::layOut("15 ft cone", QFont::DemiBold);
//   label.paint(painter, topLeft, fontSize, outline, fill, 0.55);   // at 0.55 as one layer
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace app {

class OutlinedText {
 public:
  // The size the glyphs are laid out at, in pixels; painting scales them from it.
  static constexpr double layoutSize = 64;
  // Screen pixels of font size past which nothing is painted: glyphs taller than several screens say
  // nothing and would only burden the rasteriser.
  static constexpr double largestOnScreen = 4096;
  // And below which nothing is painted either: glyphs this small cannot be read, and filling their
  // outlines is most of a frame's work when a whole map of notes and labels is in view.
  static constexpr double smallestOnScreen = 4;

  // Lines `lineHeight` font sizes apart; the outline `outlineWidth` font sizes wide, round-joined.
  static OutlinedText layOut(const QString& text, QFont::Weight weight, double lineHeight = 1.2,
                             double outlineWidth = 0.2);

  // The laid-out size for a font size of `fontSize` world units.
  QSizeF sizeAt(double fontSize) const { return _size * (fontSize / layoutSize); }
  // Everything `paint` may cover with the text's top-left at `topLeft`, outline included.
  QRectF boundsAt(QPointF topLeft, double fontSize) const;
  bool isEmpty() const { return _glyphs.isEmpty(); }

  // The text's top-left at `topLeft`; below opacity 1 both outline and glyphs are composited as one layer,
  // so the outline does not show through the glyphs.
  void paint(QPainter& painter, QPointF topLeft, double fontSize, QColor outline, QColor fill,
             double opacity = 1) const;

 private:
  QPainterPath _glyphs;
  QPainterPath _outline;
  QSizeF _size;
};

}  // namespace app
