#include "vtt_app/tabletop/walls/wall_layer.h"

#include <QLineF>
#include <array>
#include <algorithm>
#include <cmath>
#include <tuple>
#include <cstdint>
#include <vector>

#include "tabletop_core/vision/wall_editing.h"
#include "tabletop_core/vision/wall_preset.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"

namespace app {

namespace {

constexpr std::uint32_t wallEdgeColor = 0xCC000000;
constexpr std::uint32_t plainWallColor = 0xFFF5F5F5;
constexpr std::uint32_t wallDoorColor = 0xFFFFB74D;
constexpr std::uint32_t wallSecretDoorColor = 0xFFBA68C8;
constexpr double wallDoorSquare = 10;
constexpr double wallArrowLength = 10;
constexpr double wallArrowBarb = 5;
constexpr double wallArrowWidth = 2;
constexpr WallDashes drawnOutlineDashes{8, 5};

QPointF wallQPoint(tabletop::WorldPoint point) { return {point.x(), point.y()}; }

// Dashes are counted by an integer index from the first one in view, and placed from the clipped start, so
// their number is bounded by the length in view however far along the wall it lies (adding periods to a
// position along a wall stops growing far from its first end). The first dash of the wall starts at end a
// whatever part is in view, so the pattern keeps still while the camera pans.
void strokeDashes(QPainter& painter, tabletop::WorldPoint a, tabletop::WorldPoint b, const QPen& pen,
                  WallDashes dashes, double unitsPerPixel, const std::optional<tabletop::WorldRect>& view) {
  const double length = a.distanceTo(b);
  const double period = (dashes.dash + dashes.gap) * unitsPerPixel;
  const double dash = dashes.dash * unitsPerPixel;
  if (!(length > 0) || !(period > 0) || !std::isfinite(length)) return;
  double t0 = 0;
  double t1 = 1;
  if (view) {
    const std::optional<std::pair<double, double>> range = tabletop::WallEditing::clip(a, b, *view);
    if (!range) return;
    std::tie(t0, t1) = *range;
  }
  const tabletop::WorldOffset along = b - a;
  const tabletop::WorldPoint start = a + along * t0;
  const double ux = along.dx() / length;
  const double uy = along.dy() / length;
  // Where the clipped start lies within its period, and how far the view and the wall reach from it.
  const double phase = std::fmod(t0 * length, period);
  const double stop = start.distanceTo(a + along * t1);
  const double wallEnd = (1 - t0) * length;
  const double count = std::ceil((stop + phase) / period);
  if (!(count > 0)) return;
  std::vector<QLineF> lines;
  lines.reserve(static_cast<std::size_t>(std::min(count, 4096.0)));
  const auto last = static_cast<std::int64_t>(count);
  for (std::int64_t k = 0; k < last; ++k) {
    const double from = static_cast<double>(k) * period - phase;
    const double to = std::min(from + dash, wallEnd);
    lines.emplace_back(start.x() + ux * from, start.y() + uy * from, start.x() + ux * to, start.y() + uy * to);
  }
  painter.setPen(pen);
  painter.drawLines(lines.data(), static_cast<int>(lines.size()));
}

void strokeWallLine(QPainter& painter, const tabletop::Wall& wall, QPen& pen, const WallStyle& style,
                    std::uint32_t color, double widthPx, double unitsPerPixel,
                    const std::optional<tabletop::WorldRect>& view) {
  pen.setColor(QColor::fromRgba(color));
  pen.setWidthF(widthPx * unitsPerPixel);
  if (style.dashes) {
    strokeDashes(painter, wall.a(), wall.b(), pen, *style.dashes, unitsPerPixel, view);
  } else {
    painter.setPen(pen);
    painter.drawLine(wallQPoint(wall.a()), wallQPoint(wall.b()));
  }
}

// The arrow points to the side from which the wall blocks sight.
void paintDirectionArrow(QPainter& painter, const tabletop::Wall& wall, QPen& pen, std::uint32_t color,
                         double unitsPerPixel) {
  const double length = wall.a().distanceTo(wall.b());
  if (!(length > 0) || !std::isfinite(length)) return;
  const double dx = (wall.b().x() - wall.a().x()) / length;
  const double dy = (wall.b().y() - wall.a().y()) / length;
  // Left of the wall, walking from a to b with y growing downward.
  double nx = dy;
  double ny = -dx;
  if (wall.direction() == tabletop::WallDirection::right) {
    nx = -nx;
    ny = -ny;
  }
  const tabletop::WorldPoint mid = wall.midpoint();
  const double shaft = wallArrowLength * unitsPerPixel;
  const double barb = wallArrowBarb * unitsPerPixel;
  const QPointF tip(mid.x() + nx * shaft, mid.y() + ny * shaft);
  const QPointF back(tip.x() - nx * barb, tip.y() - ny * barb);
  const std::array<QLineF, 3> lines{QLineF(wallQPoint(mid), tip),
                                    QLineF(tip, QPointF(back.x() + dx * barb, back.y() + dy * barb)),
                                    QLineF(tip, QPointF(back.x() - dx * barb, back.y() - dy * barb))};
  pen.setColor(QColor::fromRgba(color));
  pen.setWidthF(wallArrowWidth * unitsPerPixel);
  painter.setPen(pen);
  painter.drawLines(lines.data(), static_cast<int>(lines.size()));
}

}  // namespace

WallLayer::WallLayer(const TabletopCamera& camera, std::function<bool()> shown, std::function<bool()> toolActive,
                     std::function<std::set<std::string>()> toolDrawnIds, tabletop::WallList walls)
    : _camera(camera),
      _shown(std::move(shown)),
      _toolActive(std::move(toolActive)),
      _toolDrawnIds(std::move(toolDrawnIds)),
      _walls(std::move(walls)) {
  _paint.setCapStyle(Qt::RoundCap);
}

void WallLayer::setWalls(tabletop::WallList walls) {
  _walls = std::move(walls);
  requestRender();
}

WallStyle WallLayer::styleOf(const tabletop::Wall& wall) {
  using tabletop::WallPreset;
  switch (tabletop::presetOf(wall).value_or(WallPreset::wall)) {
    case WallPreset::seeThrough:
      return {0xFF64B5F6, WallDashes{8, 6}};
    case WallPreset::terrain:
      return {0xFF81C784, WallDashes{2, 5}};
    case WallPreset::ethereal:
      return {0xFFBA68C8, WallDashes{8, 6}};
    case WallPreset::wall:
    case WallPreset::door:
    case WallPreset::secretDoor:
      break;
  }
  return {plainWallColor, std::nullopt};
}

void WallLayer::paintWall(QPainter& painter, const tabletop::Wall& wall, QPen& paint, double unitsPerPixel,
                          double width, const WallPaintOptions& options) {
  const WallStyle style = styleOf(wall);
  const std::uint32_t color = options.highlight.value_or(style.color);
  if (options.edge) strokeWallLine(painter, wall, paint, style, wallEdgeColor, width + 2, unitsPerPixel, options.view);
  strokeWallLine(painter, wall, paint, style, color, width, unitsPerPixel, options.view);
  if (wall.door() != tabletop::DoorType::none) {
    const double side = wallDoorSquare * unitsPerPixel;
    const tabletop::WorldPoint mid = wall.midpoint();
    const QRectF square(mid.x() - side / 2, mid.y() - side / 2, side, side);
    paint.setColor(QColor::fromRgba(wallEdgeColor));
    paint.setWidthF(unitsPerPixel);
    painter.setPen(paint);
    painter.setBrush(
        QColor::fromRgba(wall.door() == tabletop::DoorType::secret ? wallSecretDoorColor : wallDoorColor));
    painter.drawRect(square);
    painter.setBrush(Qt::NoBrush);
  }
  if (wall.direction() != tabletop::WallDirection::both) {
    paintDirectionArrow(painter, wall, paint, color, unitsPerPixel);
  }
}

void WallLayer::dashedLine(QPainter& painter, tabletop::WorldPoint a, tabletop::WorldPoint b, const QPen& paint,
                           double unitsPerPixel) {
  strokeDashes(painter, a, b, paint, drawnOutlineDashes, unitsPerPixel, std::nullopt);
}

void WallLayer::render(QPainter& painter) {
  const tabletop::CameraState& state = _camera.state();
  if (_walls->empty() || state.viewportSize().width() <= 0 || state.viewportSize().height() <= 0 || !_shown()) {
    return;
  }
  const tabletop::WorldRect view = state.visibleWorldBounds();
  const double width = _toolActive() ? 3 : 2;
  const double unitsPerPixel = 1 / state.zoom();
  const std::set<std::string> skipped = _toolDrawnIds();
  painter.setBrush(Qt::NoBrush);
  for (const tabletop::Wall& wall : *_walls) {
    if (!skipped.empty() && skipped.contains(wall.id())) continue;
    // Edges that only touch the view count as meeting it.
    if (std::max(wall.a().x(), wall.b().x()) < view.left() || std::min(wall.a().x(), wall.b().x()) > view.right() ||
        std::max(wall.a().y(), wall.b().y()) < view.top() || std::min(wall.a().y(), wall.b().y()) > view.bottom()) {
      continue;
    }
    paintWall(painter, wall, _paint, unitsPerPixel, width, {.view = view});
  }
}

}  // namespace app
