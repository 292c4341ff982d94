#include "tabletop_core/move_ruler.h"

#include <algorithm>

namespace tabletop {

namespace {

// The arrow head's length and half width, and the gap between a label and its rectangle, in screen pixels.
constexpr double headLength = 12;
constexpr double headHalfWidth = 5;
constexpr double labelGap = 6;

}  // namespace

std::optional<MoveArrow> MoveRuler::arrow(std::span<const WorldPoint> path, const WorldRect& arrowTo, double zoom) {
  std::optional<std::size_t> lastOutside;
  for (std::size_t i = path.size(); i-- > 0;) {
    if (!arrowTo.contains(path[i])) {
      lastOutside = i;
      break;
    }
  }
  if (!lastOutside || *lastOutside + 1 == path.size()) return std::nullopt;
  const std::size_t a = *lastOutside;
  const WorldPoint from = path[a];
  const WorldPoint tip = clipEnd(from, path[a + 1], arrowTo);
  const double b = from.distanceTo(tip);
  if (b == 0) return std::nullopt;

  const double pullBack = std::min(headLength / zoom, b);
  const WorldOffset u((tip.x() - from.x()) / b, (tip.y() - from.y()) / b);
  const WorldPoint lineEnd = tip + u * -pullBack;
  const WorldOffset side = WorldOffset(-u.dy(), u.dx()) * (headHalfWidth / zoom);

  std::vector<WorldPoint> line(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(a) + 1);
  line.push_back(lineEnd);
  return MoveArrow{std::move(line), tip, lineEnd + side, lineEnd + -side};
}

WorldPoint MoveRuler::clipEnd(WorldPoint a, WorldPoint b, const WorldRect& rect) {
  if (rect.contains(a)) return b;
  const WorldOffset d = b - a;
  double t = 0;
  if (d.dx() > 0 && a.x() < rect.left()) t = std::max(t, (rect.left() - a.x()) / d.dx());
  if (d.dx() < 0 && a.x() > rect.right()) t = std::max(t, (rect.right() - a.x()) / d.dx());
  if (d.dy() > 0 && a.y() < rect.top()) t = std::max(t, (rect.top() - a.y()) / d.dy());
  if (d.dy() < 0 && a.y() > rect.bottom()) t = std::max(t, (rect.bottom() - a.y()) / d.dy());
  return a + d * std::clamp(t, 0.0, 1.0);
}

WorldPoint MoveRuler::endLabelAt(const WorldRect& rect, bool beside, double labelHeight, double labelWidth,
                                 double rightLimit, double zoom) {
  const double y = beside ? rect.top() : rect.top() - labelHeight / zoom;
  double x = rect.right() + labelGap / zoom;
  if (x + labelWidth / zoom > rightLimit) x = rect.left() - labelGap / zoom - labelWidth / zoom;
  return {x, y};
}

}  // namespace tabletop
