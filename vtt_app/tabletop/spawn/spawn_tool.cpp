/*
 * Turns the GM's pointer, key and modifier input into edits of the scene's spawn areas. A press
 * picks one gesture from what lies under it: a corner of the selected area, an area, or empty
 * ground. Pointer moves and modifier changes just record the latest state, from which the live
 * rectangle is worked out afresh on request. A release copies what it needs, clears the gesture
 * through onPointerCancel, and then commits one edit to TableSpawns if the scene is still the one
 * that was pressed. Selection lives in TableSpawns, and a change of it refreshes the hint and the
 * view.
 */
#include "vtt_app/tabletop/spawn/spawn_tool.h"

#include <algorithm>

#include "tabletop_core/grid_snap.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/layers/layer_component.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/spawn/spawn_layer.h"
#include "vtt_app/tabletop/spawn/table_spawns.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

using tabletop::RectCorner;
using tabletop::SpawnArea;
using tabletop::WorldPoint;
using tabletop::WorldRect;

namespace {

const char* const spawnTooSmall = "An area must be at least a quarter of a cell each way";

}  // namespace

// The box being drawn, in the overlay layer over the spawn layer: whole cells with a grid to snap to.
class SpawnTool::Preview final : public platform::Component {
 public:
  // Both ends start at the press point, so the box grows from there. The camera is held by
  // reference and must outlive the preview.
  Preview(const TabletopCamera& camera, WorldPoint start) : start(start), end(start), _camera(camera) {}

  // Worked out from the raw points on each call, so setting or clearing the grid in mid-drag
  // reshapes the box at once and loses nothing of the pointer's real position.
  WorldRect rect() const {
    return grid ? tabletop::GridSnap::cells(start, end, grid->geometry()) : WorldRect::fromPoints(start, end);
  }
  void render(QPainter& painter) override { SpawnLayer::paintArea(painter, rect(), _camera.state()); }

  WorldPoint start;
  WorldPoint end;
  // A copy of the scene's grid while snapping; empty means the box follows the pointer freely.
  std::optional<tabletop::GridConfiguration> grid;

 private:
  const TabletopCamera& _camera;
};

SpawnTool::SpawnTool(ToolContext& context, TableSpawns& spawns) : TabletopTool(context), _spawns(spawns) {
  // The hint depends on whether an area is selected, so it must be refreshed even when the
  // selection changes from outside the tool. The lambda holds this and is cancelled in dispose.
  // Plain context would name the constructor's parameter here, hence this->context().
  _selectionListening = _spawns.selectedId().listen([this](const std::optional<std::string>&) {
    hintChanged();
    this->context().world().requestRender();
  });
}

SpawnTool::~SpawnTool() = default;

char32_t SpawnTool::icon() const { return icons::spawnTool; }

// The length of one screen pixel in world units: at zoom 2 it is 0.5.
double SpawnTool::px() const { return 1 / context().camera().state().zoom(); }

// ---- What lies under the pointer

std::optional<SpawnArea> SpawnTool::areaAt(WorldPoint point) const {
  // The selected area wins over the ones lying on top of it, so it can still be dragged where they
  // cover it.
  if (std::optional<SpawnArea> selected = _spawns.selectedArea(); selected && selected->rect().contains(point)) {
    return selected;
  }
  const std::vector<SpawnArea>& areas = *_spawns.areas().value();
  // Later areas lie on top, so the search runs from the back of the list.
  for (auto it = areas.rbegin(); it != areas.rend(); ++it) {
    if (it->rect().contains(point)) return *it;
  }
  return std::nullopt;
}

std::optional<RectCorner> SpawnTool::cornerAt(WorldPoint point) const {
  const std::optional<SpawnArea> selected = _spawns.selectedArea();
  if (!selected) return std::nullopt;
  const double zoom = context().camera().state().zoom();
  const double shorter = std::min(selected->rect().width(), selected->rect().height());
  // On a small area the catch radius shrinks to a quarter of the shorter side, which leaves the
  // middle free for moving. At zoom 1 a side of 20 gives 5 pixels, and a side of 140 gives the
  // full 8. The division turns pixels into world units.
  const double radius = std::min(cornerRadius, shorter * zoom / 4) / zoom;
  return tabletop::RectEdit::cornerAt(selected->rect(), point, radius);
}

// ---- The running gesture

std::optional<SpawnArea> SpawnTool::editing() const {
  // Before the threshold is passed there is no edit, so a plain click on an area commits nothing.
  // The result starts from the area as it was pressed, so repeated moves do not add up.
  if (!_pressed || !_dragged) return std::nullopt;
  return _pressed->copyWith({.rect = edited(*_pressed)});
}

