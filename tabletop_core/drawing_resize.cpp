#include "tabletop_core/drawing_resize.h"

#include <algorithm>

#include "tabletop_core/shape_drag.h"

namespace tabletop {

WorldRect DrawingResize::resizeBox(const Drawing& drawing) {
  if (drawing.kind() == DrawingKind::text) return drawing.box();
  const auto& points = drawing.points();
  const auto [left, right] =
      std::minmax_element(points.begin(), points.end(), [](WorldPoint a, WorldPoint b) { return a.x() < b.x(); });
  const auto [top, bottom] =
      std::minmax_element(points.begin(), points.end(), [](WorldPoint a, WorldPoint b) { return a.y() < b.y(); });
  return WorldRect::fromLTRB(left->x(), top->y(), right->x(), bottom->y());
}

Drawing DrawingResize::resized(const Drawing& drawing, RectCorner corner, WorldPoint target,
                               const GridGeometry* geometry, bool keepAspect, double minSize) {
  const WorldRect box = resizeBox(drawing);
  if (drawing.kind() == DrawingKind::text) {
    const WorldRect next = RectEdit::resized(box, corner, target, nullptr, true, minSize);
    // A note that cannot be measured keeps its text size rather than losing it.
    const double scale = box.width() > 0 && next.width() > 0 ? next.width() / box.width() : 1;
    return drawing.copyWith(
        {.points = std::vector<WorldPoint>{{next.left(), next.top()}}, .width = drawing.width() * scale});
  }
  const bool thinX = box.width() < minSize;
  const bool thinY = box.height() < minSize;
  WorldRect next = RectEdit::resized(box, corner, target, geometry, keepAspect && !thinX && !thinY, minSize);
  if (thinX) next = WorldRect::fromLTRB(box.left(), next.top(), box.right(), next.bottom());
  if (thinY) next = WorldRect::fromLTRB(next.left(), box.top(), next.right(), box.bottom());
  return drawing.copyWith({.points = scaleDrawing(drawing.points(), box, next)});
}

}  // namespace tabletop
