/*
 * Paints the table's drawings (freehand lines, shapes, notes and spell templates) in list order,
 * leaving out those outside the view. Setters replace the drawings, grid, offsets or replacements
 * and ask for a new frame; update() then notes the camera, and render() decides for each drawing
 * whether a kept picture will do or paintDrawing() must run. Paths, glyphs, squares and labels sit
 * in function-local caches shared by all layers, while the pictures belong to one layer. These
 * caches and the polygon buffer have no lock, so all painting has to stay on one thread.
 */
#include "vtt_app/tabletop/drawing/drawing_layer.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "tabletop_core/covered_cells.h"
#include "tabletop_core/shape_outline.h"
#include "tabletop_core/spell_area.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/drawing/drawing_cache.h"
#include "vtt_app/tabletop/tokens/token_stamp_cache.h"

namespace app {

namespace {

const QColor textOutlineColour = QColor::fromRgba(0xFF141211);
const QColor labelFillColour = QColor::fromRgba(0xFFE6DCC8);

QPointF drawingPoint(tabletop::WorldPoint point) { return {point.x(), point.y()}; }
QRectF drawingRect(const tabletop::WorldRect& rect) {
  return {rect.left(), rect.top(), rect.width(), rect.height()};
}

// Scales the colour's own alpha instead of replacing it: alpha 0.5 times 0.5 gives 0.25. The clamp
// keeps a factor above 1 within range.
QColor timesAlpha(QColor colour, double factor) {
  colour.setAlphaF(static_cast<float>(std::clamp(colour.alphaF() * factor, 0.0, 1.0)));
  return colour;
}

// The cache is keyed by drawing alone, so the value carries the grid it was laid out for, and
// labelFor() can tell when it is out of date.
struct GridLabel {
  tabletop::GridConfiguration grid;
  OutlinedText text;
};

// One rect per covered cell for coveredSquares(), and the merged runs for painting, both tied to
// the grid they were computed with.
struct GridSquares {
  tabletop::GridConfiguration grid;
  std::vector<tabletop::WorldRect> rects;
  std::vector<QRectF> painted;  // the same as runs along the rows, filled in one call
};

// A function-local static is built on first use and then serves each layer and the static
// functions alike.
DrawingCache<QPainterPath>& drawingPaths() {
  static DrawingCache<QPainterPath> cache("drawing paths");
  return cache;
}
DrawingCache<NoteText>& drawingNotes() {
  static DrawingCache<NoteText> cache("drawing notes");
  return cache;
}
DrawingCache<GridLabel>& spellAreaLabels() {
  static DrawingCache<GridLabel> cache("spell area labels");
  return cache;
}
DrawingCache<GridSquares>& spellAreaSquares() {
  static DrawingCache<GridSquares> cache("spell area squares");
  return cache;
}

// One buffer for the closed outlines, reused by every paint on the UI thread.
const QPolygonF& polygonThrough(const std::vector<tabletop::WorldPoint>& points) {
  // The next call overwrites the result, so draw it before asking for another outline.
  static QPolygonF polygon;
  polygon.clear();
  for (const tabletop::WorldPoint& point : points) polygon.append(drawingPoint(point));
  return polygon;
}

// A drawing without a region, or a grid that is not square, gives an empty result, and that is
// cached like any other.
GridSquares squaresOf(const tabletop::Drawing& drawing, const tabletop::GridConfiguration& grid) {
  GridSquares squares{grid, {}, {}};
  if (!drawing.region() || grid.type() != tabletop::GridType::square) return squares;
  for (const tabletop::GridCell& cell : tabletop::coveredCells(*drawing.region(), grid.geometry())) {
    squares.rects.push_back(grid.geometry().cellBounds(cell));
    // Cells come row by row: a cell that continues the last run of its row widens it.
    const QRectF square = drawingRect(squares.rects.back());
    // Three neighbouring cells of 70 starting at x 0 end as one rect 210 wide. The comparison is
    // exact; if rounding made two edges differ, the square would simply start a run of its own and
    // paint the same area.
    if (!squares.painted.empty() && squares.painted.back().top() == square.top() &&
        squares.painted.back().right() == square.left()) {
      squares.painted.back().setRight(square.right());
    } else {
      squares.painted.push_back(square);
    }
  }
  return squares;
}

// Gives the cached squares, recomputed in place when the grid has changed. One grid is kept per
// drawing, so switching between two grids recomputes at each switch. The reference stays valid as
// the cache grows, because unordered_map does not move its elements and sweeping spares living
// drawings.
GridSquares& squaresFor(const tabletop::Drawing& drawing, const tabletop::GridConfiguration& grid) {
  GridSquares& entry = spellAreaSquares().get(drawing, [&] { return squaresOf(drawing, grid); });
  if (!(entry.grid == grid)) entry = squaresOf(drawing, grid);
  return entry;
}

// Works like squaresFor(). A drawing that has no label gets an empty text, which the callers test
// with isEmpty().
const OutlinedText& labelFor(const tabletop::Drawing& drawing, const tabletop::GridConfiguration& grid) {
  const auto layOut = [&] {
    return GridLabel{grid, OutlinedText::layOut(QString::fromStdString(tabletop::SpellArea::label(drawing, grid).value_or(
                                                    std::string())),
                                                QFont::DemiBold)};
  };
  GridLabel& label = spellAreaLabels().get(drawing, layOut);
  if (!(label.grid == grid)) label = layOut();
  return label.text;
}

// Bounds that just touch the view count as inside, so nothing on the edge is dropped.
bool outsideView(const tabletop::WorldRect& bounds, double margin, const tabletop::WorldRect& visible) {
  return bounds.left() - margin > visible.right() || bounds.right() + margin < visible.left() ||
         bounds.top() - margin > visible.bottom() || bounds.bottom() + margin < visible.top();
}

}  // namespace

DrawingLayer::DrawingLayer(const TabletopCamera& camera, tabletop::DrawingList drawings,
                           tabletop::GridConfiguration grid)
    : _camera(camera), _drawings(std::move(drawings)), _grid(std::move(grid)) {}

// Pictures are kept by storage identity: a drawing carried over unchanged from the old list keeps
// its picture, and those of all other drawings are dropped.
void DrawingLayer::setDrawings(tabletop::DrawingList drawings) {
  _drawings = std::move(drawings);
  std::unordered_set<const void*> kept;
  kept.reserve(_drawings->size());
  for (const tabletop::Drawing& drawing : *_drawings) kept.insert(drawing.identity());
  _pictures.keepOnly(kept);
  requestRender();
}

// Squares and labels in the shared caches are not cleared here; each notices the new grid when
// next asked for.
void DrawingLayer::setGrid(tabletop::GridConfiguration grid) {
  _grid = std::move(grid);
  // Templates' squares and labels follow the grid.
  _pictures.clear();
  requestRender();
}

// Offsets are keyed by drawing id and applied while painting. No picture is dropped, since
// pictures are made without offsets and moved drawings do not use them.
void DrawingLayer::setOffsets(std::unordered_map<std::string, tabletop::WorldOffset> offsets) {
  _offsets = std::move(offsets);
  requestRender();
}

// A replacement is painted in place of the listed drawing with the same id, at the same position
// in the order. The original's picture is kept for when the replacement goes.
void DrawingLayer::setReplacements(std::unordered_map<std::string, tabletop::Drawing> replacements) {
  _replacements = std::move(replacements);
  requestRender();
}

// Has to run before render() in each frame, because render() asks _view whether the view has held.
void DrawingLayer::update(double) {
  // Pictures only once the zoom and phase held since the last frame.
  _view.update(_camera.state());
}

void DrawingLayer::render(QPainter& painter) {
  // Reset before the early return, so a frame that paints nothing reports 0.
  _painted = 0;
  const tabletop::CameraState& camera = _camera.state();
  if (_drawings->empty() || camera.viewportSize().width() == 0 || camera.viewportSize().height() == 0) return;
  const tabletop::WorldRect visible = camera.visibleWorldBounds();
  // A template's squares and label reach past its outline, so it is kept until it is two cells out
  // of view: 140 for cells of 70.
  const double spellAreaMargin = 2 * _grid.cellSize();
  const bool pictured = _view.held();
  _pictures.nextFrame();
  // paintDrawing() leaves its own pen, brush and antialiasing behind; the restore at the end keeps
  // them from the painter's next user.
  painter.save();
  for (const tabletop::Drawing& listed : *_drawings) {
    const tabletop::Drawing* drawing = &listed;
    if (!_replacements.empty()) {
      if (auto found = _replacements.find(listed.id()); found != _replacements.end()) drawing = &found->second;
    }
    const tabletop::WorldOffset* offset = nullptr;
    if (!_offsets.empty()) {
      if (auto found = _offsets.find(listed.id()); found != _offsets.end()) offset = &found->second;
    }
    // Only drawings at rest are culled: the bounds of a moved one describe the place it came from,
    // not where it is shown.
    if (offset == nullptr) {
      const double margin = tabletop::isSpellArea(drawing->kind()) ? spellAreaMargin : 0;
      if (outsideView(drawing->bounds(), margin, visible)) continue;
      auto paint = [&](QPainter& onto) { paintDrawing(onto, *drawing, _paint, {.grid = &_grid}); };
      // The order of the tests matters: a moving view or a replaced drawing never reaches the
      // picture cache, so short-lived states leave no pictures there. When draw() returns false,
      // the drawing is painted directly.
      if (!(pictured && drawing == &listed && _pictures.draw(painter, listed, paintedExtent(listed, _grid), paint))) {
        paint(painter);
      }
    } else {
      // Shifted and shifted back, so the next drawing starts from the painter's original
      // transform.
      painter.translate(offset->dx(), offset->dy());
      paintDrawing(painter, *drawing, _paint, {.grid = &_grid});
      painter.translate(-offset->dx(), -offset->dy());
    }
    ++_painted;
  }
  painter.restore();
}

// Paints in layers: squares, translucent inside, outline, then label. With options.color set, just
// the shape is drawn in that one colour: no squares, fill or label, and a note becomes its filled
// box. The pen comes from the caller for reuse, so each property it needs is set again on every
// call.
void DrawingLayer::paintDrawing(QPainter& painter, const tabletop::Drawing& drawing, QPen& paint,
                                const DrawingPaintOptions& options) {
  using tabletop::DrawingKind;
  const QColor base = options.color.value_or(QColor::fromRgba(drawing.color()));
  const bool gmOnly = drawing.visibility() == tabletop::DrawingVisibility::gms;
  const double a = gmOnly ? hiddenOpacity : 1;
  painter.setRenderHint(QPainter::Antialiasing, true);
  if (drawing.kind() == DrawingKind::text) {
    if (options.color) {
      painter.fillRect(drawingRect(drawing.box()), *options.color);
      return;
    }
    const NoteText& note = noteText(drawing);
    note.text.paint(painter, drawingPoint(drawing.points().front()), note.fontSize, textOutlineColour, note.fill, a);
    return;
  }

  const bool spellArea = tabletop::isSpellArea(drawing.kind());
  // Without a grid a template still gets its fill and outline, but no squares or label.
  const bool templated = spellArea && !options.color && options.grid != nullptr;
  painter.setPen(Qt::NoPen);
  if (templated) {
    const std::vector<QRectF>& squares = squaresFor(drawing, *options.grid).painted;
    painter.setBrush(timesAlpha(base, squareAlpha * a));
    // Without antialiasing: the squares lie on cell lines, and plain rectangle fills are the raster
    // engine's cheapest work.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawRects(squares.data(), static_cast<int>(squares.size()));
    painter.setRenderHint(QPainter::Antialiasing, true);
  }
  // Templates are filled even when the drawing does not ask for it.
  if (!options.color && (drawing.fill() || spellArea)) {
    // The outline is stroked over the fill's edge, so the translucent inside needs no antialiasing of its
    // own, and a plain scanline fill costs a fraction of an antialiased one.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(timesAlpha(base, (spellArea ? spellAreaFillAlpha : fillAlpha) * a));
    if (drawing.kind() == DrawingKind::rect) {
      painter.drawRect(drawingRect(drawing.box()));
    } else if (drawing.kind() == DrawingKind::ellipse) {
      painter.drawEllipse(drawingRect(drawing.box()));
    } else if (drawing.region()) {
      painter.drawPolygon(polygonThrough(*drawing.region()));
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
  }

  const QColor stroke = gmOnly ? timesAlpha(base, hiddenOpacity) : base;
  const double width = drawing.width() + options.extraWidth;
  paint.setStyle(Qt::SolidLine);
  // Not cosmetic, so the width is in world units and lines grow with the zoom.
  paint.setCosmetic(false);
  paint.setColor(stroke);
  paint.setWidthF(width);
  paint.setCapStyle(Qt::RoundCap);
  paint.setJoinStyle(Qt::RoundJoin);
  painter.setPen(paint);
  painter.setBrush(Qt::NoBrush);
  const std::vector<tabletop::WorldPoint>& points = drawing.points();
  switch (drawing.kind()) {
    case DrawingKind::freehand:
      // A single point has no segment to stroke, so it becomes a dot as wide as the line: width 4
      // gives radius 2.
      if (points.size() == 1) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(stroke);
        painter.drawEllipse(drawingPoint(points.front()), width / 2, width / 2);
      } else {
        // The path depends on the points alone; colour and width are in the pen, so one cached
        // path serves each way of painting this drawing.
        painter.drawPath(drawingPaths().get(drawing, [&] {
          QPainterPath path(drawingPoint(points.front()));
          for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(drawingPoint(points[i]));
          return path;
        }));
      }
      break;
    case DrawingKind::line:
      painter.drawLine(drawingPoint(points.front()), drawingPoint(points.back()));
      break;
    case DrawingKind::rect:
      painter.drawRect(drawingRect(drawing.box()));
      break;
    case DrawingKind::ellipse:
      painter.drawEllipse(drawingRect(drawing.box()));
      break;
    case DrawingKind::arrow: {
      const std::vector<tabletop::Polyline>& strokes = drawing.strokes();
      painter.drawLine(drawingPoint(strokes[0].front()), drawingPoint(strokes[0].back()));
      // The second stroke, if there is one, is a closed outline, filled in the line's colour as
      // well as stroked.
      if (strokes.size() > 1) {
        painter.setBrush(stroke);
        painter.drawPolygon(polygonThrough(strokes[1]));
      }
      break;
    }
    case DrawingKind::cross:
      for (const tabletop::Polyline& line : drawing.strokes()) {
        painter.drawLine(drawingPoint(line.front()), drawingPoint(line.back()));
      }
      break;
    // The remaining kinds, templates among them, are outlined by their region; one without a
    // region gets no outline.
    default:
      if (drawing.region()) painter.drawPolygon(polygonThrough(*drawing.region()));
      break;
  }
  // Last, so that neither fill nor outline covers the text.
  if (templated) paintLabel(painter, drawing, *options.grid, a);
}

// The reference points into the shared cache, so asking for the same drawing with another grid
// changes what it refers to. Empty for grids that are not square.
const std::vector<tabletop::WorldRect>& DrawingLayer::coveredSquares(const tabletop::Drawing& drawing,
                                                                     const tabletop::GridConfiguration& grid) {
  return squaresFor(drawing, grid).rects;
}

// Colour and font size come from the drawing itself, which is immutable, so unlike the labels this
// entry needs no check against the grid. A missing text is laid out as an empty one.
const NoteText& DrawingLayer::noteText(const tabletop::Drawing& drawing) {
  return drawingNotes().get(drawing, [&] {
    return NoteText{OutlinedText::layOut(QString::fromStdString(drawing.text().value_or(std::string())), QFont::Normal),
                    QColor::fromRgba(drawing.color()), drawing.width() * noteFontPerWidth};
  });
}

// Gives the label's top-left corner, centred beyond the template's last point. For an end at (100,
// 0), along (1, 0) and a label of 40 × 20, the centre is 0.6 * 40 = 24 further on, at (124, 0),
// and the corner at (104, -10). The factor 0.6 instead of 0.5 leaves a small gap to the end point.
tabletop::WorldPoint DrawingLayer::labelAnchor(const tabletop::Drawing& drawing, QSizeF size) {
  const tabletop::WorldPoint end = drawing.points().back();
  const tabletop::WorldOffset along = tabletop::segmentAxes(drawing.points().front(), end).along;
  const tabletop::WorldPoint centre = end + along * (0.6 * std::max(size.width(), size.height()));
  return {centre.x() - size.width() / 2, centre.y() - size.height() / 2};
}

void DrawingLayer::paintLabel(QPainter& painter, const tabletop::Drawing& drawing,
                              const tabletop::GridConfiguration& grid, double opacity) {
  const OutlinedText& label = labelFor(drawing, grid);
  if (label.isEmpty()) return;
  const double fontSize = grid.cellSize() * labelFontPerCell;
  const tabletop::WorldPoint at = labelAnchor(drawing, label.sizeAt(fontSize));
  label.paint(painter, drawingPoint(at), fontSize, textOutlineColour, labelFillColour, opacity);
}

// Covers what paintDrawing() paints for this drawing with a grid and no colour override, for use
// as the picture's area. The label's font size and anchor repeat those of paintLabel(), so the two
// must change together, and anything newly painted outside the bounds has to be added here.
QRectF DrawingLayer::paintedExtent(const tabletop::Drawing& drawing, const tabletop::GridConfiguration& grid) {
  if (drawing.kind() == tabletop::DrawingKind::text) {
    const NoteText& note = noteText(drawing);
    return note.text.isEmpty() ? QRectF() : note.text.boundsAt(drawingPoint(drawing.points().front()), note.fontSize);
  }
  QRectF extent = drawingRect(drawing.bounds());
  if (tabletop::isSpellArea(drawing.kind())) {
    // The squares are whole cells, so they can stick out beyond the outline's bounds.
    for (const QRectF& square : squaresFor(drawing, grid).painted) extent |= square;
    const OutlinedText& label = labelFor(drawing, grid);
    if (!label.isEmpty()) {
      const double fontSize = grid.cellSize() * labelFontPerCell;
      extent |= label.boundsAt(drawingPoint(labelAnchor(drawing, label.sizeAt(fontSize))), fontSize);
    }
  }
  return extent;
}

// In the order paths, notes, labels, squares. Entries whose drawings are gone still count until a
// sweep drops them.
std::vector<std::size_t> DrawingLayer::cacheSizes() {
  return {drawingPaths().size(), drawingNotes().size(), spellAreaLabels().size(), spellAreaSquares().size()};
}

}  // namespace app
