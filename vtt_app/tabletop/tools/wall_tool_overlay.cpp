/*
 * Paints one frame of the wall tool's marks in world coordinates, taking what it shows from the
 * tool's getters and the open scene. The order of painting is the stacking order: selected walls
 * at rest, then the gesture's pending walls, the dashed outline, the selection box, the handles,
 * and last the ring and the snap dot. The pen `_stroke` is shared by these steps and keeps
 * whatever colour and width the last one gave it, so a step sets both before it hands the pen to
 * the painter.
 */
#include "vtt_app/tabletop/tools/wall_tool_overlay.h"

#include <QLineF>
#include <cstdint>

#include "tabletop_core/vision/wall_editing.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/tools/wall_tool.h"
#include "vtt_app/tabletop/walls/wall_layer.h"

namespace app {

namespace {

constexpr std::uint32_t wallDrawnGold = 0xFFEED9AE;
constexpr std::uint32_t wallSelectedGold = 0xFFC9AA71;
constexpr std::uint32_t wallMarkIvory = 0xFFE6DCC8;
constexpr std::uint32_t wallMarkRim = 0xFF141211;

// The opacity replaces the alpha byte of `argb` instead of multiplying it, so the constants'
// leading FF has no say here.
QColor wallMarkColor(std::uint32_t argb, double opacity = 1) {
  QColor color = QColor::fromRgba(argb);
  color.setAlphaF(static_cast<float>(opacity));
  return color;
}

QPointF wallMarkPoint(tabletop::WorldPoint point) { return {point.x(), point.y()}; }

}  // namespace

WallToolOverlay::WallToolOverlay(const WallTool& tool) : _tool(tool) {
  _stroke.setCapStyle(Qt::RoundCap);
  _stroke.setJoinStyle(Qt::RoundJoin);
}

void WallToolOverlay::render(QPainter& painter) {
  const std::optional<tabletop::SceneModel>& scene = _tool.context().scene().value();
  if (!scene) return;
  // World units per screen pixel: at zoom 2 this is 0.5, so a width of 3 * unit is 1.5 world units
  // and still covers 3 pixels.
  const double unit = 1 / _tool.context().camera().state().zoom();
  painter.save();
  painter.setBrush(Qt::NoBrush);
  const std::set<std::string>& pendingIds = _tool.pendingIds();
  const std::set<std::string>& selectedIds = _tool.selected.value();
  if (!selectedIds.empty()) {
    for (const tabletop::Wall& wall : *scene->walls()) {
      // A selected wall that the gesture is changing is left to the loop over the pending walls;
      // drawn here too, it would show at its old and its new place at once.
      if (selectedIds.contains(wall.id()) && !pendingIds.contains(wall.id())) paintSelected(painter, wall, unit);
    }
  }
  for (const PendingWall& pending : _tool.pending()) {
    if (pending.stretched) {
      painter.setOpacity(0.7);
      WallLayer::paintWall(painter, pending.wall, _stroke, unit, 3, {.highlight = wallDrawnGold});
      painter.setOpacity(1);
    } else if (selectedIds.contains(pending.wall.id())) {
      paintSelected(painter, pending.wall, unit);
    } else {
      WallLayer::paintWall(painter, pending.wall, _stroke, unit, 3);
    }
  }
  // A copy, so that its colour and width leave `_stroke` alone while the round caps and joins
  // carry over.
  QPen dashed(_stroke);
  dashed.setColor(QColor::fromRgba(wallDrawnGold));
  dashed.setWidthF(3 * unit);
  // A segment whose placed ends are equal has nothing to show, as when the pointer still rests on
  // the chain's last corner.
  if (const auto segment = _tool.drawingSegment(); segment && segment->first != segment->second) {
    WallLayer::dashedLine(painter, segment->first, segment->second, dashed, unit);
  }
  if (const std::optional<tabletop::WorldRect> room = _tool.roomBox(); room && room->width() != 0 && room->height() != 0) {
    const std::array<tabletop::WorldPoint, 4> corners = tabletop::WallEditing::roomCorners(*room);
    for (std::size_t i = 0; i < corners.size(); ++i) {
      // The modulo leads the fourth side from corner 3 back to corner 0 and so closes the box.
      WallLayer::dashedLine(painter, corners[i], corners[(i + 1) % 4], dashed, unit);
    }
  }
  if (const std::optional<tabletop::WorldRect> box = _tool.selectionBox()) {
    _stroke.setColor(QColor::fromRgba(wallSelectedGold));
    _stroke.setWidthF(unit);
    painter.setPen(_stroke);
    painter.setBrush(wallMarkColor(wallSelectedGold, 0.12));
    painter.drawRect(QRectF(box->left(), box->top(), box->width(), box->height()));
    painter.setBrush(Qt::NoBrush);
  }
  paintHandles(painter, unit);
  const std::optional<tabletop::WorldPoint> ring = _tool.joinRing();
  if (ring) {
    _stroke.setColor(QColor::fromRgba(wallSelectedGold));
    _stroke.setWidthF(1.5 * unit);
    painter.setPen(_stroke);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(wallMarkPoint(*ring), 7 * unit, 7 * unit);
  }
  // The dot gives way to the ring when both mark the same point; without a ring the comparison is
  // against an empty optional and the dot is drawn.
  if (const std::optional<tabletop::WorldPoint> snap = _tool.snapPoint(); snap && snap != ring) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(wallMarkRim));
    painter.drawEllipse(wallMarkPoint(*snap), 2.75 * unit, 2.75 * unit);
    painter.setBrush(QColor::fromRgba(wallMarkIvory));
    painter.drawEllipse(wallMarkPoint(*snap), 2 * unit, 2 * unit);
  }
  painter.restore();
}

