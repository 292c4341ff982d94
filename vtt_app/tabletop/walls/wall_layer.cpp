#include "vtt_app/tabletop/walls/wall_layer.h"

#include <QLineF>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>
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
void addDashes(std::vector<QLineF>& lines, tabletop::WorldPoint a, tabletop::WorldPoint b, WallDashes dashes,
               double unitsPerPixel, const std::optional<tabletop::WorldRect>& view) {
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
  const auto last = static_cast<std::int64_t>(count);
  for (std::int64_t k = 0; k < last; ++k) {
    const double from = static_cast<double>(k) * period - phase;
    const double to = std::min(from + dash, wallEnd);
    lines.emplace_back(start.x() + ux * from, start.y() + uy * from, start.x() + ux * to, start.y() + uy * to);
  }
}

// The arrow points to the side from which the wall blocks sight.
void addDirectionArrow(std::vector<QLineF>& lines, const tabletop::Wall& wall, double unitsPerPixel) {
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
  lines.emplace_back(wallQPoint(mid), tip);
  lines.emplace_back(tip, QPointF(back.x() + dx * barb, back.y() + dy * barb));
  lines.emplace_back(tip, QPointF(back.x() - dx * barb, back.y() - dy * barb));
}

// The strokes of many walls gathered by pass and colour, so that a frame strokes each kind of line at once:
// the dark edges, then the lines of each colour, the door squares and the arrows. Solid lines end square,
// which reaches as far as a semicircle and keeps joins closed: round ends on thousands of lines cost most of a
// frame. Dashes keep their semicircular ends, which make the dots round.
class WallStrokes {
 public:
  void add(const tabletop::Wall& wall, double unitsPerPixel, const WallPaintOptions& options) {
    const WallStyle style = WallLayer::styleOf(wall);
    const std::uint32_t color = options.highlight.value_or(style.color);
    std::vector<QLineF>& line = linesOf(style.dashes ? _dashes : _lines, color);
    const std::size_t from = line.size();
    if (style.dashes) {
      addDashes(line, wall.a(), wall.b(), *style.dashes, unitsPerPixel, options.view);
    } else {
      line.emplace_back(wallQPoint(wall.a()), wallQPoint(wall.b()));
    }
    if (options.edge) {
      std::vector<QLineF>& edges = style.dashes ? _dashEdges : _edges;
      edges.insert(edges.end(), line.begin() + static_cast<std::ptrdiff_t>(from), line.end());
    }
    if (wall.door() != tabletop::DoorType::none) {
      const double side = wallDoorSquare * unitsPerPixel;
      const tabletop::WorldPoint mid = wall.midpoint();
      (wall.door() == tabletop::DoorType::secret ? _secretDoors : _doors)
          .emplace_back(mid.x() - side / 2, mid.y() - side / 2, side, side);
    }
    if (wall.direction() != tabletop::WallDirection::both) addDirectionArrow(linesOf(_arrows, color), wall, unitsPerPixel);
  }

  void paint(QPainter& painter, QPen& pen, double unitsPerPixel, double width) const {
    pen.setCapStyle(Qt::SquareCap);
    strokeAll(painter, pen, _edges, wallEdgeColor, (width + 2) * unitsPerPixel);
    pen.setCapStyle(Qt::RoundCap);
    strokeAll(painter, pen, _dashEdges, wallEdgeColor, (width + 2) * unitsPerPixel);
    pen.setCapStyle(Qt::SquareCap);
    for (const auto& [color, lines] : _lines) strokeAll(painter, pen, lines, color, width * unitsPerPixel);
    pen.setCapStyle(Qt::RoundCap);
    for (const auto& [color, lines] : _dashes) strokeAll(painter, pen, lines, color, width * unitsPerPixel);
    pen.setColor(QColor::fromRgba(wallEdgeColor));
    pen.setWidthF(unitsPerPixel);
    painter.setPen(pen);
    for (const auto& [rects, color] : {std::pair{&_doors, wallDoorColor}, {&_secretDoors, wallSecretDoorColor}}) {
      if (rects->empty()) continue;
      painter.setBrush(QColor::fromRgba(color));
      painter.drawRects(rects->data(), static_cast<int>(rects->size()));
    }
    painter.setBrush(Qt::NoBrush);
    for (const auto& [color, lines] : _arrows) strokeAll(painter, pen, lines, color, wallArrowWidth * unitsPerPixel);
  }