std::optional<RectCorner> SpawnTool::draggedCorner() const {
  return _gesture == Gesture::resizing ? _corner : std::nullopt;
}

std::optional<WorldRect> SpawnTool::drawnBox() const {
  return _preview != nullptr ? std::optional<WorldRect>(_preview->rect()) : std::nullopt;
}

// Applies the whole travel since the press to the given rectangle. Without a press, a current
// point or a scene it comes back unchanged.
WorldRect SpawnTool::edited(const SpawnArea& area) const {
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  if (!_pressWorld || !_current || !scene) return area.rect();
  // A null geometry means free placement. The pointer leads into the scene's own grid, so it is
  // good for this call and must not be kept.
  const tabletop::GridGeometry* geometry = context().snapsNow(_alt) ? &scene->grid().geometry() : nullptr;
  const double dx = _current->x() - _pressWorld->x();
  const double dy = _current->y() - _pressWorld->y();
  if (_gesture != Gesture::resizing || !_corner) {
    return tabletop::RectEdit::moved(area.rect(), geometry, scene->bounds(), dx, dy);
  }
  // The corner moves by the pointer's travel instead of jumping to the pointer: caught at 279 and
  // dragged to 355, a corner at 280 goes to 356 before snapping. The quarter cell passed along is
  // the same measure finishDrawing holds free boxes to.
  const WorldPoint corner = tabletop::pointOf(*_corner, area.rect());
  return tabletop::RectEdit::resized(area.rect(), *_corner, WorldPoint(corner.x() + dx, corner.y() + dy), geometry,
                                     _shift, scene->grid().cellSize() / 4);
}

void SpawnTool::snapPreview(bool alt) {
  if (_preview == nullptr) return;
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  _preview->grid = scene && context().snapsNow(alt) ? std::optional(scene->grid()) : std::nullopt;
}

void SpawnTool::takeModifiers(const ToolPointerEvent& event) {
  // The release goes through here too, so the final rectangle uses its point and modifiers and not
  // those of the last move.
  _alt = event.alt;
  _shift = event.shift;
  _current = event.worldPoint;
}

// ---- Pointer

void SpawnTool::onPointerDown(const ToolPointerEvent& event) {
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  if (!event.primary() || !scene) return;
  // A second press during a gesture drops the first one, so its preview and press state do not
  // leak into the new one.
  if (_gesture != Gesture::none) onPointerCancel();
  _pressSceneId = scene->id();
  _pressWorld = event.worldPoint;
  _pressScreen = event.screenPoint;
  takeModifiers(event);

  // Corners are tried before areas, because a handle of the selected area may lie under another
  // area or just outside its own rectangle.
  const std::optional<RectCorner> corner = cornerAt(event.worldPoint);
  const std::optional<SpawnArea> target = corner ? _spawns.selectedArea() : areaAt(event.worldPoint);
  if (target) {
    _spawns.selectedId().set(target->id());
    _pressed = target;
    _corner = corner;
    _gesture = corner ? Gesture::resizing : Gesture::moving;
    showCursor();
    return;
  }
  _gesture = Gesture::drawing;
  // Remembered for the release, where a click on empty ground either deselects or makes an area.
  _hadSelection = _spawns.selectedId().value().has_value();
  // The overlay owns the preview; the tool keeps a plain pointer until onPointerCancel removes it.
  _preview = context().overlay().insert(std::make_unique<Preview>(context().camera(), event.worldPoint));
  snapPreview(event.alt);
}

void SpawnTool::onPointerMove(const ToolPointerEvent& event) {
  if (_gesture == Gesture::none) return;
  takeModifiers(event);
  if (!_dragged && _pressScreen) {
    const double dx = event.screenPoint.x() - _pressScreen->x();
    const double dy = event.screenPoint.y() - _pressScreen->y();
    // Measured in screen pixels, so the zoom does not matter: a travel of (3, 2) gives 13, under
    // 16, and is still a click. Once set, the flag stays for the gesture even if the pointer comes
    // back.
    if (dx * dx + dy * dy >= dragThreshold * dragThreshold) {
      _dragged = true;
      hintChanged();
    }
  }
  if (_gesture == Gesture::drawing && _preview != nullptr) {
    snapPreview(event.alt);
    _preview->end = event.worldPoint;
  }
  context().world().requestRender();
}

