#pragma once
// A font at a multiple of its size. The kit's fonts are sized in pixels, whose point size reads as -1, so
// scaling the point size of one gives a size below zero.
//
//   select->setFont(scaledFont(select->font(), 0.85));
#include <QFont>
#include <algorithm>
#include <cmath>

namespace app {

// Never larger than asked, so a size chosen to fit still fits.
inline QFont scaledFont(QFont font, double factor) {
  if (font.pixelSize() > 0) {
    font.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * factor + 1e-9))));
  } else if (font.pointSizeF() > 0) {
    font.setPointSizeF(std::max(1.0, font.pointSizeF() * factor));
  }
  return font;
}

}  // namespace app
