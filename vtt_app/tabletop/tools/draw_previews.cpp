/*
 * Draws the unfinished work of the draw tool. DrawingPreview turns a drag into start, end and
 * collected points in moveTo; drawing builds the finished shape from these, and render paints that
 * same result from a cache. PolygonPreview instead paints the corners it is given, with a line to
 * the pointer and a ring when the next press would close the shape.
 */
#include "vtt_app/tabletop/tools/draw_previews.h"

#include <QPainterPath>
#include <cmath>

#include "tabletop_core/grid_types.h"
#include "tabletop_core/shape_drag.h"
#include "tabletop_core/shape_size.h"
#include "tabletop_core/spell_area.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/drawing/drawing_layer.h"

namespace app {

using tabletop::DrawingKind;
using tabletop::WorldPoint;

namespace {

bool dragsBox(DrawingKind kind) {
  switch (kind) {
    case DrawingKind::rect:
    case DrawingKind::ellipse:
    case DrawingKind::triangle:
    case DrawingKind::star:
    case DrawingKind::cross:
    case DrawingKind::hexagon:
      return true;
    default:
      return false;
  }
}

// Scales the colour's own opacity instead of replacing it: half-opaque with alpha 0.6 comes out at
// 0.3.
QColor previewColor(std::uint32_t argb, double alpha) {
  QColor color = QColor::fromRgba(argb);
  color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
  return color;
}

// Needs at least one corner, since it starts from the front; PolygonPreview::render returns early
// when there is none.
QPainterPath polygonPath(const std::vector<WorldPoint>& corners) {
  QPainterPath path;
  path.moveTo(corners.front().x(), corners.front().y());
  for (std::size_t i = 1; i < corners.size(); ++i) path.lineTo(corners[i].x(), corners[i].y());
  return path;
}

}  // namespace

DrawingPreview::DrawingPreview(const TabletopCamera& camera, DrawingPreviewSetup setup, WorldPoint start)
    : _camera(camera),
      _setup(std::move(setup)),
      _start(start),
      _rawStart(start),
      _end(start),
      _last(start),
      _points{start} {}

// Measured from _start, so moveTo must settle the snapped or free start before calling this.
WorldPoint DrawingPreview::constrained(WorldPoint point) const {
  if (_setup.kind == DrawingKind::line || _setup.kind == DrawingKind::arrow) {
    return tabletop::constrained45(_start, point);
  }
  if (dragsBox(_setup.kind)) return tabletop::regularBoxEnd(_setup.kind, _start, point);
  return point;
}

void DrawingPreview::moveTo(WorldPoint point, bool alt, bool shift, double minStep) {
  _last = point;
  // For spell areas the start stays where the press put it and Shift has no effect; Alt goes to
  // the sizing instead.
  if (tabletop::isSpellArea(_setup.kind)) {
    _end = tabletop::SpellArea::sized(_start, point, _setup.grid, alt);
    return;
  }
  // Re-evaluated on every move, so that Alt frees or snaps both corners at once.
  const bool snapping = _setup.snap && !alt;
  _start = snapping ? _setup.grid.geometry().snapToCorner(_rawStart) : _rawStart;
  WorldPoint end = shift ? constrained(point) : point;
  // Snapping comes after the Shift constraint, so the grid corner has the last word when both
  // apply.
  if (snapping) end = _setup.grid.geometry().snapToCorner(end);
  _end = end;
  // Keeps the raw pointer position. A minStep of infinity adds nothing, which lets the caller
  // re-evaluate modifiers without growing the stroke.
  if (_setup.kind == DrawingKind::freehand && point.distanceTo(_points.back()) >= minStep) _points.push_back(point);
}

std::optional<tabletop::Drawing> DrawingPreview::drawing(std::string id, std::optional<std::string> authorId,
                                                         double minWorldSize) const {
  const DrawingKind kind = _setup.kind;
  std::vector<WorldPoint> points{_start, _end};
  if (kind == DrawingKind::text || kind == DrawingKind::polygon) return std::nullopt;
  if (kind == DrawingKind::freehand) {
    points = _points;
  } else if (kind == DrawingKind::line || kind == DrawingKind::arrow) {
    if (_start.distanceTo(_end) <= minWorldSize) return std::nullopt;
  } else if (dragsBox(kind)) {
    // Both sides must exceed the minimum: with a minimum of 2, a 10 by 2 box makes no drawing.
    // With the default of 0 only a box without width or height is refused.
    if (std::abs(_end.x() - _start.x()) <= minWorldSize || std::abs(_end.y() - _start.y()) <= minWorldSize) {
      return std::nullopt;
    }
  } else if (_last.distanceTo(_start) <= minWorldSize || _end == _start) {
    return std::nullopt;
  }
  return tabletop::Drawing(std::move(id), kind, std::move(points), _setup.color, _setup.width, std::move(authorId),
                           _setup.visibility,
                           {.fill = _setup.fill && tabletop::fills(kind),
                            .areaWidth = kind == DrawingKind::lineArea ? _setup.areaWidth : std::nullopt});
}

void DrawingPreview::render(QPainter& painter) {
  // The setup is fixed after construction and points are only appended, so these three positions
  // and the count tell whether the result changed. The last pointer belongs here because drawing
  // tests it. A gesture that makes no drawing is cached too.
  if (!_cache || _cache->start != _start || _cache->end != _end || _cache->last != _last ||
      _cache->count != _points.size()) {
    Cache next{.start = _start,
               .end = _end,
               .last = _last,
               .count = _points.size(),
               .drawing = drawing("preview", {}),
               .label = std::nullopt};
    if (next.drawing) next.label = tabletop::ShapeSize::label(*next.drawing, _setup.grid);
    _cache = std::move(next);
    ++_rebuilds;
  }
  if (!_cache->drawing) return;
  DrawingLayer::paintDrawing(painter, *_cache->drawing, _paint, {.grid = &_setup.grid});
  if (_cache->label) {
    // Asked for on each frame, outside the cache, so the label can follow a moved view while the
    // shape stays the same.
    const tabletop::WorldRect view = _setup.readableView ? _setup.readableView() : _cache->drawing->bounds();
    _ruler.paintShapeLabel(painter, *_cache->drawing, *_cache->label, view, _camera.state().zoom());
  }
}

PolygonPreview::PolygonPreview(const TabletopCamera& camera, std::uint32_t color, double width, bool fill)
    : _camera(camera), _color(color), _width(width), _fill(fill) {
  _stroke.setCapStyle(Qt::RoundCap);
  _stroke.setJoinStyle(Qt::RoundJoin);
  _ring.setColor(QColor::fromRgba(0xFFC9AA71));
}

void PolygonPreview::render(QPainter& painter) {
  if (_corners.empty()) return;
  painter.save();
  const QPainterPath open = polygonPath(_corners);
  // Only a copy is closed for the fill; the outline stays open, so the edge back to the first
  // corner isn't stroked.
  if (_fill && _corners.size() >= 3) {
    QPainterPath closed = open;
    closed.closeSubpath();
    painter.fillPath(closed, previewColor(_color, DrawingLayer::fillAlpha));
  }
  _stroke.setWidthF(_width);
  _stroke.setColor(QColor::fromRgba(_color));
  painter.setPen(_stroke);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(open);
  if (_hover) {
    const WorldPoint last = _corners.back();
    // Closing wins over Shift, and Shift over the free pointer, in line with where the next press
    // would lead.
    const WorldPoint to = _nearFirst ? _corners.front() : _shift ? tabletop::constrained45(last, *_hover) : *_hover;
    _stroke.setColor(previewColor(_color, 0.6));
    painter.setPen(_stroke);
    painter.drawLine(QPointF(last.x(), last.y()), QPointF(to.x(), to.y()));
  }
  if (_nearFirst) {
    // One screen pixel in world units, so the ring looks equally large at each zoom: at zoom 2 the
    // radius is 3.5 world units, or 7 pixels.
    const double unit = 1 / _camera.state().zoom();
    _ring.setWidthF(1.5 * unit);
    painter.setPen(_ring);
    painter.drawEllipse(QPointF(_corners.front().x(), _corners.front().y()), 7 * unit, 7 * unit);
  }
  painter.restore();
}

}  // namespace app