void SpawnTool::onPointerUp(const ToolPointerEvent& event) {
  if (_gesture == Gesture::none) return;
  takeModifiers(event);
  if (_gesture == Gesture::drawing) {
    finishDrawing(event);
    return;
  }
  // These copies must be taken before onPointerCancel, which clears the state they come from.
  const std::optional<SpawnArea> edit = editing();
  const std::optional<std::string> pressScene = _pressSceneId;
  const std::optional<SpawnArea> pressed = _pressed;
  onPointerCancel();
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  if (!edit || !scene || scene->id() != pressScene) return;
  // The area as it is now, with a name another GM may have changed meanwhile; gone means nothing to do.
  const std::optional<SpawnArea> now = _spawns.byId(pressed->id());
  // An unchanged rectangle, as after a drag out and back, makes no edit.
  if (!now || now->rect() == edit->rect()) return;
  _spawns.commit(tabletop::SpawnAreaUpdate({now->copyWith({.rect = edit->rect()})}));
}

void SpawnTool::finishDrawing(const ToolPointerEvent& event) {
  _preview->end = event.worldPoint;
  snapPreview(event.alt);
  const WorldPoint start = _preview->start;
  const WorldPoint end = _preview->end;
  // The unsnapped box decides whether this was a click, since snapping can turn a tiny box into a
  // whole cell.
  const WorldRect box = WorldRect::fromPoints(start, end);
  const std::optional<tabletop::GridConfiguration> grid = _preview->grid;
  const std::optional<std::string> pressScene = _pressSceneId;
  const bool hadSelection = _hadSelection;
  onPointerCancel();

  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  if (!scene || scene->id() != pressScene) return;
  const double cell = scene->grid().cellSize();
  // Four screen pixels in world units: 2 at zoom 2. Both sides must stay within it, so a long flat
  // drag is no click.
  const double clickSize = dragThreshold * px();
  const bool click = box.width() <= clickSize && box.height() <= clickSize;
  // With something selected, a click on empty ground ends here as a mere deselect, while a drag
  // goes on to draw.
  if (hadSelection) {
    _spawns.selectedId().set(std::nullopt);
    if (click) return;
  }
  WorldRect rect = box;
  if (click) {
    rect = tabletop::GridSnap::clickedBox(start, grid ? &grid->geometry() : nullptr, cell);
  } else if (!grid) {
    // Free boxes alone need this check. With 70-unit cells the limit is 17.5, so a box of 200 by
    // 15 is refused.
    if (box.width() < cell / 4 || box.height() < cell / 4) {
      context().refuse(spawnTooSmall);
      return;
    }
  } else {
    rect = tabletop::GridSnap::cells(start, end, grid->geometry());
  }
  _spawns.commit(tabletop::SpawnAreaAdd({SpawnArea(nextId(), rect)}));
}

std::string SpawnTool::nextId() {
  // Ids from idSource are used as they come, without a check against the ids in use.
  if (idSource) return idSource();
  // An area made elsewhere may already hold the next number: an add with its id would replace it.
  std::string id;
  do {
    id = "spawn-" + std::to_string(++_counter);
  } while (_spawns.byId(id));
  return id;
}

void SpawnTool::onPointerCancel() {
  // Noted before the reset, so that a call with no gesture running clears quietly, with no cursor,
  // hint or frame update. Selection and hover are left alone in either case.
  const bool running = _gesture != Gesture::none;
  if (_preview != nullptr) {
    _preview->removeFromParent();
    _preview = nullptr;
  }
  _gesture = Gesture::none;
  _pressSceneId.reset();
  _pressed.reset();
  _corner.reset();
  _pressWorld.reset();
  _pressScreen.reset();
  _current.reset();
  _dragged = false;
  _hadSelection = false;
  if (!running) return;
  showCursor();
  hintChanged();
  context().world().requestRender();
}

void SpawnTool::onHover(const ToolPointerEvent& event) {
  const std::optional<RectCorner> corner = cornerAt(event.worldPoint);
  std::optional<std::string> id;
  // A corner hides the area beneath it, so at most one of the two hover fields is set.
  if (!corner) {
    if (const std::optional<SpawnArea> area = areaAt(event.worldPoint)) id = area->id();
  }
  if (corner == _hoverCorner && id == _hoverId) return;
  _hoverCorner = corner;
  _hoverId = std::move(id);
  showCursor();
  hintChanged();
  context().world().requestRender();
}

