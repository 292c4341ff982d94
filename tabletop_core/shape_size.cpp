#include "tabletop_core/shape_size.h"

#include <cmath>

namespace tabletop {

std::optional<std::string> ShapeSize::label(const Drawing& drawing, const GridConfiguration& grid) {
  const double perUnit = unitsPerDistance(grid);
  const WorldRect& box = drawing.box();
  switch (drawing.kind()) {
    case DrawingKind::line:
    case DrawingKind::arrow:
      return grid.formatDistance(drawing.points().front().distanceTo(drawing.points().back()) / perUnit);
    case DrawingKind::rect:
      return formatPair(grid, box.width() / perUnit, box.height() / perUnit);
    case DrawingKind::ellipse:
      if (isCircle(drawing, grid)) return grid.formatDistance(box.width() / 2 / perUnit) + " radius";
      return formatPair(grid, box.width() / perUnit, box.height() / perUnit);
    default:
      return std::nullopt;
  }
}

WorldRect ShapeSize::labelRect(const Drawing& drawing, const WorldRect& visible, double gap, double labelHeight,
                               double labelWidth) {
  const double h = drawing.width() / 2;
  if (drawing.kind() == DrawingKind::line || drawing.kind() == DrawingKind::arrow) {
    const WorldPoint last = drawing.points().back();
    const WorldOffset u = segmentAxes(drawing.points().front(), last).along;
    const double t = h + gap + std::fabs(u.dx()) * labelWidth / 2 + std::fabs(u.dy()) * labelHeight / 2;
    return WorldRect::fromCenter(last + u * t, labelWidth, labelHeight);
  }
  const WorldRect& box = drawing.box();
  double top = box.bottom() + h + gap;
  const double above = box.top() - h - gap - labelHeight;
  if (top + labelHeight > visible.bottom() && above >= visible.top()) top = above;
  return WorldRect::fromLTWH(box.center().x() - labelWidth / 2, top, labelWidth, labelHeight);
}

std::string ShapeSize::formatPair(const GridConfiguration& grid, double a, double b) {
  return GridConfiguration::formatNumber(a) + " \u00d7 " + grid.formatDistance(b);
}

bool ShapeSize::isCircle(const Drawing& drawing, const GridConfiguration& grid) {
  if (drawing.kind() != DrawingKind::ellipse) return false;
  const WorldRect& box = drawing.box();
  return std::fabs(box.width() - box.height()) / unitsPerDistance(grid) < 0.01;
}

}  // namespace tabletop
