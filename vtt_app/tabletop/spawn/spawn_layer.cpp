/*
 * Paints the spawn areas in world coordinates, with borders, handles and text kept at a constant
 * screen size by cosmetic pens or by dividing by the zoom. Each frame takes the areas, the
 * selection and the highlight from `TableSpawns`, and the rectangle of the area being edited from
 * the active tool, which stands in for the stored one. Changes in `TableSpawns` only request a
 * render; nothing is carried between frames for drawing except the pen and the name's text layout.
 * `_drawn` is rebuilt along the way as a record of the frame.
 */
#include "vtt_app/tabletop/spawn/spawn_layer.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/spawn/spawn_tool.h"
#include "vtt_app/tabletop/spawn/table_spawns.h"
#include "vtt_app/ui/theme.h"

namespace app {

using tabletop::RectCorner;
using tabletop::WorldPoint;
using tabletop::WorldRect;

namespace {

const QColor spawnHalo = QColor::fromRgba(0xFF141211);
const QColor spawnHandle = QColor::fromRgba(0xFFE6DCC8);
constexpr double spawnDash = 8;  // screen pixels on, then as many off
// Limits the name's text, in screen pixels; the chip's padding comes on top.
constexpr double spawnChipWidth = 240;

QColor spawnAlpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

// The dashes of one edge from `from` to `to` (axis-aligned), each starting a whole period from `from`,
// limited to the part of the edge inside `view`.
void spawnEdgeDashes(QVector<QLineF>& lines, WorldPoint from, WorldPoint to, double dash, const WorldRect& view) {
  // One of the two differences is zero, so their absolute sum is the length and (ux, uy) is a step
  // of 1 or -1 along one axis. A slanted edge would break both.
  const double dx = to.x() - from.x();
  const double dy = to.y() - from.y();
  const double length = std::abs(dx) + std::abs(dy);
  if (length <= 0) return;
  const double ux = dx / length;
  const double uy = dy / length;
  // The stretch of the edge the view shows, as distances from `from`.
  double first = 0;
  double last = length;
  if (ux != 0) {
    // The margin of one dash keeps an edge that lies just outside the view, since its pen can
    // still reach in.
    if (from.y() < view.top() - dash || from.y() > view.bottom() + dash) return;
    // An edge running left has ux = -1, which swaps the two ends, hence the min and max. From x =
    // 100 to 0 with a view of 20 to 60 and a dash of 2, a is 82 and b is 38, so the stretch is 38
    // to 82.
    const double a = (view.left() - dash - from.x()) * ux;
    const double b = (view.right() + dash - from.x()) * ux;
    first = std::max(first, std::min(a, b));
    last = std::min(last, std::max(a, b));
  } else {
    if (from.x() < view.left() - dash || from.x() > view.right() + dash) return;
    const double a = (view.top() - dash - from.y()) * uy;
    const double b = (view.bottom() + dash - from.y()) * uy;
    first = std::max(first, std::min(a, b));
    last = std::min(last, std::max(a, b));
  }
  if (first > last) return;
  const double period = 2 * dash;
  // Rounding down to a whole period pins the pattern to the edge's start, so the dashes don't
  // crawl as the view pans. With a dash of 8 and `first` at 37, drawing starts at 32. The last
  // dash is cut at the edge's end.
  for (double at = std::floor(first / period) * period; at < last; at += period) {
    const double end = std::min(at + dash, length);
    lines.append(QLineF(from.x() + ux * at, from.y() + uy * at, from.x() + ux * end, from.y() + uy * end));
  }
}

}  // namespace

SpawnLayer::SpawnLayer(const TabletopCamera& camera, TableSpawns& spawns, SpawnLayerInputs inputs)
    : _camera(camera), _spawns(spawns), _inputs(std::move(inputs)) {
  setPriority(-2);
  _stroke.setCosmetic(true);
  _stroke.setJoinStyle(Qt::MiterJoin);
  // The callbacks ignore the value they are given, because `render` reads the current state
  // itself.
  _areasListening = _spawns.areas().listen([this](const tabletop::SpawnAreaList&) { requestRender(); });
  _selectionListening = _spawns.selectedId().listen([this](const std::optional<std::string>&) { requestRender(); });
  _highlightListening = _spawns.highlightId().listen([this](const std::optional<std::string>&) { requestRender(); });
}

SpawnLayer::~SpawnLayer() = default;

// Everything here is axis-aligned: drawn without antialiasing it stays crisp, and Qt's antialiased fill of
// a scaled rectangle costs some fifty times as much.
void SpawnLayer::paintArea(QPainter& painter, const WorldRect& rect, const tabletop::CameraState& camera) {
  // Only this hint is put back; the border's pen stays set on the painter when any dash was drawn.
  const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::Antialiasing, false);
  paintAreaSharp(painter, rect, camera);
  painter.setRenderHint(QPainter::Antialiasing, antialiased);
}