 private:
  using ByColor = std::vector<std::pair<std::uint32_t, std::vector<QLineF>>>;

  static std::vector<QLineF>& linesOf(ByColor& groups, std::uint32_t color) {
    for (auto& [groupColor, lines] : groups) {
      if (groupColor == color) return lines;
    }
    return groups.emplace_back(color, std::vector<QLineF>()).second;
  }
  static void strokeAll(QPainter& painter, QPen& pen, const std::vector<QLineF>& lines, std::uint32_t color,
                        double width) {
    if (lines.empty()) return;
    pen.setColor(QColor::fromRgba(color));
    pen.setWidthF(width);
    painter.setPen(pen);
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
  }

  std::vector<QLineF> _edges;
  std::vector<QLineF> _dashEdges;
  ByColor _lines;
  ByColor _dashes;
  std::vector<QRectF> _doors;
  std::vector<QRectF> _secretDoors;
  ByColor _arrows;
};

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
  if (!(walls == _walls)) _tiles.invalidate();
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
  WallStrokes strokes;
  strokes.add(wall, unitsPerPixel, options);
  strokes.paint(painter, paint, unitsPerPixel, width);
}

void WallLayer::dashedLine(QPainter& painter, tabletop::WorldPoint a, tabletop::WorldPoint b, const QPen& paint,
                           double unitsPerPixel) {
  std::vector<QLineF> lines;
  addDashes(lines, a, b, drawnOutlineDashes, unitsPerPixel, std::nullopt);
  painter.setPen(paint);
  painter.drawLines(lines.data(), static_cast<int>(lines.size()));
}

void WallLayer::update(double) { _tiles.update(_camera.state()); }

void WallLayer::render(QPainter& painter) {
  const tabletop::CameraState& state = _camera.state();
  if (_walls->empty() || state.viewportSize().width() <= 0 || state.viewportSize().height() <= 0 || !_shown()) {
    // Hidden walls hold no pixels.
    _tiles.invalidate();
    return;
  }
  const double width = _toolActive() ? 3 : 2;
  const std::set<std::string> skipped = _toolDrawnIds();
  if (width != _tiledWidth || skipped != _tiledSkipped) {
    _tiles.invalidate();
    _tiledWidth = width;
    _tiledSkipped = skipped;
  }
  // Past a wall's end its edge, square end, door square and arrow reach at most this far in screen pixels.
  const double reach = wallDoorSquare + wallArrowLength + width + 2;
  const bool tiled = _tiles.draw(painter, reach, [&](QPainter& tile, const tabletop::WorldRect& area) {
    return paintIn(tile, area, width, skipped);
  });
  if (!tiled) {
    // Grown like a tile's area, so that a wall just outside the view whose stroke reaches in is drawn alike.
    const tabletop::WorldRect view = state.visibleWorldBounds();
    const double grow = reach / state.zoom();
    paintIn(
        painter,
        tabletop::WorldRect::fromLTRB(view.left() - grow, view.top() - grow, view.right() + grow, view.bottom() + grow),
        width, skipped);
  }
}

bool WallLayer::paintIn(QPainter& painter, const tabletop::WorldRect& area, double width,
                        const std::set<std::string>& skipped) {
  const double unitsPerPixel = 1 / _camera.state().zoom();
  WallStrokes strokes;
  bool any = false;
  for (const tabletop::Wall& wall : *_walls) {
    if (!skipped.empty() && skipped.contains(wall.id())) continue;
    // Edges that only touch the area count as meeting it.
    if (std::max(wall.a().x(), wall.b().x()) < area.left() || std::min(wall.a().x(), wall.b().x()) > area.right() ||
        std::max(wall.a().y(), wall.b().y()) < area.top() || std::min(wall.a().y(), wall.b().y()) > area.bottom()) {
      continue;
    }
    strokes.add(wall, unitsPerPixel, {.view = area});
    any = true;
  }
  if (!any) return false;
  painter.setBrush(Qt::NoBrush);
  strokes.paint(painter, _paint, unitsPerPixel, width);
  return true;
}

}  // namespace app
