/*
 * Turns a press, moves and a release on a drawing's handle into at most one committed update. The
 * press copies the selected drawing and the gesture's start into `_resize`. Moves past the
 * threshold compute a preview from that copy, not from the previous preview, and hand it to the
 * drawing layer as a replacement. The release puts the preview's points on the drawing as the
 * scene then holds it. Handles, box and hit tests read the preview first, so they follow the drag,
 * and both release and cancel clear the gesture through `finish`.
 */
#include "vtt_app/tabletop/drawing/drawing_resizer.h"

#include <QGuiApplication>

#include "tabletop_core/drawing_resize.h"
#include "tabletop_core/spell_area.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/drawing/drawing_layer.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/scene/scene_store.h"

namespace app {

namespace {

// The cursor lies along the diagonal through the corner, so opposite corners share one.
Qt::CursorShape cornerCursor(tabletop::RectCorner corner) {
  return corner == tabletop::RectCorner::topLeft || corner == tabletop::RectCorner::bottomRight ? Qt::SizeFDiagCursor
                                                                                               : Qt::SizeBDiagCursor;
}

}  // namespace

DrawingResizer::DrawingResizer(ToolContext& context, std::function<void(const tabletop::DrawingEdit&)> onCommit)
    : _context(context), _onCommit(std::move(onCommit)) {}

double DrawingResizer::zoom() const { return _context.camera().state().zoom(); }

// Looked up on each call and null while the world has no bridge, so callers test it before use.
DrawingLayer* DrawingResizer::layer() const {
  SceneBridge* bridge = _context.world().bridge();
  return bridge != nullptr ? bridge->drawingLayer() : nullptr;
}

std::optional<tabletop::Drawing> DrawingResizer::target() const {
  const std::optional<tabletop::SceneModel>& scene = _context.scene().value();
  const std::vector<std::string>& ids = _context.selection.value().ids();
  if (!scene || ids.size() != 1 || !_context.world().isLayerVisible(tabletop::SceneLayer::drawing)) return std::nullopt;
  for (const tabletop::Drawing& drawing : *scene->drawings()) {
    if (drawing.id() != ids.front()) continue;
    if (!_context.canEditDrawing(drawing)) return std::nullopt;
    if (drawing.kind() == tabletop::DrawingKind::freehand && drawing.points().size() < 2) return std::nullopt;
    return drawing;
  }
  return std::nullopt;
}

std::optional<tabletop::Drawing> DrawingResizer::preview() const {
  return _resize ? _resize->preview : std::nullopt;
}

// The preview wins during a drag; before it exists, the drawing is read afresh from the scene.
std::optional<tabletop::Drawing> DrawingResizer::shown() const {
  if (std::optional<tabletop::Drawing> previewed = preview()) return previewed;
  return target();
}

std::vector<tabletop::WorldPoint> DrawingResizer::handles() const {
  const std::optional<tabletop::Drawing> drawing = shown();
  if (!drawing) return {};
  // A template's only handle is its last point; its first point, the origin, is not one.
  if (tabletop::isSpellArea(drawing->kind())) return {drawing->points().back()};
  const tabletop::WorldRect rect = tabletop::DrawingResize::resizeBox(*drawing);
  return {tabletop::pointOf(tabletop::RectCorner::topLeft, rect), tabletop::pointOf(tabletop::RectCorner::topRight, rect),
          tabletop::pointOf(tabletop::RectCorner::bottomRight, rect),
          tabletop::pointOf(tabletop::RectCorner::bottomLeft, rect)};
}

std::optional<tabletop::WorldRect> DrawingResizer::box() const {
  const std::optional<tabletop::Drawing> drawing = shown();
  if (!drawing || tabletop::isSpellArea(drawing->kind())) return std::nullopt;
  return tabletop::DrawingResize::resizeBox(*drawing);
}

bool DrawingResizer::farEndAt(tabletop::WorldPoint point) const {
  const std::optional<tabletop::Drawing> drawing = shown();
  // `reach` is in screen pixels and the distance in world units: at zoom 2 the 9 pixels are 4.5
  // units, at zoom 0.5 they are 18.
  return drawing && tabletop::isSpellArea(drawing->kind()) &&
         drawing->points().back().distanceTo(point) <= reach / zoom();
}

std::optional<tabletop::RectCorner> DrawingResizer::cornerAt(tabletop::WorldPoint point) const {
  const std::optional<tabletop::WorldRect> rect = box();
  if (!rect) return std::nullopt;
  return tabletop::RectEdit::cornerAt(*rect, point, reach / zoom());
}

std::optional<Qt::CursorShape> DrawingResizer::cursorAt(tabletop::WorldPoint point) {
  // Written on every call, so leaving the far end clears it too.
  _overFarEnd = farEndAt(point);
  if (_overFarEnd) return Qt::OpenHandCursor;
  if (const std::optional<tabletop::RectCorner> corner = cornerAt(point)) return cornerCursor(*corner);
  return std::nullopt;
}

bool DrawingResizer::press(const ToolPointerEvent& event) {
  const std::optional<tabletop::SceneModel>& scene = _context.scene().value();
  const std::optional<tabletop::Drawing> drawing = target();
  if (!drawing || !scene) return false;
  std::optional<tabletop::RectCorner> corner;
  // The last point is right for a template; for other kinds the corner hit below replaces it.
  tabletop::WorldPoint handle = drawing->points().back();
  if (!farEndAt(event.worldPoint)) {
    corner = cornerAt(event.worldPoint);
    if (!corner) return false;
    handle = tabletop::pointOf(*corner, tabletop::DrawingResize::resizeBox(*drawing));
  }
  // `grab` is the offset from pointer to handle: a press at (72, 72) on a corner at (70, 70) gives
  // (-2, -2). Adding it to later pointers keeps the handle from jumping to the pointer. The scene
  // id lets `end` notice a switch of scene.
  _resize = Resize{.sceneId = scene->id(),
                   .drawing = *drawing,
                   .corner = corner,
                   .grab = handle - event.worldPoint,
                   .pointer = event.worldPoint,
                   .pressPoint = event.screenPoint,
                   .moved = false,
                   .preview = std::nullopt};
  _context.cursor.set(corner ? cornerCursor(*corner) : Qt::ClosedHandCursor);
  return true;
}

void DrawingResizer::update(const ToolPointerEvent& event) {
  if (!_resize) return;
  _resize->pointer = event.worldPoint;
  // Measured on screen, so zoom does not change it. Once passed, `moved` stays set, and a drag
  // brought back to its start still reshapes.
  if (!_resize->moved && event.screenPoint.distanceTo(_resize->pressPoint) < moveThreshold) return;
  _resize->moved = true;
  show(event.alt, event.shift);
}

// No pointer event comes with a key, so the keys are read from the application and the last stored
// pointer is used again.
void DrawingResizer::modifiersChanged() {
  if (!_resize || !_resize->moved) return;
  const Qt::KeyboardModifiers held = QGuiApplication::keyboardModifiers();
  show(held.testFlag(Qt::AltModifier), held.testFlag(Qt::ShiftModifier));
}

// Needs a running gesture; both callers check for one. Working from the pressed copy keeps
// snapping and the minimum side from adding up over many moves.
void DrawingResizer::show(bool alt, bool shift) {
  const std::optional<tabletop::SceneModel>& scene = _context.scene().value();
  const tabletop::GridConfiguration grid = scene ? scene->grid() : tabletop::GridConfiguration();
  const tabletop::Drawing& drawing = _resize->drawing;
  const tabletop::WorldPoint handle = _resize->pointer + _resize->grab;
  if (!_resize->corner) {
    const tabletop::WorldPoint origin = drawing.points().front();
    _resize->preview =
        drawing.copyWith({.points = std::vector{origin, tabletop::SpellArea::sized(origin, handle, grid, alt)}});
  } else {
    // A null geometry turns snapping off. The minimum side is converted as `reach` is: 8 pixels
    // are 4 units at zoom 2.
    const bool snaps = (drawing.kind() == tabletop::DrawingKind::rect || drawing.kind() == tabletop::DrawingKind::ellipse) &&
                       grid.type() == tabletop::GridType::square && _context.snapsNow(alt);
    _resize->preview = tabletop::DrawingResize::resized(drawing, *_resize->corner, handle,
                                                        snaps ? &grid.geometry() : nullptr, shift, minimumSide / zoom());
  }
  if (DrawingLayer* drawings = layer()) drawings->setReplacements({{drawing.id(), *_resize->preview}});
}

bool DrawingResizer::end(const ToolPointerEvent& event) {
  if (!_resize) return false;
  // The release point counts as a last move. If the threshold was never passed there is no
  // preview, and the gesture ends without a commit.
  update(event);
  // Moved out because `finish` resets `_resize`. Finishing before the commit means the callback
  // finds no gesture running and no replacement left in the layer.
  const Resize resize = std::move(*_resize);
  finish();
  const std::optional<tabletop::SceneModel>& scene = _context.scene().value();
  if (!resize.preview || !scene || scene->id() != resize.sceneId) return true;
  // Found again by id so that the commit builds on the current drawing. If it was deleted during
  // the drag, nothing is committed, but the release still counts as handled.
  for (const tabletop::Drawing& current : *scene->drawings()) {
    if (current.id() != resize.drawing.id()) continue;
    tabletop::DrawingChanges changes{.points = resize.preview->points()};
    if (current.kind() == tabletop::DrawingKind::text) changes.width = resize.preview->width();
    const tabletop::Drawing result = current.copyWith(changes);
    // A drag that ends where it began changes nothing and sends no edit.
    if (!(result == current) && _onCommit) _onCommit(tabletop::DrawingUpdate({result}));
    return true;
  }
  return true;
}

void DrawingResizer::cancel() {
  if (_resize) finish();
}

void DrawingResizer::finish() {
  _resize.reset();
  if (DrawingLayer* drawings = layer(); drawings != nullptr && !drawings->replacements().empty()) {
    drawings->setReplacements({});
  }
}

}  // namespace app
