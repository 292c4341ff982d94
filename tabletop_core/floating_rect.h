#pragma once
// The rectangle of a floating panel over the table, in logical screen pixels, with the rules that keep a
// panel reachable on screen, resize it by an edge or corner and cascade new panels.
#include <cstddef>
#include <iosfwd>
#include <string>

#include "base/hash.h"
#include "tabletop_core/screen_point.h"

namespace tabletop {

// The handles by which a floating panel is resized.
enum class FloatingEdge { left, top, right, bottom, topLeft, topRight, bottomLeft, bottomRight };

bool movesLeft(FloatingEdge edge);
bool movesTop(FloatingEdge edge);
bool movesRight(FloatingEdge edge);
bool movesBottom(FloatingEdge edge);
// "FloatingEdge.topLeft"
std::string toString(FloatingEdge edge);

class FloatingRect {
 public:
  // Throws base::ArgumentError naming the first of left, top, width, height that is not finite, then
  // "A panel has no negative size: ..." for a negative width or height.
  FloatingRect(double left, double top, double width, double height);

  double left() const { return _left; }
  double top() const { return _top; }
  double width() const { return _width; }
  double height() const { return _height; }

  // Fitted to the view: no larger than it and no smaller than `minimum` (where the view allows), at least
  // 48 pixels across on screen, the title bar never above the view and at least 32 pixels above its bottom.
  FloatingRect clampTo(const ScreenSize& view, const ScreenSize& minimum) const;
  FloatingRect shift(double dx, double dy) const;
  // Where the next panel opens: 24 pixels right of and below `rect`, or `fallback` when that passes the
  // view's right or bottom edge.
  static FloatingRect cascade(const FloatingRect& rect, const ScreenSize& view, const FloatingRect& fallback);
  // After dragging `edge` by (dx, dy). A panel that already sticks out of the view may keep doing so.
  FloatingRect resize(FloatingEdge edge, const ScreenSize& view, const ScreenSize& minimum, double dx, double dy) const;
  // Given a new size while the right edge stays put, unless that would push the left edge out of view.
  FloatingRect resizedFromTopRight(const ScreenSize& view, const ScreenSize& minimum, double newWidth,
                                   double newHeight) const;

  // "FloatingRect(10.0, 20.0, 300.0 × 200.0)"
  std::string toString() const;

  friend bool operator==(const FloatingRect&, const FloatingRect&) = default;

 private:
  double _left;
  double _top;
  double _width;
  double _height;
};

std::ostream& operator<<(std::ostream& out, const FloatingRect& rect);

}  // namespace tabletop

template <>
struct std::hash<tabletop::FloatingRect> {
  std::size_t operator()(const tabletop::FloatingRect& r) const noexcept {
    return base::hashValues(r.left(), r.top(), r.width(), r.height());
  }
};