void SpawnTool::onExit() {
  if (!_hoverCorner && !_hoverId) return;
  _hoverCorner.reset();
  _hoverId.reset();
  showCursor();
  hintChanged();
  context().world().requestRender();
}

void SpawnTool::showCursor() {
  // While resizing, the cursor stays with the dragged corner wherever the pointer goes.
  const std::optional<RectCorner> corner = _gesture == Gesture::resizing ? _corner : _hoverCorner;
  Qt::CursorShape shape = Qt::CrossCursor;
  if (corner == RectCorner::topLeft || corner == RectCorner::bottomRight) {
    shape = Qt::SizeFDiagCursor;
  } else if (corner == RectCorner::topRight || corner == RectCorner::bottomLeft) {
    shape = Qt::SizeBDiagCursor;
  } else if (_gesture == Gesture::moving || _hoverId) {
    shape = Qt::SizeAllCursor;
  }
  context().cursor.set(shape);
}

// ---- Keys

KeyResult SpawnTool::onKeyEvent(const platform::KeyEvent& event) {
  if (!event.down) return KeyResult::ignored;
  switch (event.key) {
    case Qt::Key_Escape:
      // Esc undoes one step at a time: first the gesture, then the selection, and after that the
      // key is left to others.
      if (_gesture != Gesture::none) {
        onPointerCancel();
        return KeyResult::handled;
      }
      if (!_spawns.selectedId().value()) return KeyResult::ignored;
      clearSelection();
      return KeyResult::handled;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
      if (_gesture != Gesture::none || !hasSelection()) return KeyResult::ignored;
      deleteSelection();
      return KeyResult::handled;
    default:
      return KeyResult::ignored;
  }
}

void SpawnTool::onModifiersChanged() {
  _alt = context().modifiers.testFlag(Qt::AltModifier);
  _shift = context().modifiers.testFlag(Qt::ShiftModifier);
  // A modifier pressed or released while the pointer rests must still change the live rectangle,
  // so snapping is renewed here without waiting for a move.
  snapPreview(_alt);
  if (_gesture != Gesture::none) context().world().requestRender();
}

void SpawnTool::activate() {
  TabletopTool::activate();
  context().world().requestRender();
}

void SpawnTool::deactivate() {
  onPointerCancel();
  _hoverCorner.reset();
  _hoverId.reset();
  _spawns.selectedId().set(std::nullopt);
  context().world().requestRender();
}

void SpawnTool::dispose() {
  // The listener holds this, so it must end with the tool. The preview pointer is just dropped, as
  // the overlay owns the component.
  _selectionListening.cancel();
  _preview = nullptr;
}

// ---- Hint

StatusHint SpawnTool::statusHint() const {
  const StatusKey noSnap{QStringLiteral("Alt"), QStringLiteral("no snap")};
  const StatusKey keepShape{QStringLiteral("Shift"), QStringLiteral("keep shape")};
  // The order matters: a running drag outranks the selection, and the selection outranks the
  // hover. A press on an area selects it at once, so until the drag threshold the selection's hint
  // shows.
  if (_gesture == Gesture::resizing && _dragged) return {QStringLiteral("Release to resize the area"), {keepShape, noSnap}};
  if (_gesture == Gesture::moving && _dragged) return {QStringLiteral("Release to move the area"), {noSnap}};
  if (hasSelection()) {
    return {QStringLiteral("Drag to move · drag a corner to resize · Delete removes"),
            {keepShape, noSnap, {QStringLiteral("Esc"), QStringLiteral("deselect")}}};
  }
  if (!_hoverId) {
    return {QStringLiteral("Drag a box where players may place their tokens · click for one cell"), {noSnap}};
  }
  return {QStringLiteral("Click to select the area · drag to move it"), {noSnap}};
}

// ---- Selection

bool SpawnTool::hasSelection() const { return _spawns.selectedArea().has_value(); }

platform::Subscription SpawnTool::selectionChanges(std::function<void()> onChange) const {
  return _spawns.selectedId().listen([onChange = std::move(onChange)](const std::optional<std::string>&) { onChange(); });
}

void SpawnTool::deleteSelection() {
  const std::optional<SpawnArea> selected = _spawns.selectedArea();
  if (!selected) return;
  // Deselecting comes before the removal, so nobody listening sees a selected id whose area is
  // gone. The copy above keeps the id for the edit.
  _spawns.selectedId().set(std::nullopt);
  _spawns.commit(tabletop::SpawnAreaRemove({selected->id()}));
}

void SpawnTool::clearSelection() { _spawns.selectedId().set(std::nullopt); }

}  // namespace app
