/*
 * Turns pointer strokes into fog regions that reveal or hide a brush stroke, circle or rectangle.
 * FogTool handles the input and keeps one FogShapePreview in the overlay per stroke. The preview
 * holds the geometry, and its committed() decides the shape both for the picture on screen and for
 * the region handed to _onRegion. Moves and the release refresh the preview's grid before its
 * point, so snapping follows the Alt key. A long brush stroke is committed as several regions.
 */
#include "vtt_app/tabletop/tools/fog_tool.h"

#include <algorithm>
#include <cmath>

#include "tabletop_core/grid_snap.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/fog/fog_layer.h"
#include "vtt_app/tabletop/layers/layer_component.h"
#include "vtt_app/tabletop/scene/scene_store.h"

namespace app {

using tabletop::FogOperation;
using tabletop::FogShape;
using tabletop::WorldPoint;
using tabletop::WorldRect;

FogShapePreview::FogShapePreview(const TabletopCamera& camera, WorldPoint start, FogBrush brush, FogOperation operation,
                                 double radius, double cell)
    : _camera(camera),
      _start(start),
      _end(start),
      _brush(brush),
      _operation(operation),
      _radius(radius),
      _cell(cell),
      _points{start} {}

void FogShapePreview::moveTo(WorldPoint point, double minStep) {
  _end = point;
  // Only a brush collects points; the other shapes need just start and end. A point nearer than
  // minStep to the last one kept is left out, though _end still follows the pointer. _points
  // starts with the press, so back() is valid.
  if (_brush == FogBrush::brush && point != _points.back() && point.distanceTo(_points.back()) >= minStep) {
    _points.push_back(point);
  }
}

std::optional<FogShape> FogShapePreview::committed(double x) const {
  // x is the slack in world units: a pointer that strayed no further than this on either axis
  // still counts as a click.
  const bool click = std::abs(_end.x() - _start.x()) <= x && std::abs(_end.y() - _start.y()) <= x;
  // With a grid, a thin drag still makes a box: 100 wide and 2 high with x = 4 goes to
  // GridSnap::cells. Without one, shape() turns the same drag down, and since it is no click the
  // result is empty.
  if (_brush == FogBrush::rectangle && !click && _grid) {
    return tabletop::FogRect(tabletop::GridSnap::cells(_start, _end, _grid->geometry()));
  }
  std::optional<FogShape> made = shape(x);
  if (!made && click) return clickShape();
  return made;
}

std::optional<FogShape> FogShapePreview::shape(double x) const {
  switch (_brush) {
    case FogBrush::brush:
      // A single point is enough for a stroke, so a brush click never needs clickShape().
      return tabletop::FogStroke(_points, _radius);
    case FogBrush::circle: {
      // Straight distance, unlike the click test: 3 across and 3 down with x = 4 is about 4.24
      // long, so it makes a circle from the drag although both axes are within the slack.
      if (_end.distanceTo(_start) <= x) return std::nullopt;
      if (_grid) {
        const tabletop::SnappedCircle circle = tabletop::GridSnap::circle(_start, _end, _grid->geometry());
        return tabletop::FogCircle(circle.centre, circle.radius);
      }
      return tabletop::FogCircle(_start, _start.distanceTo(_end));
    }
    case FogBrush::rectangle:
      if (std::abs(_end.x() - _start.x()) <= x || std::abs(_end.y() - _start.y()) <= x) return std::nullopt;
      if (_grid) return tabletop::FogRect(tabletop::GridSnap::cells(_start, _end, _grid->geometry()));
      return tabletop::FogRect(WorldRect::fromPoints(_start, _end));
  }
  return std::nullopt;
}

std::optional<FogShape> FogShapePreview::clickShape() const {
  switch (_brush) {
    case FogBrush::rectangle:
      return tabletop::FogRect(tabletop::GridSnap::clickedBox(_start, geometry(), _cell));
    case FogBrush::circle: {
      const tabletop::SnappedCircle circle = tabletop::GridSnap::clickedCircle(_start, geometry(), _cell);
      return tabletop::FogCircle(circle.centre, circle.radius);
    }
    case FogBrush::brush:
      return std::nullopt;
  }
  return std::nullopt;
}

void FogShapePreview::render(QPainter& painter) {
  const double unit = 1 / _camera.state().zoom();
  // The same 4 px slack as in commit(), so the picture and the committed region agree on what is a
  // click. At zoom 2 it is 2 world units.
  const std::optional<FogShape> made = committed(4 * unit);
  if (!made) return;
  QColor color = QColor::fromRgba(_operation == FogOperation::reveal ? FogTool::revealColor : FogTool::hideColor);
  painter.save();
  painter.setBrush(Qt::NoBrush);
  if (const auto* stroke = made->as<tabletop::FogStroke>()) {
    color.setAlphaF(0.4F);
    _stroke.setColor(color);
    // The points are the middle of the stroke, so the pen is twice the radius wide; the other
    // shapes get an outline 2 px wide at any zoom.
    _stroke.setWidthF(2 * stroke->radius());
    _stroke.setCapStyle(Qt::RoundCap);
    _stroke.setJoinStyle(Qt::RoundJoin);
    painter.setPen(_stroke);
    painter.drawPath(FogLayer::strokePath(*stroke));
  } else {
    _stroke.setColor(color);
    _stroke.setWidthF(2 * unit);
    _stroke.setCapStyle(Qt::FlatCap);
    _stroke.setJoinStyle(Qt::MiterJoin);
    painter.setPen(_stroke);
    if (const auto* rect = made->as<tabletop::FogRect>()) {
      const WorldRect& r = rect->rect();
      painter.drawRect(QRectF(r.left(), r.top(), r.width(), r.height()));
    } else if (const auto* circle = made->as<tabletop::FogCircle>()) {
      painter.drawEllipse(QPointF(circle->center().x(), circle->center().y()), circle->radius(), circle->radius());
    }
  }
  painter.restore();
}

FogTool::FogTool(ToolContext& context, std::function<void(tabletop::FogRegion)> onRegion)
    : TabletopTool(context), _onRegion(std::move(onRegion)) {
  // The words of statusHint() depend on both values, so a change of either has to announce a new
  // hint.
  _brushListening = brush.listen([this](FogBrush) { hintChanged(); });
  _operationListening = operation.listen([this](FogOperation) { hintChanged(); });
}

FogTool::~FogTool() = default;

double FogTool::unit() const { return 1 / context().camera().state().zoom(); }

void FogTool::onPointerDown(const ToolPointerEvent& event) {
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  if (!event.primary() || !scene) return;
  // Drops a stroke still open, so there is one preview at most.
  onPointerCancel();
  _sceneId = scene->id();
  _continued = false;
  const double cell = scene->grid().cellSize();
  // The size counts cells across: size 2 on 50-unit cells gives a radius of 2 * 50 / 2 = 50. The
  // operation is fixed here, so X pressed during a stroke takes effect with the next one.
  startPreview(event.worldPoint, operation.value(), size.value() * cell / 2, cell);
  snapPreview(event.alt);
}

void FogTool::startPreview(WorldPoint point, FogOperation op, double radius, double cell) {
  _preview = context().overlay().insert(
      std::make_unique<FogShapePreview>(context().camera(), point, brush.value(), op, radius, cell));
}

void FogTool::snapPreview(bool alt) {
  if (_preview == nullptr) return;
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  _preview->setGrid(scene && context().snapsNow(alt) ? std::optional<tabletop::GridConfiguration>(scene->grid())
                                                     : std::nullopt);
}

void FogTool::onPointerMove(const ToolPointerEvent& event) {
  if (_preview == nullptr) return;
  snapPreview(event.alt);
  // Kept points lie at least half a radius apart, and no less than 2 px: at zoom 1, radius 50
  // gives steps of 25 units and radius 3 steps of 2.
  _preview->moveTo(event.worldPoint, std::max(_preview->radius() / 2, 2 * unit()));
  if (_preview->points().size() < maxStrokePoints) return;
  // A full stroke is committed and a new one starts at its last point, so the two join without a
  // gap. The values are copied out first because the old preview must not be read after
  // removeFromParent().
  commit(*_preview);
  const WorldPoint last = _preview->points().back();
  const FogOperation op = _preview->operation();
  const double radius = _preview->radius();
  const double cell = _preview->cell();
  _preview->removeFromParent();
  _preview = nullptr;
  _continued = true;
  startPreview(last, op, radius, cell);
  snapPreview(event.alt);
}

void FogTool::onPointerUp(const ToolPointerEvent& event) {
  if (_preview == nullptr) return;
  snapPreview(event.alt);
  // The tiny step keeps the release point however close it is to the last one, so a brush stroke
  // ends where the pointer did.
  _preview->moveTo(event.worldPoint, 1e-9);
  // After a split, a preview with one point covers only ground the region before it already has,
  // so it is dropped.
  if (!_continued || _preview->points().size() > 1) commit(*_preview);
  onPointerCancel();
}

void FogTool::onPointerCancel() {
  if (_preview != nullptr) {
    _preview->removeFromParent();
    _preview = nullptr;
  }
  _sceneId.reset();
  _continued = false;
}

void FogTool::commit(const FogShapePreview& preview) {
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  // A stroke begun on another scene is dropped without a message.
  if (!scene || scene->id() != _sceneId) return;
  std::optional<FogShape> made = preview.committed(4 * unit());
  // Only an unsnapped rectangle that is thin on one axis gets here: a brush makes a shape from any
  // drag, and too short a circle counts as a click.
  if (!made) {
    context().refuse("Drag a wider box, or click for a square");
    return;
  }
  std::string regionId = idSource ? idSource() : scene->fog().nextId();
  if (_onRegion) _onRegion(tabletop::FogRegion(std::move(regionId), preview.operation(), std::move(*made)));
}

KeyResult FogTool::onKeyEvent(const platform::KeyEvent& event) {
  if (!event.down) return KeyResult::ignored;
  // Esc is claimed only during a stroke; otherwise it is passed on as ignored.
  if (event.key == Qt::Key_Escape && _preview != nullptr) {
    onPointerCancel();
    return KeyResult::handled;
  }
  constexpr Qt::KeyboardModifiers held = Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier;
  // Plain X only, so combinations such as Ctrl+X are passed on.
  if (event.key == Qt::Key_X && (event.modifiers & held) == Qt::NoModifier) {
    operation.set(operation.value() == FogOperation::reveal ? FogOperation::hide : FogOperation::reveal);
    return KeyResult::handled;
  }
  return KeyResult::ignored;
}

// Lets Alt switch snapping at once while the pointer rests, without waiting for a move.
void FogTool::onModifiersChanged() { snapPreview(context().modifiers.testFlag(Qt::AltModifier)); }

StatusHint FogTool::statusHint() const {
  const QString word = operation.value() == FogOperation::reveal ? QStringLiteral("reveal") : QStringLiteral("hide");
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  const QString distance = scene ? QString::fromStdString(scene->grid().formatDistance(scene->grid().distancePerCell()))
                                 : QStringLiteral("one cell");
  // Asks as if Alt were up, since the hint itself offers Alt as the way to turn snapping off.
  const QString click = context().snapsNow(false) ? QStringLiteral("one cell")
                                                  : QStringLiteral("a ") + distance + QStringLiteral(" square");
  switch (brush.value()) {
    case FogBrush::brush:
      return {QStringLiteral("Drag to ") + word + QStringLiteral(" with the brush · click for one dab"),
              {{"X", "reveal/hide"}}};
    case FogBrush::circle:
      return {QStringLiteral("Drag from the centre to ") + word + QStringLiteral(" a circle · click for a ") +
                  distance + QStringLiteral(" radius"),
              {{"X", "reveal/hide"}, {"Alt", "no snap"}}};
    case FogBrush::rectangle:
      break;
  }
  return {QStringLiteral("Drag to ") + word + QStringLiteral(" a rectangle · click for ") + click,
          {{"X", "reveal/hide"}, {"Alt", "no snap"}}};
}

void FogTool::deactivate() { onPointerCancel(); }

void FogTool::dispose() {
  _preview = nullptr;
  // Both listeners capture this tool, so they are stopped before it goes; a later change of brush
  // or operation then no longer calls into it.
  _brushListening.cancel();
  _operationListening.cancel();
}

}  // namespace app