// Three strokes on one line: the dark 8 px one shows 1 px beyond the 6 px gold on either side, and
// the wall itself goes on top.
void WallToolOverlay::paintSelected(QPainter& painter, const tabletop::Wall& wall, double unit) {
  const QLineF line(wallMarkPoint(wall.a()), wallMarkPoint(wall.b()));
  _stroke.setColor(wallMarkColor(wallMarkRim, 0.8));
  _stroke.setWidthF(8 * unit);
  painter.setPen(_stroke);
  painter.drawLine(line);
  _stroke.setColor(QColor::fromRgba(wallSelectedGold));
  _stroke.setWidthF(6 * unit);
  painter.setPen(_stroke);
  painter.drawLine(line);
  WallLayer::paintWall(painter, wall, _stroke, unit, 3, {.edge = false});
}

void WallToolOverlay::paintHandles(QPainter& painter, double unit) {
  const WallTarget& hover = _tool.hover();
  const std::optional<tabletop::WorldPoint> grabbed = _tool.grabbedPoint();
  for (const tabletop::Wall& wall : _tool.handleWalls()) {
    for (const tabletop::WorldPoint end : {wall.a(), wall.b()}) {
      // The ends are compared by position, so where several walls meet each one's dot grows
      // together.
      const bool aimed = hover.kind == WallTargetKind::point && hover.point == end;
      paintDot(painter, end, wallMarkIvory, aimed ? 5 : 4, unit);
    }
    if (_tool.showsPlus(wall) && !grabbed) {
      const bool aimed = hover.kind == WallTargetKind::plus && hover.wall && hover.wall->id() == wall.id();
      paintPlus(painter, wall.midpoint(), aimed ? 6 : 5, unit);
    }
  }
  // The grabbed point comes last so that its gold dot covers the ivory one of a wall end at the
  // same place.
  if (grabbed) paintDot(painter, *grabbed, wallSelectedGold, 5, unit);
}

void WallToolOverlay::paintDot(QPainter& painter, tabletop::WorldPoint point, std::uint32_t color, double radius,
                               double unit) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(wallMarkRim));
  painter.drawEllipse(wallMarkPoint(point), (radius + 1.5) * unit, (radius + 1.5) * unit);
  painter.setBrush(QColor::fromRgba(color));
  painter.drawEllipse(wallMarkPoint(point), radius * unit, radius * unit);
  painter.setBrush(Qt::NoBrush);
}

void WallToolOverlay::paintPlus(QPainter& painter, tabletop::WorldPoint point, double arm, double unit) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(wallMarkColor(wallMarkRim, 0.8));
  painter.drawEllipse(wallMarkPoint(point), 7 * unit, 7 * unit);
  painter.setBrush(Qt::NoBrush);
  // Flat caps end the arms exactly at `reach`; at 6 px for an aimed mark they stay inside the 7 px
  // disc.
  QPen cross(QColor::fromRgba(wallMarkIvory), 2 * unit, Qt::SolidLine, Qt::FlatCap);
  painter.setPen(cross);
  const double reach = arm * unit;
  painter.drawLine(QLineF(point.x() - reach, point.y(), point.x() + reach, point.y()));
  painter.drawLine(QLineF(point.x(), point.y() - reach, point.x(), point.y() + reach));
}

}  // namespace app