void SpawnLayer::paintAreaSharp(QPainter& painter, const WorldRect& rect, const tabletop::CameraState& camera) {
  const double zoom = camera.zoom();
  const QColor green = QColor::fromRgba(areaColor);
  painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), rect.height()), spawnAlpha(green, 0.16));
  // In world units: at zoom 2 a dash is 4 units long, which is 8 pixels on screen.
  const double dash = spawnDash / zoom;
  const WorldRect view = camera.visibleWorldBounds();
  QVector<QLineF> lines;
  const WorldPoint topLeft(rect.left(), rect.top());
  const WorldPoint topRight(rect.right(), rect.top());
  const WorldPoint bottomRight(rect.right(), rect.bottom());
  const WorldPoint bottomLeft(rect.left(), rect.bottom());
  spawnEdgeDashes(lines, topLeft, topRight, dash, view);
  spawnEdgeDashes(lines, topRight, bottomRight, dash, view);
  spawnEdgeDashes(lines, bottomRight, bottomLeft, dash, view);
  spawnEdgeDashes(lines, bottomLeft, topLeft, dash, view);
  // The fill is already painted, so a view deep inside an area shows the tint without a border.
  if (lines.isEmpty()) return;
  QPen pen(green, 2);
  pen.setCosmetic(true);
  // Qt's default square cap would add half the pen's width at both ends, turning 8 on and 8 off
  // into 10 on and 6 off.
  pen.setCapStyle(Qt::FlatCap);
  painter.setPen(pen);
  painter.drawLines(lines);
}

// The pens are cosmetic: their widths are screen pixels at every zoom.
void SpawnLayer::outline(QPainter& painter, const WorldRect& rect, QColor color) {
  const QRectF box(rect.left(), rect.top(), rect.width(), rect.height());
  painter.setBrush(Qt::NoBrush);
  // The wide dark line goes first and the coloured one over its middle, leaving (3.5 - 1.5) / 2 =
  // 1 pixel of halo on each side.
  _stroke.setColor(spawnAlpha(spawnHalo, 0.8));
  _stroke.setWidthF(3.5);
  painter.setPen(_stroke);
  painter.drawRect(box);
  _stroke.setColor(color);
  _stroke.setWidthF(1.5);
  painter.setPen(_stroke);
  painter.drawRect(box);
}

