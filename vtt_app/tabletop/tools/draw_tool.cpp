/*
 * Turns pointer and key input into finished drawings and hands them to the commit callback. Most
 * kinds are one drag: a press inserts a DrawingPreview into the overlay, moves update it, and the
 * release commits it. Polygons build up over several presses in a PolygonPreview and end by a
 * closing press, Enter or the corner limit. Both previews are owned by the overlay and only
 * pointed to here, so the pointers must be cleared whenever a preview is removed. They share
 * _sceneId, the scene the gesture began on, which keeps a drawing from landing on another scene.
 */
#include "vtt_app/tabletop/tools/draw_tool.h"

#include <algorithm>
#include <chrono>

#include "tabletop_core/grid_snap.h"
#include "tabletop_core/grid_types.h"
#include "tabletop_core/shape_drag.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/layers/layer_component.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/settings/table_settings_keys.h"
#include "vtt_app/tabletop/tools/draw_previews.h"

namespace app {

namespace {

// One settings entry for each kind, so a choice made for notes leaves the one for rectangles
// alone.
QString drawVisibilityKey(tabletop::DrawingKind kind) {
  return table_keys::drawingVisibility(QString::fromStdString(tabletop::name(kind)));
}

// The article is part of the phrase because callers simply append it, as in "Drag to draw " + "an
// ellipse".
QString drawPhrase(tabletop::DrawingKind kind) {
  using tabletop::DrawingKind;
  switch (kind) {
    case DrawingKind::freehand:
      return QStringLiteral("a line");
    case DrawingKind::line:
      return QStringLiteral("a line");
    case DrawingKind::rect:
      return QStringLiteral("a rectangle");
    case DrawingKind::ellipse:
      return QStringLiteral("an ellipse");
    case DrawingKind::text:
      return QStringLiteral("a note");
    case DrawingKind::arrow:
      return QStringLiteral("an arrow");
    case DrawingKind::polygon:
      return QStringLiteral("a polygon");
    case DrawingKind::triangle:
      return QStringLiteral("a triangle");
    case DrawingKind::star:
      return QStringLiteral("a star");
    case DrawingKind::cross:
      return QStringLiteral("an X");
    case DrawingKind::hexagon:
      return QStringLiteral("a hexagon");
    case DrawingKind::cone:
      return QStringLiteral("a cone");
    case DrawingKind::sphere:
      return QStringLiteral("a sphere");
    case DrawingKind::cube:
      return QStringLiteral("a cube");
    case DrawingKind::lineArea:
      return QStringLiteral("a line area");
    case DrawingKind::cylinder:
      return QStringLiteral("a cylinder");
  }
  return {};
}

bool drawOnSquareGrid(const tabletop::SceneModel& scene) { return scene.grid().type() == tabletop::GridType::square; }

}  // namespace

DrawTool::DrawTool(ToolContext& context, bool gm, std::function<void(std::vector<tabletop::Drawing>)> onCommit,
                   TableSettings& settings)
    : TabletopTool(context), _gm(gm), _onCommit(std::move(onCommit)), _settings(settings) {
  clock = [] {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  // Run once by hand, as the listeners below only cover later changes.
  recall();
  // The visibility is recalled for the new kind first, then an open polygon is dropped, since its
  // corners mean nothing to another kind. The hint is refreshed last so that it describes the
  // state after both.
  _kindListening = kind.listen([this](tabletop::DrawingKind) {
    recall();
    dropPolygon();
    hintChanged();
  });
  // An open polygon follows the fill switch live, and finishPolygon reads the same value. A
  // dragged preview keeps the fill it started with.
  _fillListening = fill.listen([this](bool on) {
    if (_polygon != nullptr) _polygon->setFill(on);
  });
  _snapListening = context.snap.listen([this](bool) { hintChanged(); });
  _sceneListening = context.scene().listen([this](const std::optional<tabletop::SceneModel>&) { sceneChanged(); });
  _noteListening = noteMode.listen([this](bool) {
    hintChanged();
    recall();
  });
  _settingsListening = _settings.listen([this] { recall(); });
}

DrawTool::~DrawTool() = default;

// Players can't choose, as recall pins them to everyone. The value is set after it is stored, so
// it has the last word over anything recall picks if the settings listener runs during the write.
void DrawTool::setVisibility(tabletop::DrawingVisibility next) {
  if (!_gm) return;
  _settings.set(drawVisibilityKey(kind.value()), QString::fromStdString(tabletop::name(next)));
  visibility.set(next);
}

// Decides in order: a player gets everyone, note mode gets gms whatever is stored, and otherwise
// the stored choice for the kind applies. A missing or unknown stored value falls back to gms for
// text and everyone for the rest.
void DrawTool::recall() {
  using tabletop::DrawingVisibility;
  if (!_gm) {
    visibility.set(DrawingVisibility::everyone);
  } else if (noteMode.value()) {
    visibility.set(DrawingVisibility::gms);
  } else {
    const std::optional<QString> stored = _settings[drawVisibilityKey(kind.value())];
    if (stored == QStringLiteral("gms")) {
      visibility.set(DrawingVisibility::gms);
    } else if (stored == QStringLiteral("everyone")) {
      visibility.set(DrawingVisibility::everyone);
    } else {
      visibility.set(kind.value() == tabletop::DrawingKind::text ? DrawingVisibility::gms
                                                                 : DrawingVisibility::everyone);
    }
  }
}

// ---- Drags

void DrawTool::onPointerDown(const ToolPointerEvent& event) {
  using tabletop::DrawingKind;
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  if (!event.primary() || !scene) return;
  const DrawingKind drawn = kind.value();
  if (drawn == DrawingKind::text) {
    if (onOpenNote) onOpenNote(event.worldPoint);
    return;
  }
  if (drawn == DrawingKind::polygon) {
    pressPolygon(event);
    return;
  }
  // startPreview overwrites the pointer, so a preview left from an earlier drag has to leave the
  // overlay first.
  removePreview();
  _sceneId = scene->id();
  _continued = false;
  tabletop::WorldPoint point = event.worldPoint;
  // Spell areas get their origin snapped here, once, because their preview never moves its start.
  // Rectangles and ellipses pass the raw point and snap inside the preview, where Alt can still
  // undo it.
  if (drawOnSquareGrid(*scene) && context().snapsNow(event.alt) && tabletop::isSpellArea(drawn)) {
    point = tabletop::GridSnap::cornerOrCentre(point, scene->grid().geometry());
  }
  // The pen width is a share of a cell: 0.1 on 50-unit cells gives a stroke 5 world units wide.
  startPreview(point, penWidth.value() * scene->grid().cellSize());
  // A snapped start shows at once.
  if (drawn == DrawingKind::rect || drawn == DrawingKind::ellipse) {
    _preview->moveTo(event.worldPoint, event.alt, event.shift);
  }
}

// Needs a scene, which it dereferences unchecked; both callers test for one first.
void DrawTool::startPreview(tabletop::WorldPoint point, double width) {
  using tabletop::DrawingKind;
  const tabletop::SceneModel& scene = *context().scene().value();
  const tabletop::GridConfiguration& grid = scene.grid();
  const DrawingKind drawn = kind.value();
  // The area width is converted from map distance to world units: a width of 10 on 70-unit cells
  // worth 5 each is 10 * 70 / 5 = 140, or two cells. Colour, visibility and fill are copied now,
  // so changing them mid-drag doesn't affect this preview.
  DrawingPreviewSetup setup{
      .kind = drawn,
      .color = color.value(),
      .width = width,
      .grid = grid,
      .areaWidth = drawn == DrawingKind::lineArea
                       ? std::optional<double>(areaWidth.value() * grid.cellSize() / grid.distancePerCell())
                       : std::nullopt,
      .snap = (drawn == DrawingKind::rect || drawn == DrawingKind::ellipse) && context().snap.value() &&
              drawOnSquareGrid(scene),
      .visibility = visibility.value(),
      .fill = fill.value() && fills(drawn),
      .readableView = [&context = context()] { return context.readableView(); },
  };
  _preview = context().overlay().insert(std::make_unique<DrawingPreview>(context().camera(), std::move(setup), point));
  if (tabletop::isSpellArea(drawn)) hintChanged();
}

void DrawTool::removePreview() {
  if (_preview == nullptr) return;
  _preview->removeFromParent();
  _preview = nullptr;
}

// The wider of half the stroke and 3 screen pixels. At zoom 0.5 with a width of 8, that is max(4,
// 6) = 6 world units. Needs a live preview.
double DrawTool::minStep() const { return std::max(_preview->width() / 2, 3 / context().camera().state().zoom()); }

void DrawTool::onPointerMove(const ToolPointerEvent& event) {
  if (_preview == nullptr) return;
  _preview->moveTo(event.worldPoint, event.alt, event.shift, minStep());
  // A freehand stroke that reaches the point limit is committed and carried on in a new preview,
  // so no single drawing grows without bound.
  if (_preview->kind() != tabletop::DrawingKind::freehand || _preview->points().size() < maxStrokePoints) return;
  commit(*_preview);
  // Point and width are copied before the preview goes. The next piece starts on the last point of
  // this one, so the two meet without a gap.
  const tabletop::WorldPoint last = _preview->points().back();
  const double width = _preview->width();
  removePreview();
  // From here on commit stays silent about a piece too small to draw, since the user has already
  // drawn something in this gesture.
  _continued = true;
  if (context().scene().value()) startPreview(last, width);
}

void DrawTool::onPointerUp(const ToolPointerEvent& event) {
  if (_preview == nullptr) return;
  // The tiny step keeps the release point of a stroke even if it is nearer than minStep to the
  // last one, but not if it is the same point.
  _preview->moveTo(event.worldPoint, event.alt, event.shift, 1e-9);
  // A stroke split just before the release has nothing more to give.
  if (!_continued || _preview->points().size() > 1) commit(*_preview);
  onPointerCancel();
}

// Also ends a normal release, after the commit. The kind is read before the preview is removed,
// and _sceneId survives while an open polygon still relies on it.
void DrawTool::onPointerCancel() {
  const bool spell = _preview != nullptr && tabletop::isSpellArea(_preview->kind());
  removePreview();
  if (_polygon == nullptr) _sceneId.reset();
  _continued = false;
  if (spell) hintChanged();
}

void DrawTool::onModifiersChanged() {
  const bool shift = context().modifiers.testFlag(Qt::ShiftModifier);
  const bool alt = context().modifiers.testFlag(Qt::AltModifier);
  if (_preview != nullptr) {
    // Replays the last pointer position with the new modifiers, so pressing Shift or Alt shows
    // without moving the mouse. The infinite step keeps a freehand stroke from gaining a point.
    _preview->moveTo(_preview->lastPointer(), alt, shift, std::numeric_limits<double>::infinity());
  }
  if (_polygon != nullptr) _polygon->setShift(shift);
}

std::string DrawTool::newId(const tabletop::SceneModel& scene) const {
  return idSource ? idSource() : tabletop::Drawing::nextId(*scene.drawings());
}

void DrawTool::commit(const DrawingPreview& preview) {
  using tabletop::DrawingKind;
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  // If the scene changed during the drag, the result is dropped without a message.
  if (!scene || scene->id() != _sceneId) return;
  // The minimum is 4 screen pixels in world units, so at zoom 2 a line must be longer than 2
  // units. Anything smaller is treated as a click and answered with how to drag instead.
  std::optional<tabletop::Drawing> made =
      preview.drawing(newId(*scene), authorId, 4 / context().camera().state().zoom());
  if (made) {
    if (_onCommit) _onCommit({std::move(*made)});
  } else if (!_continued) {
    const bool box = preview.kind() == DrawingKind::rect || preview.kind() == DrawingKind::ellipse;
    context().refuse(box ? "Drag corner to corner" : ("Drag to draw " + drawPhrase(preview.kind())).toStdString());
  }
}

// ---- Polygons

bool DrawTool::nearFirst(tabletop::WorldPoint point) const {
  // The world distance times zoom is in screen pixels, so the target is equally easy to hit at any
  // zoom. Below three corners there is nothing to close.
  if (_polygon == nullptr || _polygon->corners().size() < 3) return false;
  return point.distanceTo(_polygon->corners().front()) * context().camera().state().zoom() <= doubleClickDistance;
}

void DrawTool::pressPolygon(const ToolPointerEvent& event) {
  // Compared with the previous press before that is overwritten. Distance is taken on screen, so
  // zoom doesn't matter. Without a clock every press has time 0, and nearness alone decides.
  const std::int64_t now = clock ? clock() : 0;
  const bool doubleClick = _lastPress && now - _lastPress->micros <= doubleClickMicros &&
                           event.screenPoint.distanceTo(_lastPress->point) <= doubleClickDistance;
  _lastPress = Press{event.screenPoint, now};
  const tabletop::SceneModel& scene = *context().scene().value();
  if (_polygon == nullptr) {
    _sceneId = scene.id();
    _polygon = context().overlay().insert(std::make_unique<PolygonPreview>(
        context().camera(), color.value(), penWidth.value() * scene.grid().cellSize(), fill.value()));
    _polygon->addCorner(event.worldPoint);
    _polygon->setHover(event.worldPoint, event.shift, false);
  } else if (nearFirst(event.worldPoint) || doubleClick) {
    finishPolygon();
  } else {
    const tabletop::WorldPoint last = _polygon->corners().back();
    _polygon->addCorner(event.shift ? tabletop::constrained45(last, event.worldPoint) : event.worldPoint);
    if (_polygon->corners().size() >= maxPolygonCorners) finishPolygon();
  }
  hintChanged();
}

void DrawTool::finishPolygon() {
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  if (_polygon == nullptr || !scene) return;
  if (_polygon->corners().size() < 3 || scene->id() != _sceneId) {
    context().refuse("A polygon needs three corners");
    return;
  }
  // Built before dropPolygon, which lets go of the preview holding the corners, colour and width.
  // The callback comes last, so it runs with no polygon open.
  tabletop::Drawing made(newId(*scene), tabletop::DrawingKind::polygon, _polygon->corners(), _polygon->color(),
                         _polygon->width(), authorId, visibility.value(), {.fill = fill.value()});
  dropPolygon();
  if (_onCommit) _onCommit({std::move(made)});
}

void DrawTool::dropPolygon() {
  if (_polygon == nullptr) return;
  _polygon->removeFromParent();
  _polygon = nullptr;
  // A drag still in progress needs the scene id for its own commit.
  if (_preview == nullptr) _sceneId.reset();
  hintChanged();
}

void DrawTool::onHover(const ToolPointerEvent& event) {
  if (_polygon != nullptr) _polygon->setHover(event.worldPoint, event.shift, nearFirst(event.worldPoint));
}

void DrawTool::sceneChanged() {
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  // An update to the same scene keeps the polygon; only another scene, or none, drops it.
  if (_polygon != nullptr && (!scene || scene->id() != _sceneId)) dropPolygon();
  const tabletop::DrawingKind drawn = kind.value();
  // The hint for these two kinds depends on the grid type, which may differ now.
  if (drawn == tabletop::DrawingKind::rect || drawn == tabletop::DrawingKind::ellipse) hintChanged();
}

// ---- Keys, hints, lifecycle

KeyResult DrawTool::onKeyEvent(const platform::KeyEvent& event) {
  if (!event.down) return KeyResult::ignored;
  const int key = event.key;
  // Escape undoes the innermost thing first: a running drag, then note mode, then an open polygon.
  // Each press ends just one of them.
  if (key == Qt::Key_Escape && _preview != nullptr) {
    onPointerCancel();
    return KeyResult::handled;
  }
  if (key == Qt::Key_Escape && noteMode.value()) {
    if (onEndNote) onEndNote(true);
    return KeyResult::handled;
  }
  if (_polygon == nullptr) return KeyResult::ignored;
  switch (key) {
    case Qt::Key_Escape:
      dropPolygon();
      return KeyResult::handled;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      finishPolygon();
      return KeyResult::handled;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      _polygon->removeLastCorner();
      // An open polygon keeps at least one corner, as pressPolygon reads the last one unchecked;
      // removing the final corner therefore drops the whole polygon.
      if (_polygon->corners().empty()) {
        dropPolygon();
      } else {
        hintChanged();
      }
      return KeyResult::handled;
    default:
      return KeyResult::ignored;
  }
}

StatusHint DrawTool::statusHint() const {
  using tabletop::DrawingKind;
  const DrawingKind drawn = kind.value();
  const QString phrase = drawPhrase(drawn);
  if (noteMode.value() && drawn == DrawingKind::text) {
    return {QStringLiteral("Click the map to place a note"), {{"Esc", "cancel"}}};
  }
  if (drawn == DrawingKind::polygon) {
    // No polygon counts as zero corners. Keys for removing and dropping appear from the first
    // corner, ways to close it from the third.
    const std::size_t corners = _polygon != nullptr ? _polygon->corners().size() : 0;
    if (corners == 0) return {QStringLiteral("Click corner to corner to draw a polygon"), {{"Shift", "45°"}}};
    std::vector<StatusKey> keys{{"⌫", "last corner"}, {"Shift", "45°"}, {"Esc", "drop"}};
    if (corners < 3) return {QStringLiteral("Click for the next corner"), keys};
    return {QStringLiteral("Click for the next corner · Enter, a double-click or the first corner closes it"), keys};
  }
  if (tabletop::isSpellArea(drawn)) {
    if (_preview != nullptr) return {QStringLiteral("Release to place ") + phrase, {{"Alt", "free size"}}};
    return {QStringLiteral("Drag from the origin to draw ") + phrase, {{"Alt", "free size"}}};
  }
  switch (drawn) {
    case DrawingKind::freehand:
      return {QStringLiteral("Drag to draw"), {}};
    case DrawingKind::text:
      return {QStringLiteral("Click where the text goes"), {}};
    case DrawingKind::line:
    case DrawingKind::arrow:
      return {QStringLiteral("Drag to draw ") + phrase, {{"Shift", "45°"}}};
    case DrawingKind::rect:
    case DrawingKind::ellipse: {
      std::vector<StatusKey> keys{{"Shift", drawn == DrawingKind::rect ? "square" : "circle"}};
      const std::optional<tabletop::SceneModel>& scene = context().scene().value();
      // Alt is offered only under the conditions in which startPreview turns snapping on, so the
      // hint never names a key without effect.
      if (context().snap.value() && scene && drawOnSquareGrid(*scene)) keys.push_back({"Alt", "no snap"});
      return {QStringLiteral("Drag corner to corner. For a spell, Spell areas tint its squares"), keys};
    }
    case DrawingKind::cross:
      return {QStringLiteral("Drag to draw an X"), {{"Shift", "square"}}};
    default:
      return {QStringLiteral("Drag to draw ") + phrase, {{"Shift", "regular"}}};
  }
}

void DrawTool::deactivate() {
  onPointerCancel();
  dropPolygon();
}

void DrawTool::dispose() {
  // The overlay owns the previews and goes with the world.
  _preview = nullptr;
  _polygon = nullptr;
  // The callbacks capture this, so they must not run once the tool is disposed of.
  _kindListening.cancel();
  _noteListening.cancel();
  _settingsListening.cancel();
  _fillListening.cancel();
  _snapListening.cancel();
  _sceneListening.cancel();
}

}  // namespace app
