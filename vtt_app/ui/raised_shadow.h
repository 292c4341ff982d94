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

// The same shadow drawn from a picture its owner keeps, made again only when the shadow, the box's size (or
// its place within a pixel) or the device's pixel ratio changes: a large shadow's many rings cost a frame
// when every repaint of what lies on it draws them again.
class KeptRaisedShadow {
 public:
  void paint(QPainter& painter, const RaisedShadow& shadow, const QRectF& box, double radius);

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
