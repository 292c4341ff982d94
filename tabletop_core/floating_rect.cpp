#include "tabletop_core/floating_rect.h"

#include <algorithm>
#include <ostream>

#include "base/errors.h"
#include "base/number_checks.h"
#include "base/number_text.h"

namespace tabletop {

namespace {

// How much of a panel stays on screen across, and above the view's bottom, in pixels.
constexpr double keepAcross = 48;
constexpr double keepAboveBottom = 32;
constexpr double cascadeStep = 24;

// v clamped to [lo, hi], or lo when the range is empty.
double between(double v, double lo, double hi) { return hi < lo ? lo : std::clamp(v, lo, hi); }

// v clamped to [min(lo, hi), hi], or 0 when there is no room at all.
double fitSize(double v, double lo, double hi) { return hi <= 0 ? 0 : std::clamp(v, std::min(lo, hi), hi); }

}  // namespace

bool movesLeft(FloatingEdge edge) {
  return edge == FloatingEdge::left || edge == FloatingEdge::topLeft || edge == FloatingEdge::bottomLeft;
}

bool movesTop(FloatingEdge edge) {
  return edge == FloatingEdge::top || edge == FloatingEdge::topLeft || edge == FloatingEdge::topRight;
}

bool movesRight(FloatingEdge edge) {
  return edge == FloatingEdge::right || edge == FloatingEdge::topRight || edge == FloatingEdge::bottomRight;
}

bool movesBottom(FloatingEdge edge) {
  return edge == FloatingEdge::bottom || edge == FloatingEdge::bottomLeft || edge == FloatingEdge::bottomRight;
}

std::string toString(FloatingEdge edge) {
  switch (edge) {
    case FloatingEdge::left:
      return "FloatingEdge.left";
    case FloatingEdge::top:
      return "FloatingEdge.top";
    case FloatingEdge::right:
      return "FloatingEdge.right";
    case FloatingEdge::bottom:
      return "FloatingEdge.bottom";
    case FloatingEdge::topLeft:
      return "FloatingEdge.topLeft";
    case FloatingEdge::topRight:
      return "FloatingEdge.topRight";
    case FloatingEdge::bottomLeft:
      return "FloatingEdge.bottomLeft";
    case FloatingEdge::bottomRight:
      return "FloatingEdge.bottomRight";
  }
  return "FloatingEdge";
}

FloatingRect::FloatingRect(double left, double top, double width, double height)
    : _left(base::requireFinite("left", left)),
      _top(base::requireFinite("top", top)),
      _width(base::requireFinite("width", width)),
      _height(base::requireFinite("height", height)) {
  if (width < 0 || height < 0) {
    throw base::ArgumentError("A panel has no negative size: " + base::formatNumber(width) + " × " +
                              base::formatNumber(height));
  }
}

FloatingRect FloatingRect::clampTo(const ScreenSize& view, const ScreenSize& minimum) const {
  const double width = fitSize(_width, minimum.width(), view.width());
  const double height = fitSize(_height, minimum.height(), view.height());
  const double keep = std::min(width, keepAcross);
  const double left = between(_left, keep - width, view.width() - keep);
  const double top = between(_top, 0, view.height() - keepAboveBottom);
  return FloatingRect(left, top, width, height);
}

FloatingRect FloatingRect::shift(double dx, double dy) const {
  return FloatingRect(_left + dx, _top + dy, _width, _height);
}

FloatingRect FloatingRect::cascade(const FloatingRect& rect, const ScreenSize& view, const FloatingRect& fallback) {
  const FloatingRect next = rect.shift(cascadeStep, cascadeStep);
  if (next._left + next._width > view.width() || next._top + next._height > view.height()) return fallback;
  return next;
}

FloatingRect FloatingRect::resize(FloatingEdge edge, const ScreenSize& view, const ScreenSize& minimum, double dx,
                                  double dy) const {
  const double minWidth = std::min(minimum.width(), view.width());
  const double minHeight = std::min(minimum.height(), view.height());
  double left = _left;
  double top = _top;
  double right = _left + _width;
  double bottom = _top + _height;
  if (movesLeft(edge)) left = between(left + dx, std::min(left, 0.0), right - minWidth);
  if (movesRight(edge)) right = between(right + dx, left + minWidth, std::max(right, view.width()));
  if (movesTop(edge)) top = between(top + dy, 0, bottom - minHeight);
  if (movesBottom(edge)) bottom = between(bottom + dy, top + minHeight, std::max(bottom, view.height()));
  // A panel wholly above the view has its top pulled down to 0, past its bottom: it keeps no height.
  return FloatingRect(left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)).clampTo(view, minimum);
}

FloatingRect FloatingRect::resizedFromTopRight(const ScreenSize& view, const ScreenSize& minimum, double newWidth,
                                               double newHeight) const {
  const FloatingRect fitted = FloatingRect(0, 0, newWidth, newHeight).clampTo(view, minimum);
  const double left = between(_left + _width - fitted._width, 0, view.width() - fitted._width);
  return FloatingRect(left, _top, fitted._width, fitted._height).clampTo(view, minimum);
}

std::string FloatingRect::toString() const {
  return "FloatingRect(" + base::formatNumber(_left) + ", " + base::formatNumber(_top) + ", " +
         base::formatNumber(_width) + " × " + base::formatNumber(_height) + ")";
}

std::ostream& operator<<(std::ostream& out, const FloatingRect& rect) { return out << rect.toString(); }

}  // namespace tabletop
