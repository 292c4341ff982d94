#pragma once
// The wild-shape mark at a token's bottom-left corner: a dark disc with the change-of-form glyph, lifted
// above the health bar or mark when the token shows one.
#include <QSizeF>

class QPainter;

namespace app {

class FormBadge {
 public:
  // In the token's local box of `size`.
  static void paint(QPainter& painter, QSizeF size, bool lifted);
};

}  // namespace app
