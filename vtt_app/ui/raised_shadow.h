#pragma once
// The soft shadow under the kit's raised surfaces (menus, popovers, toasts): offset down and spread over its
// blur as rings of falling alpha around the box.
#include <QColor>
#include <QMargins>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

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

// The same shadow drawn from a picture its owner keeps. Along a side of the box every ring is straight, so
// the shadow is the same in every row (or column) there: the picture is of a box only large enough to hold
// the corners and one such row and column, and a larger box is drawn from it with that row and column
// stretched. So the picture, and the cost of making it, stays small however large the box, and a box that
// only grows or shrinks keeps it; it is made again when the shadow, the radius, the box's place within a
// pixel or the device's pixel ratio changes (at a ratio that is not whole, a picture of the whole box).
class KeptRaisedShadow {
 public:
  void paint(QPainter& painter, const RaisedShadow& shadow, const QRectF& box, double radius);
  // The kept picture (null before the first paint).
  const QPixmap& picture() const { return _picture; }

 private:
  struct Key {
    QRgb color = 0;
    int offset = 0;
    int blur = 0;
    QSizeF size;
    QPointF inside;
    double radius = 0;
    double ratio = 0;
    bool operator==(const Key&) const = default;
  };
  Key _key;
  QPixmap _picture;
};

}  // namespace app