void SpawnLayer::render(QPainter& painter) {
  // Cleared before the early returns, so a hidden layer reports an empty frame and not the
  // previous one.
  _drawn = {};
  if (!_inputs.shown()) return;
  const tabletop::CameraState& camera = _camera.state();
  SpawnTool* const tool = _inputs.activeTool();
  const std::optional<tabletop::SpawnArea> editing = tool != nullptr ? tool->editing() : std::nullopt;
  // Matches by id, so the fill, the outlines and the handles all follow the same live rectangle
  // during an edit.
  const auto shownRect = [&editing](const tabletop::SpawnArea& area) {
    return editing && editing->id() == area.id() ? editing->rect() : area.rect();
  };

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const tabletop::SpawnArea& area : *_spawns.areas().value()) {
    paintAreaSharp(painter, shownRect(area), camera);
    _drawn.areas.push_back(area.id());
  }
  if (tool == nullptr) {
    painter.restore();
    return;
  }

  const double zoom = camera.zoom();
  const double pixel = 1 / zoom;
  const std::optional<tabletop::SpawnArea> selected = _spawns.selectedArea();
  // An area both highlighted and selected gets only the selection's outline, and
  // `_drawn.highlighted` stays empty.
  if (const std::optional<tabletop::SpawnArea> highlighted = _spawns.byId(_spawns.highlightId().value());
      highlighted && (!selected || selected->id() != highlighted->id())) {
    outline(painter, shownRect(*highlighted), QColor::fromRgba(highlightColor));
    _drawn.highlighted = highlighted->id();
  }
  if (!selected) {
    painter.restore();
    return;
  }
  const WorldRect rect = shownRect(*selected);
  outline(painter, rect, QColor::fromRgba(selectedColor));
  _drawn.selected = selected->id();

  const std::optional<RectCorner> dragged = tool->draggedCorner();
  const std::optional<RectCorner> hovered = tool->hoveredCorner();
  painter.setPen(Qt::NoPen);
  for (RectCorner corner : {RectCorner::topLeft, RectCorner::topRight, RectCorner::bottomRight, RectCorner::bottomLeft}) {
    // An empty optional equals no corner, so without a drag or hover all four handles are small.
    const bool big = corner == dragged || corner == hovered;
    // Half the handle's side in world units: a small handle at zoom 2 gives 8 / 2 / 2 = 2.
    const double half = (big ? 10 : 8) / 2.0 * pixel;
    const double rim = 1.5 * pixel;
    const WorldPoint at = tabletop::pointOf(corner, rect);
    // The halo square is painted first and the handle over it, which leaves a rim of 1.5 pixels.
    painter.fillRect(QRectF(at.x() - half - rim, at.y() - half - rim, 2 * (half + rim), 2 * (half + rim)), spawnHalo);
    painter.fillRect(QRectF(at.x() - half, at.y() - half, 2 * half, 2 * half),
                     corner == dragged ? QColor::fromRgba(selectedColor) : spawnHandle);
    // Recorded without the rim.
    _drawn.handles.push_back(WorldRect::fromLTRB(at.x() - half, at.y() - half, at.x() + half, at.y() + half));
  }

  const QString label = TableSpawns::fitName(QString::fromStdString(_spawns.labelOf(*selected)));
  paintChip(painter, label, {rect.left(), rect.top()}, zoom);
  _drawn.chip = label;
  painter.restore();
}

void SpawnLayer::paintChip(QPainter& painter, const QString& text, WorldPoint corner, double zoom) {
  QFont font = appTheme().text.labelSmall.font();
  font.setPixelSize(11);
  font.setWeight(QFont::Medium);
  // The text alone decides whether the layout is reused, so the font and the width limit must stay
  // constant while a layout is kept.
  if (!_chip.layout || _chip.text != text) {
    // Names come from other GMs: always plain text, one line, cut with an ellipsis.
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, spawnChipWidth);
    QStaticText layout(shown);
    layout.setTextFormat(Qt::PlainText);
    layout.prepare(QTransform(), font);
    _chip.layout = layout;
    // Keeps the uncut text. Storing the shortened one would never match a long name again and
    // would lay it out at every frame.
    _chip.text = text;
  }
  const QSizeF size = _chip.layout->size();
  painter.save();
  painter.translate(corner.x(), corner.y());
  // Cancels the zoom after moving to the corner in world units, so the numbers below are screen
  // pixels from that corner.
  painter.scale(1 / zoom, 1 / zoom);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  // Starting 6 pixels in clears a small corner handle, which reaches 4 + 1.5 = 5.5. The text at
  // (12, 9) then has 6 pixels of padding left and right, and 3 above and below.
  box.addRoundedRect(QRectF(6, 6, size.width() + 12, size.height() + 6), 4, 4);
  painter.fillPath(box, spawnAlpha(spawnHalo, 0.85));
  painter.setFont(font);
  painter.setPen(spawnHandle);
  painter.drawStaticText(QPointF(12, 9), *_chip.layout);
  painter.restore();
}

// The callbacks capture `this`, so they are cancelled here. Only the constructor subscribes, so
// the layer hears no further changes afterwards.
void SpawnLayer::onRemove() {
  _areasListening.cancel();
  _selectionListening.cancel();
  _highlightListening.cancel();
  _chip = {};
}

}  // namespace app
