#pragma once
// A text style: family, size, weight, letter spacing, line height (a multiple of the size) and colour.
// Sizes and spacings are logical pixels, like every other length of the kit; `font()` gives the QFont
// that paints it.
#include <QColor>
#include <QFont>
#include <QString>

namespace app {

struct TextStyle {
  QString family;
  int size = 14;
  int weight = 400;
  double letterSpacing = 0;
  double height = 1.0;
  QColor color;

  QFont font() const {
    QFont f(family);
    f.setPixelSize(size);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
  }
  double lineHeight() const { return height * size; }

  TextStyle withColor(const QColor& value) const {
    TextStyle copy = *this;
    copy.color = value;
    return copy;
  }
  TextStyle withWeight(int value) const {
    TextStyle copy = *this;
    copy.weight = value;
    return copy;
  }
  TextStyle withSize(int value) const {
    TextStyle copy = *this;
    copy.size = value;
    return copy;
  }

  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

}  // namespace app
