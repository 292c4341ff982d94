#include "vtt_app/ui/brindle_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>
#include <QtMath>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>

namespace app {

namespace {

// Drawing on the 24-unit em square: strokes of 1.9 units with round ends and joins.
class Canvas {
 public:
  Canvas(QPainter& painter, QColor color) : _p(painter), _color(color) { setWidth(1.9); }

  void setWidth(double width) {
    QPen pen(_color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    _p.setPen(pen);
    _p.setBrush(Qt::NoBrush);
  }
  void dashed() {
    QPen pen = _p.pen();
    pen.setDashPattern({1.6, 1.2});
    pen.setCapStyle(Qt::FlatCap);
    _p.setPen(pen);
  }

  void line(double x1, double y1, double x2, double y2) { _p.drawLine(QPointF(x1, y1), QPointF(x2, y2)); }
  void poly(std::initializer_list<QPointF> points, bool closed = false) {
    QPolygonF polygon(points);
    if (closed) {
      _p.drawPolygon(polygon);
    } else {
      _p.drawPolyline(polygon);
    }
  }
  void fillPoly(std::initializer_list<QPointF> points) {
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    path.closeSubpath();
    fill(path);
  }
  void circle(double cx, double cy, double r) { _p.drawEllipse(QPointF(cx, cy), r, r); }
  void fillCircle(double cx, double cy, double r) {
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    fill(path);
  }
  void rect(double x, double y, double w, double h, double r = 0) { _p.drawRoundedRect(QRectF(x, y, w, h), r, r); }
  // Qt's angles: degrees counter-clockwise from three o'clock.
  void arc(double cx, double cy, double r, double start, double span) {
    _p.drawArc(QRectF(cx - r, cy - r, 2 * r, 2 * r), qRound(start * 16), qRound(span * 16));
  }
  // An arc with an arrowhead at its end.
  void arcArrow(double cx, double cy, double r, double start, double span) {
    arc(cx, cy, r, start, span);
    const double end = qDegreesToRadians(start + span);
    const QPointF tip(cx + r * std::cos(end), cy - r * std::sin(end));
    const double heading = end + (span > 0 ? M_PI / 2 : -M_PI / 2);  // the arc's direction at its end
    const QPointF forward(std::cos(heading), -std::sin(heading));
    const QPointF side(-forward.y(), forward.x());
    poly({tip - 3.2 * forward + 2.6 * side, tip, tip - 3.2 * forward - 2.6 * side});
  }
  void stroke(const QPainterPath& path) { _p.drawPath(path); }
  void fill(const QPainterPath& path) { _p.fillPath(path, _color); }

  QPainter& painter() { return _p; }

 private:
  QPainter& _p;
  QColor _color;
};

QPainterPath heart() {
  QPainterPath p;
  p.moveTo(12, 20);
  p.cubicTo(4, 14.5, 3, 11, 3, 8.5);
  p.cubicTo(3, 5.8, 5.2, 4, 7.6, 4);
  p.cubicTo(9.5, 4, 11, 5, 12, 6.8);
  p.cubicTo(13, 5, 14.5, 4, 16.4, 4);
  p.cubicTo(18.8, 4, 21, 5.8, 21, 8.5);
  p.cubicTo(21, 11, 20, 14.5, 12, 20);
  p.closeSubpath();
  return p;
}

QPainterPath eyeOutline() {
  QPainterPath p;
  p.moveTo(2.5, 12);
  p.cubicTo(5, 7, 8.5, 5, 12, 5);
  p.cubicTo(15.5, 5, 19, 7, 21.5, 12);
  p.cubicTo(19, 17, 15.5, 19, 12, 19);
  p.cubicTo(8.5, 19, 5, 17, 2.5, 12);
  p.closeSubpath();
  return p;
}

QPainterPath flamePath() {
  QPainterPath p;
  p.moveTo(12, 3);
  p.cubicTo(15, 7, 18, 9.5, 18, 14);
  p.cubicTo(18, 18, 15.3, 21, 12, 21);
  p.cubicTo(8.7, 21, 6, 18, 6, 14.5);
  p.cubicTo(6, 11.5, 8, 9.5, 9, 8);
  p.cubicTo(9.2, 10, 10, 11.3, 11.2, 11.8);
  p.cubicTo(11.5, 8.5, 11, 5.5, 12, 3);
  p.closeSubpath();
  return p;
}

QPainterPath dropPath() {
  QPainterPath p;
  p.moveTo(12, 3);
  p.cubicTo(12, 3, 18, 10, 18, 14.5);
  p.cubicTo(18, 18, 15.3, 20.5, 12, 20.5);
  p.cubicTo(8.7, 20.5, 6, 18, 6, 14.5);
  p.cubicTo(6, 10, 12, 3, 12, 3);
  p.closeSubpath();
  return p;
}

QPainterPath personShoulders(double left, double right, double top, double bottom) {
  const double mid = (left + right) / 2;
  QPainterPath p;
  p.moveTo(left, bottom);
  p.cubicTo(left, top + 2, mid - (right - left) * 0.25, top, mid, top);
  p.cubicTo(mid + (right - left) * 0.25, top, right, top + 2, right, bottom);
  return p;
}

QPainterPath star(double cx, double cy, double outer, double inner, int points) {
  QPainterPath p;
  for (int i = 0; i < 2 * points; ++i) {
    const double angle = -M_PI / 2 + i * M_PI / points;
    const double r = i % 2 == 0 ? outer : inner;
    const QPointF point(cx + r * std::cos(angle), cy + r * std::sin(angle));
    if (i == 0) {
      p.moveTo(point);
    } else {
      p.lineTo(point);
    }
  }
  p.closeSubpath();
  return p;
}

void chainLinks(Canvas& c, double gap, bool crack) {
  QPainter& p = c.painter();
  p.save();
  p.translate(12, 12);
  p.rotate(-45);
  const double w = gap > 0 ? 8 : 11;
  c.rect(-w - gap / 2 + (gap > 0 ? 0 : 1.5), -3.3, w, 6.6, 3.3);
  c.rect(gap / 2 - (gap > 0 ? 0 : 1.5), -3.3, w, 6.6, 3.3);
  if (crack) {
    c.line(0, -5.5, 0, -7.5);
    c.line(0, 5.5, 0, 7.5);
  }
  p.restore();
}

// A regular polygon of `sides` corners on a circle of radius `r`, the first corner straight up.
QPainterPath regularPolygon(double cx, double cy, double r, int sides) {
  QPainterPath p;
  for (int i = 0; i < sides; ++i) {
    const double angle = -M_PI / 2 + i * 2 * M_PI / sides;
    const QPointF point(cx + r * std::cos(angle), cy + r * std::sin(angle));
    if (i == 0) {
      p.moveTo(point);
    } else {
      p.lineTo(point);
    }
  }
  p.closeSubpath();
  return p;
}

QPainterPath flaskPath() {
  QPainterPath flask;
  flask.moveTo(10.5, 3.5);
  flask.lineTo(10.5, 9.5);
  flask.lineTo(5.2, 18);
  flask.quadTo(4.5, 20.5, 7, 20.5);
  flask.lineTo(17, 20.5);
  flask.quadTo(19.5, 20.5, 18.8, 18);
  flask.lineTo(13.5, 9.5);
  flask.lineTo(13.5, 3.5);
  return flask;
}

QPainterPath bookPages() {
  QPainterPath pages;
  pages.moveTo(12, 6.5);
  pages.cubicTo(9.5, 5, 6.5, 4.5, 3, 5);
  pages.lineTo(3, 18.5);
  pages.cubicTo(6.5, 18, 9.5, 18.5, 12, 20);
  pages.cubicTo(14.5, 18.5, 17.5, 18, 21, 18.5);
  pages.lineTo(21, 5);
  pages.cubicTo(17.5, 4.5, 14.5, 5, 12, 6.5);
  return pages;
}

// Draws `draw` scaled by `factor` about the em square's top-left corner, moved by (dx, dy).
void scaled(Canvas& c, double dx, double dy, double factor, const std::function<void()>& draw) {
  QPainter& p = c.painter();
  p.save();
  p.translate(dx, dy);
  p.scale(factor, factor);
  draw();
  p.restore();
}

// Draws `draw` in a frame turned by `degrees` about the em square's centre.
void turned(Canvas& c, double degrees, const std::function<void()>& draw) {
  QPainter& p = c.painter();
  p.save();
  p.translate(12, 12);
  p.rotate(degrees);
  draw();
  p.restore();
}

using Draw = std::function<void(Canvas&)>;

const std::map<char32_t, Draw>& glyphs() {
  static const std::map<char32_t, Draw> table = {
      {icons::add,
       [](Canvas& c) {
         c.line(12, 5, 12, 19);
         c.line(5, 12, 19, 12);
       }},
      {icons::remove, [](Canvas& c) { c.line(5, 12, 19, 12); }},
      {icons::close,
       [](Canvas& c) {
         c.line(6.5, 6.5, 17.5, 17.5);
         c.line(17.5, 6.5, 6.5, 17.5);
       }},
      {icons::check,
       [](Canvas& c) {
         c.poly({{5, 12.5}, {10, 17.5}, {19, 7}});
       }},
      {icons::trash,
       [](Canvas& c) {
         c.line(4, 7, 20, 7);
         c.poly({{9, 7}, {9, 4.5}, {15, 4.5}, {15, 7}});
         c.poly({{6.2, 7}, {7.2, 20}, {16.8, 20}, {17.8, 7}});
         c.line(10, 11, 10, 16);
         c.line(14, 11, 14, 16);
       }},
      {icons::draw,
       [](Canvas& c) {
         c.poly({{4, 20}, {5, 15.5}, {15.5, 5}, {19, 8.5}, {8.5, 19}}, true);
         c.line(13.2, 7.3, 16.7, 10.8);
       }},
      {icons::duplicate,
       [](Canvas& c) {
         c.rect(9, 9, 11, 11, 2);
         c.poly({{15, 9}, {15, 5.5}, {13.5, 4}, {5.5, 4}, {4, 5.5}, {4, 13.5}, {5.5, 15}, {9, 15}});
       }},
      {icons::senses,
       [](Canvas& c) {
         c.fillCircle(6, 18, 1.8);
         c.arc(6, 18, 6.5, 0, 90);
         c.arc(6, 18, 11.5, 0, 90);
       }},
      {icons::search,
       [](Canvas& c) {
         c.circle(10.5, 10.5, 6);
         c.line(15, 15, 20, 20);
       }},
      {icons::externalLink,
       [](Canvas& c) {
         c.poly({{10, 5}, {5, 5}, {5, 19}, {19, 19}, {19, 14}});
         c.line(11.5, 12.5, 19.5, 4.5);
         c.poly({{13.5, 4.5}, {19.5, 4.5}, {19.5, 10.5}});
       }},
      {icons::errorMark,
       [](Canvas& c) {
         c.circle(12, 12, 9);
         c.line(12, 7.5, 12, 13);
         c.fillCircle(12, 16.5, 1.3);
       }},
      {icons::updateMark,
       [](Canvas& c) {
         c.line(12, 4, 12, 15);
         c.poly({{7, 10.5}, {12, 15.5}, {17, 10.5}});
         c.poly({{5, 16}, {5, 20}, {19, 20}, {19, 16}});
       }},
      {icons::more,
       [](Canvas& c) {
         c.fillCircle(5.5, 12, 1.9);
         c.fillCircle(12, 12, 1.9);
         c.fillCircle(18.5, 12, 1.9);
       }},
      {icons::dragHandle,
       [](Canvas& c) {
         for (double y : {6.0, 12.0, 18.0}) {
           c.fillCircle(9, y, 1.7);
           c.fillCircle(15, y, 1.7);
         }
       }},
      {icons::backArrow,
       [](Canvas& c) {
         c.line(19, 12, 5, 12);
         c.poly({{11, 6}, {5, 12}, {11, 18}});
       }},
      {icons::chevronRight,
       [](Canvas& c) {
         c.poly({{9, 5.5}, {15.5, 12}, {9, 18.5}});
       }},
      {icons::chevronDown,
       [](Canvas& c) {
         c.poly({{5.5, 9}, {12, 15.5}, {18.5, 9}});
       }},
      {icons::chevronUp,
       [](Canvas& c) {
         c.poly({{5.5, 15}, {12, 8.5}, {18.5, 15}});
       }},
      {icons::selectChevron,
       [](Canvas& c) {
         c.fillPoly({{7, 9.5}, {17, 9.5}, {12, 15.5}});
       }},
      {icons::back,
       [](Canvas& c) {
         c.poly({{15, 5.5}, {8.5, 12}, {15, 18.5}});
       }},
      {icons::chosen,
       [](Canvas& c) {
         c.circle(12, 12, 8.5);
         c.fillCircle(12, 12, 4.2);
       }},
      {icons::notChosen, [](Canvas& c) { c.circle(12, 12, 8.5); }},
      {icons::erase,
       [](Canvas& c) {
         c.poly({{9, 20}, {4.5, 15.5}, {14.5, 5.5}, {20.5, 11.5}, {12, 20}}, true);
         c.line(9.5, 10.5, 15.5, 16.5);
         c.line(12, 20, 20, 20);
       }},
      {icons::fog,
       [](Canvas& c) {
         QPainterPath cloud;
         cloud.addEllipse(QPointF(8, 13), 4, 4);
         QPainterPath top;
         top.addEllipse(QPointF(12.5, 10), 5, 5);
         QPainterPath right;
         right.addEllipse(QPointF(17, 13), 4, 4);
         QPainterPath base;
         base.addRect(QRectF(8, 13, 9, 4));
         c.stroke(cloud.united(top).united(right).united(base));
         c.line(4, 20.5, 14, 20.5);
         c.line(17, 20.5, 20, 20.5);
       }},
      {icons::wall,
       [](Canvas& c) {
         c.rect(3.5, 5, 17, 14, 1);
         c.line(3.5, 9.7, 20.5, 9.7);
         c.line(3.5, 14.3, 20.5, 14.3);
         c.line(12, 5, 12, 9.7);
         c.line(7.5, 9.7, 7.5, 14.3);
         c.line(16.5, 9.7, 16.5, 14.3);
         c.line(12, 14.3, 12, 19);
       }},
      {icons::flame, [](Canvas& c) { c.stroke(flamePath()); }},
      {icons::light,
       [](Canvas& c) {
         c.circle(12, 12, 4);
         for (int i = 0; i < 8; ++i) {
           const double a = i * M_PI / 4;
           c.line(12 + 7 * std::cos(a), 12 + 7 * std::sin(a), 12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a));
         }
       }},
      {icons::grid,
       [](Canvas& c) {
         c.rect(4, 4, 16, 16, 1.5);
         for (double v : {9.33, 14.67}) {
           c.line(v, 4, v, 20);
           c.line(4, v, 20, v);
         }
       }},
      {icons::eye,
       [](Canvas& c) {
         c.stroke(eyeOutline());
         c.circle(12, 12, 3.2);
       }},
      {icons::eyeOff,
       [](Canvas& c) {
         c.stroke(eyeOutline());
         c.circle(12, 12, 3.2);
         c.line(4, 4, 20, 20);
       }},
      {icons::vision,
       [](Canvas& c) {
         c.circle(7, 15.5, 4);
         c.circle(17, 15.5, 4);
         c.poly({{3.4, 14}, {6, 6.5}, {9.5, 6.5}, {11, 12.5}});
         c.poly({{20.6, 14}, {18, 6.5}, {14.5, 6.5}, {13, 12.5}});
         c.line(11, 13.5, 13, 13.5);
       }},
      {icons::characterSheet,
       [](Canvas& c) {
         c.poly({{6, 3.5}, {14.5, 3.5}, {18.5, 7.5}, {18.5, 20.5}, {6, 20.5}}, true);
         c.poly({{14.5, 3.5}, {14.5, 7.5}, {18.5, 7.5}});
         c.line(9, 11, 15.5, 11);
         c.line(9, 14.5, 15.5, 14.5);
         c.line(9, 18, 13, 18);
       }},
      {icons::linked, [](Canvas& c) { chainLinks(c, 0, false); }},
      {icons::unlinked, [](Canvas& c) { chainLinks(c, 3, true); }},
      {icons::hitPointsHidden,
       [](Canvas& c) {
         c.stroke(heart());
         c.line(4, 4, 20, 20);
       }},
      {icons::hitPointsExact, [](Canvas& c) { c.fill(heart()); }},
      {icons::hitPointsDescribed,
       [](Canvas& c) {
         c.stroke(heart());
         QPainterPath left;
         left.addRect(QRectF(0, 0, 12, 24));
         c.fill(heart().intersected(left));
       }},
      {icons::conditions,
       [](Canvas& c) {
         c.circle(8.5, 15, 4.5);
         c.circle(16, 8.5, 3.5);
         c.circle(17.5, 17, 2);
       }},
      {icons::loading,
       [](Canvas& c) {
         for (int i = 0; i < 8; ++i) {
           const double a = -M_PI / 2 + i * M_PI / 4;
           c.fillCircle(12 + 7.5 * std::cos(a), 12 + 7.5 * std::sin(a), 2.0 - i * 0.14);
         }
       }},
      {icons::failed,
       [](Canvas& c) {
         c.rect(3.5, 5, 17, 14, 2);
         c.poly({{3.5, 16}, {9, 11}, {12.5, 14.5}});
         c.circle(15.5, 9.5, 1.5);
         c.line(4, 3.5, 20, 20.5);
       }},
      {icons::share,
       [](Canvas& c) {
         c.circle(17, 6, 2.6);
         c.circle(7, 12, 2.6);
         c.circle(17, 18, 2.6);
         c.line(9.3, 10.8, 14.7, 7.2);
         c.line(9.3, 13.2, 14.7, 16.8);
       }},
      {icons::homebrew,
       [](Canvas& c) {
         c.stroke(flaskPath());
         c.line(9, 3.5, 15, 3.5);
         c.line(7.8, 15, 16.2, 15);
       }},
      {icons::owners,
       [](Canvas& c) {
         c.circle(9, 8, 3.5);
         c.stroke(personShoulders(2.5, 15.5, 13.5, 20.5));
         c.arc(16.5, 8, 3, -70, 220);
         QPainterPath back;
         back.moveTo(17.5, 13.5);
         back.cubicTo(20, 14, 21.5, 16.5, 21.5, 20.5);
         c.stroke(back);
       }},
      {icons::players,
       [](Canvas& c) {
         c.circle(12, 7.5, 3);
         c.circle(5.5, 10, 2.3);
         c.circle(18.5, 10, 2.3);
         c.stroke(personShoulders(6.5, 17.5, 13.5, 20.5));
         QPainterPath sides;
         sides.moveTo(2, 18.5);
         sides.cubicTo(2, 16, 3.5, 14.5, 5.5, 14.5);
         sides.moveTo(22, 18.5);
         sides.cubicTo(22, 16, 20.5, 14.5, 18.5, 14.5);
         c.stroke(sides);
       }},
      {icons::join,
       [](Canvas& c) {
         c.poly({{14, 4}, {19, 4}, {19, 20}, {14, 20}});
         c.line(4, 12, 14, 12);
         c.poly({{10, 8}, {14, 12}, {10, 16}});
       }},
      {icons::statusDot, [](Canvas& c) { c.fillCircle(12, 12, 6); }},
      {icons::disconnected,
       [](Canvas& c) {
         c.line(9, 3, 9, 7);
         c.line(15, 3, 15, 7);
         c.poly({{6, 7}, {18, 7}, {18, 11}, {15, 15}, {9, 15}, {6, 11}}, true);
         c.line(12, 15, 12, 21);
         c.line(3, 3, 21, 21);
       }},
      {icons::reconnecting,
       [](Canvas& c) {
         c.arcArrow(12, 12, 7.5, 20, 150);
         c.arcArrow(12, 12, 7.5, 200, 150);
       }},
      {icons::blinded,
       [](Canvas& c) {
         QPainterPath lid;
         lid.moveTo(3, 10);
         lid.cubicTo(7, 15, 17, 15, 21, 10);
         c.stroke(lid);
         c.line(6, 13.3, 4.5, 16);
         c.line(10, 14.6, 9.5, 17.5);
         c.line(14, 14.6, 14.5, 17.5);
         c.line(18, 13.3, 19.5, 16);
       }},
      {icons::charmed,
       [](Canvas& c) {
         QPainter& p = c.painter();
         p.save();
         p.translate(1, 3);
         p.scale(0.8, 0.8);
         c.stroke(heart());
         p.restore();
         c.line(19, 2.5, 19, 7.5);
         c.line(16.5, 5, 21.5, 5);
       }},
      {icons::deafened,
       [](Canvas& c) {
         QPainterPath ear;
         ear.moveTo(8, 9);
         ear.cubicTo(8, 5.5, 10.5, 3.5, 13, 3.5);
         ear.cubicTo(16, 3.5, 18, 5.8, 18, 8.5);
         ear.cubicTo(18, 11.5, 15, 12.5, 15, 15.5);
         ear.cubicTo(15, 18.5, 13, 20.5, 10.5, 20.5);
         ear.cubicTo(9, 20.5, 8, 19.5, 7.5, 18.5);
         ear.moveTo(11, 9);
         ear.cubicTo(11, 7.3, 12, 6.5, 13, 6.5);
         ear.cubicTo(14.3, 6.5, 15, 7.5, 15, 8.5);
         c.stroke(ear);
         c.line(4, 4, 20, 20);
       }},
      {icons::exhaustion,
       [](Canvas& c) {
         c.line(6, 3.5, 18, 3.5);
         c.line(6, 20.5, 18, 20.5);
         c.poly({{7.5, 3.5}, {7.5, 7}, {12, 12}, {7.5, 17}, {7.5, 20.5}});
         c.poly({{16.5, 3.5}, {16.5, 7}, {12, 12}, {16.5, 17}, {16.5, 20.5}});
         c.fillPoly({{9.5, 19}, {14.5, 19}, {12, 16.3}});
       }},
      {icons::frightened,
       [](Canvas& c) {
         QPainterPath ghost;
         ghost.moveTo(5, 21);
         ghost.lineTo(5, 11);
         ghost.cubicTo(5, 6.5, 8, 3.5, 12, 3.5);
         ghost.cubicTo(16, 3.5, 19, 6.5, 19, 11);
         ghost.lineTo(19, 21);
         ghost.lineTo(16.7, 19);
         ghost.lineTo(14.3, 21);
         ghost.lineTo(12, 19);
         ghost.lineTo(9.7, 21);
         ghost.lineTo(7.3, 19);
         ghost.closeSubpath();
         c.stroke(ghost);
         c.fillCircle(9.5, 10, 1.3);
         c.fillCircle(14.5, 10, 1.3);
         c.circle(12, 14.5, 1.4);
       }},
      {icons::grappled,
       [](Canvas& c) {
         c.line(8, 7, 8, 12.5);
         c.line(11, 4.5, 11, 12);
         c.line(14, 5, 14, 12);
         c.line(17, 7, 17, 13);
         QPainterPath palm;
         palm.moveTo(17, 12.5);
         palm.lineTo(17, 15);
         palm.cubicTo(17, 18.5, 14.5, 21, 11.5, 21);
         palm.cubicTo(9, 21, 7.5, 19.8, 6.3, 18);
         palm.lineTo(3.8, 13.8);
         palm.cubicTo(3.2, 12.8, 4.6, 11.8, 5.5, 12.6);
         palm.lineTo(8, 15);
         c.stroke(palm);
       }},
      {icons::incapacitated,
       [](Canvas& c) {
         QPainterPath spiral;
         for (int i = 0; i <= 120; ++i) {
           const double theta = i * (4.2 * M_PI / 120);
           const double r = 0.6 + 0.58 * theta;
           const QPointF point(12 + r * std::cos(theta), 12 + r * std::sin(theta));
           if (i == 0) {
             spiral.moveTo(point);
           } else {
             spiral.lineTo(point);
           }
         }
         c.stroke(spiral);
       }},
      {icons::invisible,
       [](Canvas& c) {
         c.dashed();
         c.circle(12, 8, 3.6);
         c.stroke(personShoulders(5, 19, 13.5, 20.5));
       }},
      {icons::paralyzed,
       [](Canvas& c) {
         c.poly({{13.5, 3}, {6, 13.5}, {11.5, 13.5}, {10.5, 21}, {18, 10.5}, {12.5, 10.5}}, true);
       }},
      {icons::petrified,
       [](Canvas& c) {
         c.poly({{4, 18.5}, {6, 10.5}, {10.5, 6}, {16.5, 7}, {20, 12}, {19.5, 18.5}}, true);
         c.poly({{10.5, 6}, {12, 11.5}, {9, 14.5}});
         c.line(12, 11.5, 16, 13);
       }},
      {icons::poisoned,
       [](Canvas& c) {
         c.stroke(dropPath());
         c.circle(10.3, 15.2, 1.6);
         c.fillCircle(14, 12, 0.9);
       }},
      {icons::prone,
       [](Canvas& c) {
         c.line(3, 19.5, 21, 19.5);
         c.circle(5.5, 13.5, 2.5);
         c.line(9.5, 15.5, 19.5, 15.5);
         c.line(12.5, 15.5, 15, 12);
       }},
      {icons::restrained,
       [](Canvas& c) {
         c.rect(2.5, 8.5, 11, 7, 3.5);
         c.rect(10.5, 8.5, 11, 7, 3.5);
       }},
      {icons::stunned,
       [](Canvas& c) {
         QPainter& p = c.painter();
         p.drawEllipse(QPointF(12, 15.5), 8.5, 3.2);
         c.fill(star(12, 6, 3.2, 1.1, 4));
         c.fill(star(5.5, 9.5, 2.4, 0.8, 4));
         c.fill(star(18.5, 9.5, 2.4, 0.8, 4));
       }},
      {icons::unconscious,
       [](Canvas& c) {
         c.poly({{4.5, 5}, {12, 5}, {4.5, 13}, {12, 13}});
         c.poly({{14, 12}, {19.5, 12}, {14, 18.5}, {19.5, 18.5}});
       }},
      {icons::skull,
       [](Canvas& c) {
         QPainterPath head;
         head.moveTo(6, 16.5);
         head.lineTo(6, 10.5);
         head.cubicTo(6, 6.5, 8.7, 3.5, 12, 3.5);
         head.cubicTo(15.3, 3.5, 18, 6.5, 18, 10.5);
         head.lineTo(18, 16.5);
         head.lineTo(15.5, 16.5);
         head.lineTo(15.5, 20.5);
         head.lineTo(8.5, 20.5);
         head.lineTo(8.5, 16.5);
         head.closeSubpath();
         c.stroke(head);
         c.fillCircle(9.5, 11, 1.9);
         c.fillCircle(14.5, 11, 1.9);
         c.fillPoly({{12, 13.2}, {11, 15.2}, {13, 15.2}});
         c.line(11, 17.8, 11, 20.5);
         c.line(13, 17.8, 13, 20.5);
       }},
      {icons::star, [](Canvas& c) { c.stroke(star(12, 12.8, 9, 4, 5)); }},
      {icons::book,
       [](Canvas& c) {
         c.stroke(bookPages());
         c.line(12, 6.5, 12, 20);
       }},
      {icons::settings,
       [](Canvas& c) {
         QPainterPath gear;
         for (int k = 0; k < 16; ++k) {
           const double centre = k * M_PI / 8;
           const double r = k % 2 == 0 ? 9.3 : 7.0;
           const double half = 0.2;
           const QPointF a(12 + r * std::cos(centre - half), 12 + r * std::sin(centre - half));
           const QPointF b(12 + r * std::cos(centre + half), 12 + r * std::sin(centre + half));
           if (k == 0) {
             gear.moveTo(a);
           } else {
             gear.lineTo(a);
           }
           gear.lineTo(b);
         }
         gear.closeSubpath();
         c.stroke(gear);
         c.circle(12, 12, 3);
       }},
      {icons::menu,
       [](Canvas& c) {
         c.line(4, 6.5, 20, 6.5);
         c.line(4, 12, 20, 12);
         c.line(4, 17.5, 20, 17.5);
       }},
      {icons::packs,
       [](Canvas& c) {
         c.poly({{12, 3.5}, {20, 7.5}, {12, 11.5}, {4, 7.5}}, true);
         c.poly({{4, 7.5}, {4, 16.5}, {12, 20.5}, {20, 16.5}, {20, 7.5}});
         c.line(12, 11.5, 12, 20.5);
       }},
      {icons::dousedLight,
       [](Canvas& c) {
         c.stroke(flamePath());
         c.line(4, 4, 20, 20);
       }},
      {icons::wildShape,
       [](Canvas& c) {
         c.fillCircle(5.8, 10.8, 2.1);
         c.fillCircle(9.5, 6.3, 2.1);
         c.fillCircle(14.5, 6.3, 2.1);
         c.fillCircle(18.2, 10.8, 2.1);
         QPainterPath pad;
         pad.moveTo(12, 11.5);
         pad.cubicTo(15, 11.5, 18, 15, 17.5, 17.5);
         pad.cubicTo(17, 20, 14, 19.5, 12, 19.5);
         pad.cubicTo(10, 19.5, 7, 20, 6.5, 17.5);
         pad.cubicTo(6, 15, 9, 11.5, 12, 11.5);
         pad.closeSubpath();
         c.fill(pad);
       }},
      {icons::nicked,
       [](Canvas& c) {
         c.line(6.5, 16.5, 13.5, 6.5);
         c.line(10.5, 18.5, 17.5, 8.5);
       }},
      {icons::bloodied, [](Canvas& c) { c.fill(dropPath()); }},
      {icons::imageUpload,
       [](Canvas& c) {
         c.line(12, 16, 12, 4);
         c.poly({{7, 9}, {12, 4}, {17, 9}});
         c.poly({{4, 15}, {4, 20}, {20, 20}, {20, 15}});
       }},
      {icons::chapter,
       [](Canvas& c) {
         c.poly({{6, 3.5}, {18, 3.5}, {18, 20.5}, {12, 16}, {6, 20.5}}, true);
       }},
      {icons::selectTool,
       [](Canvas& c) {
         c.poly({{6, 3.5}, {6, 18.5}, {10, 14.8}, {12.8, 20.5}, {15.2, 19.4}, {12.5, 13.8}, {17.5, 13.5}}, true);
       }},
      {icons::panTool,
       [](Canvas& c) {
         c.line(12, 3, 12, 21);
         c.line(3, 12, 21, 12);
         c.poly({{9.5, 5.5}, {12, 3}, {14.5, 5.5}});
         c.poly({{9.5, 18.5}, {12, 21}, {14.5, 18.5}});
         c.poly({{5.5, 9.5}, {3, 12}, {5.5, 14.5}});
         c.poly({{18.5, 9.5}, {21, 12}, {18.5, 14.5}});
       }},
      {icons::measureTool,
       [](Canvas& c) {
         turned(c, -45, [&] {
           c.rect(-10, -3.5, 20, 7, 1);
           for (int i = -2; i <= 2; ++i) c.line(i * 3.5, -3.5, i * 3.5, i % 2 == 0 ? 0.5 : -1);
         });
       }},
      {icons::lightsTool,
       [](Canvas& c) {
         c.arc(12, 9.5, 6, -30, 240);
         c.line(6.8, 12.5, 9.5, 16.5);
         c.line(17.2, 12.5, 14.5, 16.5);
         c.line(9.5, 16.5, 14.5, 16.5);
         c.line(10, 19.5, 14, 19.5);
       }},
      {icons::spawnTool,
       [](Canvas& c) {
         c.line(8, 19.5, 8, 4);
         c.poly({{8, 4.5}, {18, 7.5}, {8, 11}}, true);
         c.painter().drawEllipse(QPointF(8, 19.5), 5, 1.6);
       }},
      {icons::addToken,
       [](Canvas& c) {
         c.circle(12, 13.5, 6.5);
         c.poly({{7.5, 9}, {4.5, 3.5}, {10, 7.3}});
         c.poly({{16.5, 9}, {19.5, 3.5}, {14, 7.3}});
         c.fillCircle(9.7, 13, 1.2);
         c.fillCircle(14.3, 13, 1.2);
       }},
      {icons::findOnMap,
       [](Canvas& c) {
         c.circle(12, 12, 7);
         c.line(12, 2.5, 12, 7);
         c.line(12, 17, 12, 21.5);
         c.line(2.5, 12, 7, 12);
         c.line(17, 12, 21.5, 12);
         c.fillCircle(12, 12, 1.6);
       }},
      {icons::freehand,
       [](Canvas& c) {
         QPainterPath squiggle;
         squiggle.moveTo(3.5, 16);
         squiggle.cubicTo(7, 5, 10, 6, 11, 12);
         squiggle.cubicTo(12, 18, 16, 19.5, 20.5, 8);
         c.stroke(squiggle);
       }},
      {icons::straightLine,
       [](Canvas& c) {
         c.line(5, 19, 19, 5);
         c.fillCircle(5, 19, 2);
         c.fillCircle(19, 5, 2);
       }},
      {icons::rectangle, [](Canvas& c) { c.rect(4, 6, 16, 12, 1); }},
      {icons::ellipse, [](Canvas& c) { c.painter().drawEllipse(QPointF(12, 12), 8.5, 6); }},
      {icons::textMark,
       [](Canvas& c) {
         c.line(5, 5, 19, 5);
         c.line(12, 5, 12, 19);
         c.line(9, 19, 15, 19);
       }},
      {icons::features,
       [](Canvas& c) {
         c.circle(12, 9, 5.5);
         c.poly({{8.5, 13.5}, {7, 21}, {12, 18.5}, {17, 21}, {15.5, 13.5}});
       }},
      {icons::epilogue,
       [](Canvas& c) {
         c.line(3, 17, 21, 17);
         c.arc(12, 17, 5, 0, 180);
         c.line(12, 4, 12, 7.5);
         c.line(5, 9.5, 7.3, 11.5);
         c.line(19, 9.5, 16.7, 11.5);
         c.line(7, 20.5, 17, 20.5);
       }},
      {icons::ending,
       [](Canvas& c) {
         c.line(6, 21, 6, 3.5);
         c.rect(6, 4, 12, 9);
         c.fillPoly({{6, 4}, {12, 4}, {12, 8.5}, {6, 8.5}});
         c.fillPoly({{12, 8.5}, {18, 8.5}, {18, 13}, {12, 13}});
       }},
      {icons::rollTable,
       [](Canvas& c) {
         c.rect(4, 4.5, 16, 15, 1.5);
         c.line(4, 9.5, 20, 9.5);
         c.line(4, 14.5, 20, 14.5);
         c.line(9, 4.5, 9, 19.5);
       }},
      {icons::homebrewLinks,
       [](Canvas& c) {
         scaled(c, 0, 3, 0.75, [&] { c.stroke(flaskPath()); });
         c.line(14, 10, 20.5, 3.5);
         c.poly({{16, 3.5}, {20.5, 3.5}, {20.5, 8}});
       }},
      {icons::scene,
       [](Canvas& c) {
         c.poly({{2.5, 19}, {9, 8}, {13.5, 15}, {16, 11.5}, {21.5, 19}}, true);
         c.circle(17, 5.5, 1.8);
       }},
      {icons::person,
       [](Canvas& c) {
         c.circle(12, 8, 3.8);
         c.stroke(personShoulders(5, 19, 14, 20.5));
       }},
      {icons::makeCharacter,
       [](Canvas& c) {
         c.circle(10, 8, 3.5);
         c.stroke(personShoulders(3.5, 16.5, 14, 20.5));
         c.line(19, 3, 19, 9);
         c.line(16, 6, 22, 6);
       }},
      {icons::placeInView,
       [](Canvas& c) {
         c.poly({{4, 9}, {4, 4}, {9, 4}});
         c.poly({{15, 4}, {20, 4}, {20, 9}});
         c.poly({{20, 15}, {20, 20}, {15, 20}});
         c.poly({{9, 20}, {4, 20}, {4, 15}});
         c.fillCircle(12, 12, 2.6);
       }},
      {icons::bulletedList,
       [](Canvas& c) {
         for (double y : {6.5, 12.0, 17.5}) {
           c.fillCircle(5, y, 1.6);
           c.line(9, y, 20, y);
         }
       }},
      {icons::weapon,
       [](Canvas& c) {
         turned(c, 45, [&] {
           c.poly({{0, -10}, {1.8, -7.5}, {1.8, 4}, {-1.8, 4}, {-1.8, -7.5}}, true);
           c.line(-5, 4, 5, 4);
           c.line(0, 4, 0, 8.5);
           c.fillCircle(0, 9.6, 1.4);
         });
       }},
      {icons::bold,
       [](Canvas& c) {
         c.setWidth(2.6);
         QPainterPath b;
         b.moveTo(7, 12);
         b.lineTo(12.5, 12);
         b.cubicTo(15, 12, 16.5, 10.5, 16.5, 8);
         b.cubicTo(16.5, 5.5, 15, 4, 12.5, 4);
         b.lineTo(7, 4);
         b.lineTo(7, 20);
         b.lineTo(13.5, 20);
         b.cubicTo(16.5, 20, 18, 18.5, 18, 16);
         b.cubicTo(18, 13.5, 16.5, 12, 13.5, 12);
         c.stroke(b);
       }},
      {icons::italic,
       [](Canvas& c) {
         c.line(11, 4, 17, 4);
         c.line(7, 20, 13, 20);
         c.line(14, 4, 10, 20);
       }},
      {icons::heading,
       [](Canvas& c) {
         c.line(6, 4, 6, 20);
         c.line(18, 4, 18, 20);
         c.line(6, 12, 18, 12);
       }},
      {icons::numberedList,
       [](Canvas& c) {
         for (double y : {6.5, 12.0, 17.5}) c.line(10, y, 20, y);
         c.setWidth(1.4);
         c.poly({{3.8, 5}, {5, 4}, {5, 9}});
         c.poly({{3.5, 10.5}, {4.3, 9.8}, {5.6, 9.8}, {6.3, 10.6}, {3.5, 14.2}, {6.5, 14.2}});
         c.poly({{3.5, 15.5}, {6.3, 15.5}, {4.8, 17.2}, {6.3, 18}, {6, 19.6}, {3.5, 19.8}});
       }},
      {icons::scroll,
       [](Canvas& c) {
         c.rect(7, 5, 10, 14);
         c.rect(5, 3.5, 14, 3, 1.5);
         c.rect(5, 17.5, 14, 3, 1.5);
         c.line(9.5, 10, 14.5, 10);
         c.line(9.5, 13.5, 14.5, 13.5);
       }},
      {icons::approach,
       [](Canvas& c) {
         c.line(4, 20.5, 10, 3.5);
         c.line(20, 20.5, 14, 3.5);
         c.dashed();
         c.line(12, 20, 12, 5);
       }},
      {icons::areaPin,
       [](Canvas& c) {
         QPainterPath pin;
         pin.moveTo(12, 21.5);
         pin.cubicTo(8, 16.5, 5.5, 13, 5.5, 9.5);
         pin.cubicTo(5.5, 5.9, 8.4, 3, 12, 3);
         pin.cubicTo(15.6, 3, 18.5, 5.9, 18.5, 9.5);
         pin.cubicTo(18.5, 13, 16, 16.5, 12, 21.5);
         pin.closeSubpath();
         c.stroke(pin);
         c.circle(12, 9.5, 2.5);
       }},
      {icons::area,
       [](Canvas& c) {
         c.rect(3.5, 4, 17, 16, 1);
         c.line(11, 4, 11, 11);
         c.line(11, 11, 15, 11);
         c.line(3.5, 15, 8, 15);
       }},
      {icons::aiMark,
       [](Canvas& c) {
         c.fill(star(10, 13.5, 7.5, 1.9, 4));
         c.fill(star(17.5, 5.5, 3.6, 1, 4));
       }},
      {icons::handout,
       [](Canvas& c) {
         c.poly({{7, 6.5}, {4.5, 6.5}, {4.5, 21}, {16, 21}, {16, 20}});
         c.rect(7, 3.5, 12, 16, 1.5);
         c.line(10, 8.5, 16, 8.5);
         c.line(10, 12, 16, 12);
       }},
      {icons::openAsBook,
       [](Canvas& c) {
         scaled(c, 0, 5, 0.75, [&] {
           c.stroke(bookPages());
           c.line(12, 6.5, 12, 20);
         });
         c.line(15, 9, 21, 3);
         c.poly({{16.5, 3}, {21, 3}, {21, 7.5}});
       }},
      {icons::showAsPanel,
       [](Canvas& c) {
         c.rect(3.5, 5, 17, 14, 2);
         c.line(14, 5, 14, 19);
         c.line(16.3, 9, 18.2, 9);
         c.line(16.3, 12, 18.2, 12);
       }},
      {icons::showOnTable,
       [](Canvas& c) {
         c.rect(3.5, 4.5, 17, 11, 1.5);
         c.line(12, 15.5, 12, 19.5);
         c.line(8, 19.5, 16, 19.5);
         c.fillPoly({{10.5, 7.5}, {14.5, 10}, {10.5, 12.5}});
       }},
      {icons::armor,
       [](Canvas& c) {
         c.poly({{5, 5}, {9, 4}, {12, 6}, {15, 4}, {19, 5}, {18.5, 13}, {16, 18.5}, {12, 20.5}, {8, 18.5}, {5.5, 13}},
                true);
         c.line(12, 6, 12, 20.5);
       }},
      {icons::shield,
       [](Canvas& c) {
         QPainterPath shield;
         shield.moveTo(12, 3.5);
         shield.lineTo(19.5, 6);
         shield.lineTo(19.5, 11);
         shield.cubicTo(19.5, 16, 16, 19, 12, 21);
         shield.cubicTo(8, 19, 4.5, 16, 4.5, 11);
         shield.lineTo(4.5, 6);
         shield.closeSubpath();
         c.stroke(shield);
       }},
      {icons::ammunition,
       [](Canvas& c) {
         c.line(5, 19, 19, 5);
         c.poly({{13.5, 5}, {19, 5}, {19, 10.5}});
         c.poly({{3.5, 17}, {7, 17}, {7, 20.5}});
         c.poly({{6, 14.5}, {9.5, 14.5}, {9.5, 18}});
       }},
      {icons::wand,
       [](Canvas& c) {
         c.setWidth(2.4);
         c.line(4, 20, 14.5, 9.5);
         c.fill(star(17.5, 6.5, 4, 1.1, 4));
       }},
      {icons::ring,
       [](Canvas& c) {
         c.circle(12, 14.5, 6);
         c.poly({{9, 5.5}, {10.5, 3.5}, {13.5, 3.5}, {15, 5.5}, {12, 8.5}}, true);
       }},
      {icons::wondrous,
       [](Canvas& c) {
         c.circle(12, 10, 6.5);
         c.poly({{7, 20.5}, {8.5, 16.3}, {15.5, 16.3}, {17, 20.5}}, true);
         c.arc(12, 10, 4, 100, 60);
       }},
      {icons::consumable,
       [](Canvas& c) {
         c.rect(7.5, 3.5, 9, 3, 1);
         c.rect(5.5, 6.5, 13, 14, 3);
         c.line(8.5, 12.5, 15.5, 12.5);
       }},
      {icons::gear,
       [](Canvas& c) {
         c.rect(5.5, 7, 13, 13.5, 3);
         c.arc(12, 7, 3, 0, 180);
         c.rect(8.5, 13, 7, 4.5, 1);
       }},
      {icons::tool,
       [](Canvas& c) {
         turned(c, -45, [&] {
           c.line(0, -2.5, 0, 10);
           c.rect(-5.5, -7.5, 11, 5, 1);
         });
       }},
      {icons::fill,
       [](Canvas& c) {
         QPainter& p = c.painter();
         p.save();
         p.translate(10, 12.5);
         p.rotate(-40);
         c.rect(-5.5, -5.5, 11, 11, 1.5);
         p.restore();
         QPainterPath drop;
         drop.moveTo(19, 12);
         drop.cubicTo(19, 12, 21.5, 15.5, 21.5, 17);
         drop.cubicTo(21.5, 18.4, 20.4, 19.5, 19, 19.5);
         drop.cubicTo(17.6, 19.5, 16.5, 18.4, 16.5, 17);
         drop.cubicTo(16.5, 15.5, 19, 12, 19, 12);
         drop.closeSubpath();
         c.fill(drop);
       }},
      {icons::arrow,
       [](Canvas& c) {
         c.line(4.5, 19.5, 19, 5);
         c.poly({{11, 5}, {19, 5}, {19, 13}});
       }},
      {icons::polygon,
       [](Canvas& c) {
         c.poly({{5, 8}, {12, 3.5}, {20, 9}, {17, 20}, {7, 19}}, true);
       }},
      {icons::triangle,
       [](Canvas& c) {
         c.poly({{12, 4}, {20.5, 19.5}, {3.5, 19.5}}, true);
       }},
      {icons::starShape, [](Canvas& c) { c.stroke(star(12, 12.8, 9.5, 3.6, 5)); }},
      {icons::cross,
       [](Canvas& c) {
         QPainterPath bar;
         bar.addRect(QRectF(-9, -2.3, 18, 4.6));
         const QPainterPath a = QTransform().translate(12, 12).rotate(45).map(bar);
         const QPainterPath b = QTransform().translate(12, 12).rotate(-45).map(bar);
         c.stroke(a.united(b));
       }},
      {icons::hexagon, [](Canvas& c) { c.stroke(regularPolygon(12, 12, 9, 6)); }},
      {icons::cone,
       [](Canvas& c) {
         c.line(4, 12, 20, 4.5);
         c.line(4, 12, 20, 19.5);
         c.arc(4, 12, 17.7, -25, 50);
       }},
      {icons::sphere,
       [](Canvas& c) {
         c.circle(12, 12, 8.5);
         c.painter().drawEllipse(QPointF(12, 12), 8.5, 3);
       }},
      {icons::cube,
       [](Canvas& c) {
         c.rect(4, 8.5, 11.5, 11.5);
         c.poly({{4, 8.5}, {8.5, 4}, {20, 4}, {20, 15.5}, {15.5, 20}});
         c.line(15.5, 8.5, 20, 4);
       }},
      {icons::lineArea,
       [](Canvas& c) {
         turned(c, -45, [&] { c.rect(-10, -3, 20, 6, 1); });
         c.fillCircle(5, 19, 2);
       }},
      {icons::cylinder,
       [](Canvas& c) {
         QPainter& p = c.painter();
         p.drawEllipse(QPointF(12, 6.5), 7, 2.8);
         c.line(5, 6.5, 5, 17.5);
         c.line(19, 6.5, 19, 17.5);
         p.drawArc(QRectF(5, 14.7, 14, 5.6), 180 * 16, 180 * 16);
       }},
      {icons::note,
       [](Canvas& c) {
         c.poly({{4, 4}, {20, 4}, {20, 14}, {14, 20}, {4, 20}}, true);
         c.poly({{14, 20}, {14, 14}, {20, 14}});
         c.line(7.5, 9, 16.5, 9);
       }},
      {icons::viewFullSize,
       [](Canvas& c) {
         c.poly({{14, 4}, {20, 4}, {20, 10}});
         c.line(20, 4, 13.5, 10.5);
         c.poly({{10, 20}, {4, 20}, {4, 14}});
         c.line(4, 20, 10.5, 13.5);
       }},
      {icons::changedByHand,
       [](Canvas& c) {
         c.line(4, 7, 20, 7);
         c.line(4, 12, 20, 12);
         c.line(4, 17, 20, 17);
         c.fillCircle(9, 7, 2.3);
         c.fillCircle(15, 12, 2.3);
         c.fillCircle(7, 17, 2.3);
       }},
  };
  return table;
}

class GlyphEngine : public QIconEngine {
 public:
  GlyphEngine(char32_t codePoint, QColor color) : _codePoint(codePoint), _color(color) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    QColor color = _color;
    if (mode == QIcon::Disabled) color.setAlphaF(color.alphaF() * 0.38f);
    const double side = std::min(rect.width(), rect.height());
    const QRectF box(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
    paintIcon(*painter, _codePoint, box, color);
  }
  // `size` is in device pixels; the glyph fills it.
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    QPixmap drawn = pixmap(size, mode, state);
    drawn.setDevicePixelRatio(scale);
    return drawn;
  }
  QIconEngine* clone() const override { return new GlyphEngine(_codePoint, _color); }

 private:
  char32_t _codePoint;
  QColor _color;
};

}  // namespace

bool hasIcon(char32_t codePoint) { return glyphs().contains(codePoint); }

std::vector<char32_t> iconCodePoints() {
  std::vector<char32_t> points;
  for (const auto& [codePoint, draw] : glyphs()) points.push_back(codePoint);
  return points;
}

void paintIcon(QPainter& painter, char32_t codePoint, const QRectF& box, const QColor& color) {
  const auto it = glyphs().find(codePoint);
  if (it == glyphs().end() || box.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(box.topLeft());
  painter.scale(box.width() / 24.0, box.height() / 24.0);
  Canvas canvas(painter, color);
  it->second(canvas);
  painter.restore();
}

QIcon brindleIcon(char32_t codePoint, const QColor& color) { return QIcon(new GlyphEngine(codePoint, color)); }

}  // namespace app
