#pragma once
// The soft shadow under the kit's raised surfaces (menus, popovers, toasts): offset down and spread over its
// blur as rings of falling alpha around the box.
#include <QColor>
#include <QMargins>
#include <QRectF>

class QPainter;

namespace app {

struct RaisedShadow {
  QColor color;
  int offset = 4;  // down
  int blur = 12;

  // What the shadow needs around a box: the blur on every side, less above and more below by the offset.
  QMargins margins() const;
  void paint(QPainter& painter, const QRectF& box, double radius) const;
};

}  // namespace app
