/*
 * Turns pointer and key input into wall edits. A press is sorted by what lies under it and kept in
 * _press; moves recompute the gesture from the stored walls and the press point, and the release
 * hands the finished edit to the commit callback. Chains of corners span several presses, and
 * arrow nudges add up until the keys are let go. Until a commit the scene is left alone; pending
 * walls and getters describe the preview. commit drops an edit unless _sceneId names the loaded
 * scene, so a gesture has to record that id when it starts.
 */
#include "vtt_app/tabletop/tools/wall_tool.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "tabletop_core/vision/wall_editing.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/layers/layer_component.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/settings/table_settings.h"
#include "vtt_app/tabletop/settings/table_settings_keys.h"
#include "vtt_app/tabletop/tools/wall_tool_overlay.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

using tabletop::Wall;
using tabletop::WallEditing;
using tabletop::WorldOffset;
using tabletop::WorldPoint;

namespace {

const char* const twoEndsRefusal = "A wall needs two different ends";

// The split preview's id, which no stored wall can have: a NUL and "preview" (the length is given, since a
// C string would end at the NUL).
const std::string& splitPreviewId() {
  static const std::string id("\0preview", 8);
  return id;
}

// A step is one world unit and y grows downwards, so Up is negative; nudgeKey scales it to a grid
// cell when Shift is held.
std::optional<WorldOffset> arrowStepOf(int key) {
  switch (key) {
    case Qt::Key_Left:
      return WorldOffset(-1, 0);
    case Qt::Key_Right:
      return WorldOffset(1, 0);
    case Qt::Key_Up:
      return WorldOffset(0, -1);
    case Qt::Key_Down:
      return WorldOffset(0, 1);
    default:
      return std::nullopt;
  }
}

// The last wall in list order with an end exactly at the point.
std::optional<Wall> lastWallWithEnd(std::span<const Wall> walls, WorldPoint point) {
  // The comparison is exact, so the point has to be a copy of a wall's own end. targetAt passes
  // what nearestEndpoint found among the same walls, and onPointerUp relies on a wall being found
  // when it dereferences the target's wall.
  for (auto it = walls.rbegin(); it != walls.rend(); ++it) {
    if (it->a() == point || it->b() == point) return *it;
  }
  return std::nullopt;
}

std::unordered_set<std::string> idSetOf(const std::set<std::string>& ids) { return {ids.begin(), ids.end()}; }

}  // namespace

std::string name(WallShape shape) { return shape == WallShape::room ? "room" : "line"; }

const WallTarget WallTarget::ground{};

bool operator==(const WallTarget& a, const WallTarget& b) {
  if (a.kind != b.kind || a.point != b.point || a.wall.has_value() != b.wall.has_value()) return false;
  // Walls match by id alone: a wall that was moved or restyled is still the same target, and
  // setHover then keeps the copy it already has.
  return !a.wall || a.wall->id() == b.wall->id();
}

WallTool::WallTool(ToolContext& context, std::function<void(const tabletop::WallEdit&)> onCommit,
                   TableSettings& settings)
    : TabletopTool(context), _onCommit(std::move(onCommit)), _settings(settings) {
  clock = [] {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  _sceneListening = context.scene().listen([this](const std::optional<tabletop::SceneModel>&) { sceneChanged(); });
  _selectionListening = selected.listen([this](const std::set<std::string>&) { selectionChanged(); });
  _shapeListening = shape.listen([this](WallShape) { shapeChanged(); });
  _settingsListening = _settings.listen([this] { recall(); });
  _snapListening = context.snap.listen([this](bool) { hintChanged(); });
  // Comes after the listeners are in place, so a remembered shape that differs from the default
  // goes through shapeChanged like a later change.
  recall();
}

WallTool::~WallTool() = default;

char32_t WallTool::icon() const { return icons::wall; }

// ---- Reading the scene

const tabletop::WallList* WallTool::walls() const {
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  return scene ? &scene->walls() : nullptr;
}

std::vector<Wall> WallTool::selectedWalls() const {
  const tabletop::WallList* list = walls();
  // The result holds copies in scene list order, whatever order the walls were selected in, and an
  // id the scene no longer has is simply left out.
  if (list == nullptr || selected.value().empty()) return {};
  std::vector<Wall> chosen;
  for (const Wall& wall : **list) {
    if (selected.value().contains(wall.id())) chosen.push_back(wall);
  }
  return chosen;
}

// The world length of one screen pixel: 0.5 at zoom 2, and 2 at zoom 0.5. Multiplying a pixel
// radius by it keeps the grab distance the same on screen at each zoom.
double WallTool::px() const { return 1 / context().camera().state().zoom(); }

bool WallTool::keyboardAlt() const { return context().modifiers.testFlag(Qt::AltModifier); }

bool WallTool::keyboardShift() const { return context().modifiers.testFlag(Qt::ShiftModifier); }

bool WallTool::hasEndAt(WorldPoint point) const {
  const tabletop::WallList* list = walls();
  if (list == nullptr) return false;
  return std::ranges::any_of(**list, [point](const Wall& wall) { return wall.a() == point || wall.b() == point; });
}

bool WallTool::showsPlus(const Wall& wall) const {
  // Measured on screen: a wall 30 units long counts as 60 pixels at zoom 2 but 15 at zoom 0.5, so
  // zooming out can take the plus away from a short wall.
  return wall.a().distanceTo(wall.b()) * context().camera().state().zoom() >= plusMinLength;
}

WallTarget WallTool::targetAt(WorldPoint point) const {
  const tabletop::WallList* list = walls();
  if (list == nullptr || (*list)->empty()) return WallTarget::ground;
  const std::vector<Wall>& all = **list;
  const double unit = px();
  const std::vector<Wall> chosen = selectedWalls();
  // Selected walls get the first pick, ends before pluses, so their handles can still be grabbed
  // where an unselected wall lies over them. Only then are the ends of the whole scene tried, and
  // wall bodies last, since an end also lies on its wall's body.
  if (!chosen.empty()) {
    if (const std::optional<WorldPoint> end = WallEditing::nearestEndpoint(chosen, point, endRadius * unit)) {
      return {WallTargetKind::point, lastWallWithEnd(chosen, *end), *end};
    }
    // Runs backwards so that the later wall in the list wins, as in lastWallWithEnd.
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
      if (showsPlus(*it) && it->midpoint().distanceTo(point) <= bodyRadius * unit) {
        return {WallTargetKind::plus, *it, std::nullopt};
      }
    }
  }
  if (const std::optional<WorldPoint> end = WallEditing::nearestEndpoint(all, point, endRadius * unit)) {
    return {WallTargetKind::point, lastWallWithEnd(all, *end), *end};
  }
  if (const std::optional<Wall> wall = WallEditing::wallAt(all, point, bodyRadius * unit)) {
    const bool plus = showsPlus(*wall) && wall->midpoint().distanceTo(point) <= bodyRadius * unit;
    return {plus ? WallTargetKind::plus : WallTargetKind::wall, *wall, std::nullopt};
  }
  return WallTarget::ground;
}

// ---- Placing points

WorldPoint WallTool::place(WorldPoint point, bool alt) const {
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  if (!scene) return point;
  // Alt counts twice: snapsNow decides with it whether a grid is passed at all, and its negation
  // goes to snap next to the walls. A null grid means no grid snapping.
  const tabletop::GridGeometry* grid = context().snapsNow(alt) ? &scene->grid().geometry() : nullptr;
  return WallEditing::snap(point, grid, !alt, *scene->walls(), endRadius * px());
}

WorldPoint WallTool::placeDragged(WorldPoint point, bool alt, const std::set<std::string>& ids) {
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  if (scene && !alt) {
    std::vector<Wall> others;
    // The walls that move with the point are left out, or their own stored ends would pull it back
    // to where the drag began.
    for (const Wall& wall : *scene->walls()) {
      if (!ids.contains(wall.id())) others.push_back(wall);
    }
    if (const std::optional<WorldPoint> end = WallEditing::nearestEndpoint(others, point, endRadius * px())) {
      _joinPoint = end;
      return *end;
    }
  }
  // Cleared on each call that finds no end to join, so the ring and the hint follow the pointer.
  // An end beats the grid; the grid is tried only now, with no walls passed because they have had
  // their turn.
  _joinPoint.reset();
  if (scene && context().snapsNow(alt)) return WallEditing::snap(point, &scene->grid().geometry(), false, {}, 0);
  return point;
}

WorldPoint WallTool::constrained(WorldPoint from, WorldPoint to, bool shift) const {
  if (!shift) return to;
  // Closing a loop and joining an end win over the constraint.
  if ((!_chain.empty() && to == _chain.front()) || hasEndAt(to)) return to;
  return WallEditing::constrain45(from, to);
}

// ---- Pointer

void WallTool::setHover(WallTarget target) {
  // Moves within one target stop here, which spares the cursor and the hint an update for each
  // pointer event.
  if (target == _hover) return;
  _hover = std::move(target);
  applyCursor();
  hintChanged();
}

void WallTool::hoverAt(WorldPoint point, bool alt, bool shift) {
  // With a chain open the next press adds a corner whatever lies under it, so walls are not
  // offered as targets and the hover point is the corner a click would give.
  if (!_chain.empty()) {
    setHover(WallTarget::ground);
    _hoverPoint = constrained(_chain.back(), place(point, alt), shift);
    return;
  }
  WallTarget target = targetAt(point);
  // Read before target is moved from on the next line.
  const bool onGround = target.kind == WallTargetKind::ground;
  setHover(std::move(target));
  // The point shows only where a press would start a line or a room. With a selection, a press on
  // empty ground deselects instead, so there is none.
  _hoverPoint = onGround && selected.value().empty() ? std::optional<WorldPoint>(place(point, alt)) : std::nullopt;
}

void WallTool::onHover(const ToolPointerEvent& event) {
  _lastPointer = event.worldPoint;
  hoverAt(event.worldPoint, event.alt, event.shift);
  changed();
}

void WallTool::onExit() {
  _hoverPoint.reset();
  // Without a last pointer, a later modifier change can't bring the hover point back while the
  // pointer is elsewhere.
  _lastPointer.reset();
  setHover(WallTarget::ground);
  changed();
}

void WallTool::onPointerDown(const ToolPointerEvent& event) {
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  if (!event.primary() || !scene) return;
  // Must come before _sceneId takes the new id: a chain left from another scene would otherwise
  // run on into this one.
  if (scene->id() != _sceneId) endChain();
  // A running nudge is finished first, while _sceneId is still the one it was made in, before
  // _moved is cleared below and before targetAt looks for walls.
  commitNudge();
  _sceneId = scene->id();
  const WorldPoint pointer = event.worldPoint;
  _pressWorld = pointer;
  _pressScreen = event.screenPoint;
  _lastPointer = pointer;
  _dragging = false;
  _moved.reset();
  _joinPoint.reset();
  _grabOffset = WorldOffset::zero;
  if (!_chain.empty()) {
    _press = Press::chain;
    _current = constrained(_chain.back(), place(pointer, event.alt), event.shift);
  } else {
    _pressTarget = targetAt(pointer);
    setHover(_pressTarget);
    switch (_pressTarget.kind) {
      case WallTargetKind::wall: {
        _press = Press::wall;
        const std::string& id = _pressTarget.wall->id();
        // Remembered because the press itself may select the wall; clickOnWall needs to know, or a
        // Shift click would add the wall and take it straight out again. A wall already selected
        // leaves the selection whole, so that a drag moves the walls together.
        _wasSelected = selected.value().contains(id);
        if (!_wasSelected) {
          std::set<std::string> next = event.shift ? selected.value() : std::set<std::string>();
          next.insert(id);
          selected.set(std::move(next));
        }
        break;
      }
      case WallTargetKind::plus:
        _press = Press::plus;
        // Keeps the handle from jumping to the pointer. With the midpoint at (100, 100) and a
        // press at (103, 98) the offset is (-3, 2); a pointer at (113, 98) then asks for (110,
        // 100), before any snapping.
        _grabOffset = _pressTarget.wall->midpoint() - pointer;
        _current = _pressTarget.wall->midpoint();
        break;
      case WallTargetKind::point:
        _press = Press::point;
        _grabOffset = *_pressTarget.point - pointer;
        _current = _pressTarget.point;
        break;
      case WallTargetKind::ground:
        if (event.shift) {
          _press = Press::box;
        } else if (!selected.value().empty()) {
          _press = Press::deselect;
        } else {
          _press = shape.value() == WallShape::line ? Press::draw : Press::room;
          // Set already at the press because a click without a drag skips update, and the release
          // hands this point to startChain.
          _current = place(pointer, event.alt);
        }
        break;
    }
  }
  refreshPending();
  hintChanged();
  changed();
}

void WallTool::onPointerMove(const ToolPointerEvent& event) {
  if (!_pressScreen) return;
  _lastPointer = event.worldPoint;
  if (!_dragging) {
    // Measured on screen, so zoom doesn't matter. Once passed, the press stays a drag even if the
    // pointer comes back to where it started.
    if (event.screenPoint.distanceTo(*_pressScreen) < dragThreshold) return;
    _dragging = true;
    applyCursor();
    hintChanged();
  }
  update(event.worldPoint, event.alt, event.shift);
  changed();
}

void WallTool::update(WorldPoint pointer, bool alt, bool shift) {
  // Whether there is a join changes the hint's wording, so it is compared again at the end and the
  // hint refreshed only when it flipped.
  const bool joined = _joinPoint.has_value();
  switch (_press) {
    case Press::point: {
      std::set<std::string> ids;
      if (const tabletop::WallList* list = walls()) {
        for (const Wall& wall : WallEditing::joinedAt(**list, *_pressTarget.point)) ids.insert(wall.id());
      }
      _current = placeDragged(pointer + _grabOffset, alt, ids);
      break;
    }
    case Press::plus:
      _current = placeDragged(pointer + _grabOffset, alt, {_pressTarget.wall->id()});
      break;
    case Press::wall:
      if (const tabletop::WallList* list = walls()) {
        // The full offset since the press is applied to the stored walls, not a step to the last
        // result: a press at (10, 10) and a pointer at (25, 4) give (15, -6). Small errors can't
        // pile up, and going back restores the shape.
        _moved = WallEditing::translateStretching(**list, idSetOf(selected.value()), pointer - *_pressWorld, alt);
      }
      break;
    case Press::draw:
      // The start is placed again on each update, so pressing or releasing Alt in the middle of a
      // drag changes how both ends snap.
      _start = place(*_pressWorld, alt);
      _current = constrained(*_start, place(pointer, alt), shift);
      break;
    case Press::room:
      _start = place(*_pressWorld, alt);
      _current = place(pointer, alt);
      if (shift) _current = WallEditing::constrainSquare(*_start, *_current);
      break;
    case Press::chain:
      _current = constrained(_chain.back(), place(pointer, alt), shift);
      break;
    case Press::box:
    case Press::deselect:
    case Press::none:
      // The raw pointer, without snapping: a selection box follows the hand.
      _current = pointer;
      break;
  }
  refreshPending();
  if (joined != _joinPoint.has_value()) hintChanged();
}

void WallTool::onPointerUp(const ToolPointerEvent& event) {
  if (!_pressScreen) return;
  // A chain corner follows the release even without a drag. For other presses, movement below the
  // threshold is ignored, so a slightly shaky click keeps the point taken at the press.
  if (_dragging || _press == Press::chain) update(event.worldPoint, event.alt, event.shift);
  const bool dragged = _dragging;
  switch (_press) {
    case Press::none:
      break;
    case Press::chain:
      chainClick(*_current, event.screenPoint);
      break;
    case Press::point:
      if (dragged) {
        finishPoint();
      } else {
        clickEnd(*_pressTarget.wall, event.shift);
      }
      break;
    case Press::plus:
      // A click splits the wall exactly at its middle, not where the pointer happened to be.
      finishPlus(*_pressTarget.wall, dragged ? *_current : _pressTarget.wall->midpoint());
      break;
    case Press::wall:
      if (dragged) {
        finishWallDrag();
      } else {
        clickOnWall(*_pressTarget.wall, event);
      }
      break;
    case Press::draw:
      if (dragged) {
        const WorldPoint from = place(*_pressWorld, event.alt);
        // On a short drag both ends can snap to the same place; that wall would have no length, so
        // nothing is sent and nothing is refused.
        if (from != *_current) commit(tabletop::WallAdd({newWall(from, *_current)}));
      } else {
        startChain(*_current);
      }
      break;
    case Press::room:
      if (dragged) {
        finishRoom(place(*_pressWorld, event.alt), *_current);
      } else {
        context().refuse("Drag a box to make a room");
      }
      break;
    case Press::box:
      if (dragged) {
        if (const tabletop::WallList* list = walls()) {
          // Starts from the present selection, so a box adds walls and never removes one.
          std::set<std::string> next = selected.value();
          const tabletop::WorldRect box = tabletop::WorldRect::fromPoints(*_pressWorld, *_current);
          for (const Wall& wall : WallEditing::inRect(**list, box)) next.insert(wall.id());
          selected.set(std::move(next));
        }
      }
      break;
    case Press::deselect:
      selected.set({});
      break;
  }
  clearPress();
  // Runs once the press is cleared, so the target comes from the walls the store now holds and,
  // after a click that began a chain, the preview starts at its first corner.
  hoverAt(event.worldPoint, event.alt, event.shift);
  changed();
}

void WallTool::onPointerCancel() {
  // Only the press is dropped, without an edit. An open chain stays, and so does a selection made
  // when the press began.
  if (!_pressScreen) return;
  clearPress();
  changed();
}

void WallTool::clearPress() {
  _press = Press::none;
  _pressTarget = WallTarget::ground;
  _pressWorld.reset();
  _pressScreen.reset();
  _current.reset();
  _joinPoint.reset();
  _moved.reset();
  _start.reset();
  _dragging = false;
  _grabOffset = WorldOffset::zero;
  // Has to follow the resets above: with _dragging false the pending list comes out empty, and the
  // preview goes with it.
  refreshPending();
  applyCursor();
  hintChanged();
}

void WallTool::onModifiersChanged() {
  if (_lastPointer) {
    // A key can change the result while the pointer is still, so the last position is run again
    // with the keyboard's modifiers. A press that isn't a drag yet is left as it is, apart from a
    // chain corner.
    if (_dragging || _press == Press::chain) {
      update(*_lastPointer, keyboardAlt(), keyboardShift());
    } else if (_press == Press::none) {
      hoverAt(*_lastPointer, keyboardAlt(), keyboardShift());
    }
  }
  hintChanged();
  changed();
}

// ---- Release steps

void WallTool::finishPoint() {
  const WorldPoint grabbed = *_pressTarget.point;
  const tabletop::WallList* list = walls();
  // An end put back exactly where it was makes no edit, and so no refusal either.
  if (*_current == grabbed || list == nullptr) return;
  const std::optional<std::vector<Wall>> moved = WallEditing::moveEndpoint(**list, grabbed, *_current);
  // No value means the move can't be made and is refused; an empty list, checked below, means
  // there is nothing to send.
  if (!moved) {
    context().refuse(twoEndsRefusal);
    return;
  }
  if (!moved->empty()) commit(tabletop::WallUpdate(*moved));
}

void WallTool::clickEnd(const Wall& wall, bool shift) {
  if (!shift) {
    selected.set({wall.id()});
    return;
  }
  std::set<std::string> next = selected.value();
  // erase returns how many ids it removed, so zero means the wall wasn't selected and is added: a
  // Shift click toggles.
  if (!next.erase(wall.id())) next.insert(wall.id());
  selected.set(std::move(next));
}

void WallTool::finishPlus(const Wall& wall, WorldPoint point) {
  const std::optional<std::pair<Wall, Wall>> split = WallEditing::insertPoint(wall, point, nextId());
  if (!split) {
    context().refuse(twoEndsRefusal);
    return;
  }
  // One action: the new piece and the shortened wall go over together, so undo and a refusal take both.
  commitSteps({std::make_shared<const tabletop::WallAdd>(std::vector<Wall>{split->second}),
               std::make_shared<const tabletop::WallUpdate>(std::vector<Wall>{split->first})});
  // Splitting a selected wall keeps both halves selected. The first half goes out as an update
  // under the old id, so only the second half's id has to be added.
  if (selected.value().contains(wall.id())) {
    std::set<std::string> next = selected.value();
    next.insert(split->second.id());
    selected.set(std::move(next));
  }
}

void WallTool::finishWallDrag() {
  if (!_moved) {
    context().refuse(twoEndsRefusal);
    return;
  }
  if (_lastPointer != _pressWorld && !_moved->empty()) commit(tabletop::WallUpdate(*_moved));
}

void WallTool::clickOnWall(const Wall& wall, const ToolPointerEvent& event) {
  const std::int64_t now = clock();
  // The second click must hit the same wall, come soon enough and land near the first on screen;
  // the wall is then split at the point nearest the pointer.
  if (_lastClick && _lastClick->wallId == wall.id() && now - _lastClick->at <= doubleClickMicros &&
      _lastClick->screen.distanceTo(event.screenPoint) <= bodyRadius) {
    // Forgotten, so a quick third click starts a new count instead of splitting again.
    _lastClick.reset();
    finishPlus(wall, wall.nearestPoint(event.worldPoint));
    return;
  }
  _lastClick = LastClick{now, event.screenPoint, wall.id()};
  // The press has just selected this wall, so the click has done its work. Otherwise Shift takes
  // it out, and a plain click narrows a larger selection to this wall.
  if (!_wasSelected) return;
  if (event.shift) {
    std::set<std::string> next = selected.value();
    next.erase(wall.id());
    selected.set(std::move(next));
  } else {
    selected.set({wall.id()});
  }
}

void WallTool::finishRoom(WorldPoint a, WorldPoint b) {
  const tabletop::WorldRect box = tabletop::WorldRect::fromPoints(a, b);
  // A box without width or height would give sides whose two ends coincide.
  if (box.width() == 0 || box.height() == 0) return;
  const std::array<WorldPoint, 4> corners = WallEditing::roomCorners(box);
  std::vector<Wall> room;
  // The sides made so far are passed along because the scene doesn't hold them yet; without them
  // the ids taken from the wall list would repeat. The remainder closes the loop: side 3 runs from
  // corner 3 back to corner 0.
  for (std::size_t i = 0; i < corners.size(); ++i) room.push_back(newWall(corners[i], corners[(i + 1) % 4], room));
  commit(tabletop::WallAdd(std::move(room)));
}

// ---- Chains

void WallTool::startChain(WorldPoint point) {
  // A single corner and no wall, so nothing is committed yet. From here on _chainIds stays one
  // shorter than _chain, since each further corner adds one wall; takeBack depends on that.
  _chain = {point};
  _chainIds.clear();
  hintChanged();
}

void WallTool::chainClick(WorldPoint point, tabletop::ScreenPoint release) {
  const WorldPoint last = _chain.back();
  const tabletop::ScreenPoint lastOnScreen = context().camera().state().worldToScreen(last);
  // Two tests, because snapping can put a distant release on the last corner, and a release close
  // to that corner on screen can snap somewhere else.
  if (point == last || release.distanceTo(lastOnScreen) <= dragThreshold) {
    // A click on the last corner, which is also what a double click's second click is.
    endChain();
    return;
  }
  const Wall wall = newWall(last, point);
  // Each side is committed as it is clicked, so ending the chain later with Enter or Escape leaves
  // the finished walls in place.
  commit(tabletop::WallAdd({wall}));
  // Back at the first corner the loop is closed, and its last wall has just been sent. With one
  // corner only, first and last are the same point, which the test above has already caught.
  if (point == _chain.front()) {
    endChain();
    return;
  }
  _chain.push_back(point);
  _chainIds.push_back(wall.id());
  hintChanged();
}

void WallTool::endChain() {
  // Returns early without a chain, so callers needn't check, and no repaint is asked for.
  if (_chain.empty()) return;
  _chain.clear();
  _chainIds.clear();
  _hoverPoint.reset();
  hintChanged();
  changed();
}

void WallTool::takeBack() {
  // Only the first corner is left, with no wall to remove, so the chain ends. With corners A, B
  // and C, the wall from B to C is removed and drawing goes on from B.
  if (_chainIds.empty()) {
    endChain();
    return;
  }
  const std::string id = _chainIds.back();
  _chainIds.pop_back();
  _chain.pop_back();
  commit(tabletop::WallRemove({id}));
  // The preview still pointed from the removed corner; this works it out from the new last one
  // without waiting for the pointer to move.
  if (_lastPointer) hoverAt(*_lastPointer, keyboardAlt(), keyboardShift());
  hintChanged();
  changed();
}

// ---- Keys

KeyResult WallTool::onKeyEvent(const platform::KeyEvent& event) {
  // Arrows go first because nudgeKey also needs their releases, which the next line turns away for
  // the other keys.
  if (const std::optional<WorldOffset> step = arrowStepOf(event.key)) return nudgeKey(event, *step);
  if (!event.down) return KeyResult::ignored;
  // Stands before the auto-repeat test, so holding Backspace takes back corner after corner. When
  // the chain runs out, further repeats are ignored and don't go on to delete the selection.
  if (event.key == Qt::Key_Backspace && !_chain.empty()) {
    takeBack();
    return KeyResult::handled;
  }
  if (event.autoRepeat) return KeyResult::ignored;
  switch (event.key) {
    case Qt::Key_Escape:
      // Escape undoes one layer for each press of the key: the pointer gesture, then the nudge,
      // then the chain, then the selection. With none of them left the key is reported as ignored.
      if (_pressScreen) {
        clearPress();
      } else if (_nudge) {
        cancelNudge();
      } else if (!_chain.empty()) {
        endChain();
      } else if (!selected.value().empty()) {
        selected.set({});
      } else {
        return KeyResult::ignored;
      }
      changed();
      return KeyResult::handled;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (_chain.empty()) return KeyResult::ignored;
      endChain();
      return KeyResult::handled;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
      if (selected.value().empty()) return KeyResult::ignored;
      deleteSelection();
      return KeyResult::handled;
    default:
      return KeyResult::ignored;
  }
}

KeyResult WallTool::nudgeKey(const platform::KeyEvent& event, WorldOffset step) {
  if (!event.down) {
    // An arrow that was not taken on its way down is not claimed on its way up. This also covers
    // keys still held when commitNudge or cancelNudge emptied the set.
    if (!_heldArrows.erase(event.key)) return KeyResult::ignored;
    // The nudge is committed when the last held arrow goes up, so Left and Up held together become
    // one edit.
    if (_heldArrows.empty()) commitNudge();
    return KeyResult::handled;
  }
  if (selected.value().empty() || _pressScreen ||
      (event.modifiers & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))) {
    return KeyResult::ignored;
  }
  _heldArrows.insert(event.key);
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  const double length = !scene ? 1 : event.modifiers.testFlag(Qt::ShiftModifier) ? scene->grid().cellSize() : 1;
  // Adds up from the start of the nudge: two steps right and one with Shift on a cell size of 70
  // give 1, 2 and 72. The sum is applied to the stored walls, which stay unchanged until
  // commitNudge.
  const WorldOffset total = _nudge.value_or(WorldOffset::zero) + step * length;
  if (!scene) return KeyResult::handled;
  std::optional<std::vector<Wall>> moved =
      WallEditing::translateStretching(*scene->walls(), idSetOf(selected.value()), total);
  // A step that would shrink a stretched wall to nothing is skipped.
  if (!moved) return KeyResult::handled;
  _sceneId = scene->id();
  _nudge = total;
  // Wall drags use _moved too. The two can't overlap: arrows are ignored during a press, and a
  // press commits the nudge before it begins.
  _moved = std::move(moved);
  refreshPending();
  hintChanged();
  changed();
  return KeyResult::handled;
}

void WallTool::commitNudge() {
  _heldArrows.clear();
  if (!_nudge) return;
  const WorldOffset total = *_nudge;
  // Copied out and cleared before the commit, so a listener that reaches selectionChanged during
  // it finds no nudge left to cancel.
  const std::vector<Wall> moved = _moved.value_or(std::vector<Wall>());
  _nudge.reset();
  _moved.reset();
  refreshPending();
  // Steps that cancel out, such as one left and one right, leave a zero total and send nothing.
  if (!moved.empty() && total != WorldOffset::zero) commit(tabletop::WallUpdate(moved));
  hintChanged();
  changed();
}

void WallTool::cancelNudge() {
  _heldArrows.clear();
  _nudge.reset();
  _moved.reset();
  refreshPending();
  hintChanged();
  changed();
}

// The key releases that would normally finish the nudge go elsewhere once the focus is gone, so it
// is committed now.
void WallTool::onFocusLost() { commitNudge(); }

// ---- Pending walls, cursor, repaint

void WallTool::refreshPending() {
  _pending = computePending();
  _pendingIds.clear();
  for (const PendingWall& wall : _pending) {
    // These ids mark stored walls that have a moved version, and handleWalls skips them. The split
    // preview stands for no stored wall, so it stays out.
    if (wall.wall.id() != splitPreviewId()) _pendingIds.insert(wall.wall.id());
  }
}

std::vector<PendingWall> WallTool::computePending() const {
  const auto stretchedOf = [this](const std::vector<Wall>& walls) {
    std::vector<PendingWall> out;
    // The flag is true for walls outside the selection, which are in the list only because they
    // stretch to follow a selected one.
    for (const Wall& wall : walls) out.push_back({!selected.value().contains(wall.id()), wall});
    return out;
  };
  // Comes before the drag test, because a nudge is made with keys and _dragging is false during
  // it.
  if (_nudge) return stretchedOf(_moved.value_or(std::vector<Wall>()));
  const tabletop::WallList* list = walls();
  if (!_dragging || list == nullptr) return {};
  switch (_press) {
    case Press::point: {
      if (!_current) return {};
      std::vector<PendingWall> out;
      if (const auto moved = WallEditing::moveEndpoint(**list, *_pressTarget.point, *_current)) {
        for (const Wall& wall : *moved) out.push_back({false, wall});
      }
      return out;
    }
    case Press::plus: {
      if (!_current) return {};
      // A fixed id rather than nextId(), so idSource isn't called for each pointer move, only for
      // the wall that is really made.
      const auto split = WallEditing::insertPoint(*_pressTarget.wall, *_current, splitPreviewId());
      if (!split) return {};
      return {{false, split->first}, {false, split->second}};
    }
    case Press::wall:
      return _moved ? stretchedOf(*_moved) : std::vector<PendingWall>();
    default:
      // Lines and rooms have no pending walls; drawingSegment and roomBox describe them.
      return {};
  }
}

void WallTool::applyCursor() {
  if (_dragging && (_press == Press::draw || _press == Press::room)) {
    context().cursor.set(Qt::CrossCursor);
  } else if (!_dragging || _press == Press::box) {
    // A box drag uses the hover rule as well: it begins on empty ground, so the cross stays.
    const bool precise = !_chain.empty() || _hover.kind == WallTargetKind::ground;
    context().cursor.set(precise ? Qt::CrossCursor : Qt::OpenHandCursor);
  } else {
    context().cursor.set(Qt::ClosedHandCursor);
  }
}

void WallTool::changed() {
  // There is an overlay only between activate and deactivate; outside that there is nothing to
  // repaint.
  if (_overlay != nullptr) _overlay->requestRender();
}

// ---- View getters

std::optional<WorldPoint> WallTool::snapPoint() const {
  // A chain press has a point from the start, while a line or room has none until the press
  // becomes a drag.
  if (_press == Press::chain) return _current;
  if ((_press == Press::draw || _press == Press::room) && _dragging) return _current;
  if (_press == Press::none) return _hoverPoint;
  return std::nullopt;
}

std::optional<WorldPoint> WallTool::joinRing() const {
  // A dragged handle goes by _joinPoint and not hasEndAt, which would also find the moving walls'
  // own ends, still stored at their old place.
  if (_press == Press::point || _press == Press::plus) return _dragging ? _joinPoint : std::nullopt;
  const std::optional<WorldPoint> snapped = snapPoint();
  return snapped && hasEndAt(*snapped) ? snapped : std::nullopt;
}

std::vector<Wall> WallTool::handleWalls() const {
  const tabletop::WallList* list = walls();
  if (list == nullptr || !_chain.empty() || _nudge) return {};
  if (_dragging && _press != Press::point && _press != Press::plus) return {};
  const auto idOf = [](const WallTarget& target) { return target.wall ? target.wall->id() : std::string(); };
  const std::string hovered = idOf(_hover);
  const std::string pressed = idOf(_pressTarget);
  std::vector<Wall> shown;
  for (const Wall& wall : **list) {
    if (!selected.value().contains(wall.id()) && wall.id() != hovered && wall.id() != pressed) continue;
    // The stored copy is out of date while its moved version is pending, and its handles would
    // show at the old position.
    if (_dragging && _pendingIds.contains(wall.id())) continue;
    shown.push_back(wall);
  }
  return shown;
}

std::optional<WorldPoint> WallTool::grabbedPoint() const {
  return _dragging && (_press == Press::point || _press == Press::plus) ? _current : std::nullopt;
}

std::optional<tabletop::WorldRect> WallTool::selectionBox() const {
  if (!_dragging || _press != Press::box || !_current) return std::nullopt;
  return tabletop::WorldRect::fromPoints(*_pressWorld, *_current);
}

std::optional<tabletop::WorldRect> WallTool::roomBox() const {
  if (!_dragging || _press != Press::room || !_current) return std::nullopt;
  // _start is the snapped corner that update sets; the raw press point stands in when there is
  // none.
  return tabletop::WorldRect::fromPoints(_start.value_or(*_pressWorld), *_current);
}

std::optional<std::pair<WorldPoint, WorldPoint>> WallTool::drawingSegment() const {
  if (_dragging && _press == Press::draw && _current) return std::pair{_start.value_or(*_pressWorld), *_current};
  if (!_chain.empty()) {
    // From the last corner to the pressed point, or to the hover point between clicks. Once the
    // pointer has left there is no hover point, and so no segment.
    const std::optional<WorldPoint> to = _press == Press::chain ? _current : _hoverPoint;
    if (to) return std::pair{_chain.back(), *to};
  }
  return std::nullopt;
}

// ---- Status hint

StatusHint WallTool::statusHint() const {
  const bool snaps = snapping();
  // With grid snapping off, joining ends is all that Alt can still prevent, so the key is
  // described differently.
  const StatusKey altKey = snaps ? StatusKey{"Alt", "no snap"} : StatusKey{"Alt", "don't join"};
  if (!_chain.empty()) {
    return {"Click for the next corner · Enter or double-click to finish",
            {{"⌫", "last point"}, {"Shift", "45°"}, {"Alt", "no snap"}, {"Esc", "stop"}}};
  }
  if (!_dragging) {
    switch (_hover.kind) {
      case WallTargetKind::wall:
        return {"Drag to move · drag the + to add a point · double-click adds one",
                {{"Shift", "add"}, {"Alt", "detach"}}};
      case WallTargetKind::plus:
        return {"Drag the + to add a point · click adds one here", {}};
      case WallTargetKind::point:
        return {snaps ? "Drag to move the point (it snaps to the grid)"
                      : "Drag to move the point (it lands where you let go)",
                {altKey}};
      case WallTargetKind::ground:
        break;
    }
    // A nudge or a selection falls through to the arrow key hint, since empty ground then
    // deselects instead of starting a wall.
    if (!_nudge && selected.value().empty()) {
      return {shape.value() == WallShape::room ? "Drag a box to make a room · drag a point or wall to move it"
                                               : "Click to start a wall · drag a point or wall to move it",
              {{"Shift", "box-select"}, {"Alt", "no snap"}}};
    }
    return {"Arrow keys nudge · Delete removes · click empty ground to deselect",
            {{"Shift", "a cell"}, {"Esc", "deselect"}}};
  }
  const bool onPoint = _press == Press::point || _press == Press::plus;
  if (onPoint && _joinPoint) return {"Release to join these walls", {altKey}};
  switch (_press) {
    case Press::wall:
      return {"Release to move · joined walls stretch to follow", {{"Alt", "detach"}}};
    case Press::room:
      return {"Release to make the room", {{"Shift", "square"}, {"Alt", "no snap"}}};
    case Press::box:
      return {"Release to select the walls inside", {}};
    case Press::point:
    case Press::plus:
      return {snaps ? "Release to drop the point on the grid" : "Release to drop the point where it is", {altKey}};
    default:
      // A drag begun on empty ground while walls were selected only deselects; it reads as a line drag.
      return {"Release to make the wall", {{"Shift", "45°"}, {"Alt", "no snap"}}};
  }
}

// ---- Lifecycle

void WallTool::activate() {
  TabletopTool::activate();
  // The test keeps a repeated activate from adding a second overlay. Ownership goes to the overlay
  // layer, and the tool keeps only a plain pointer.
  if (_overlay == nullptr) _overlay = context().overlay().insert(std::make_unique<WallToolOverlay>(*this));
}

void WallTool::deactivate() {
  onPointerCancel();
  // Must come before the selection is emptied below, because selectionChanged cancels a running
  // nudge and the move would be lost.
  commitNudge();
  endChain();
  _hover = WallTarget::ground;
  _hoverPoint.reset();
  if (_overlay != nullptr) {
    _overlay->removeFromParent();
    // Set to null at once, since clearing the selection below ends in changed(), which uses this
    // pointer.
    _overlay = nullptr;
  }
  selected.set({});
}

void WallTool::sceneChanged() {
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  const std::optional<std::string> id = scene ? std::optional<std::string>(scene->id()) : std::nullopt;
  // An edit within the same scene keeps its id, so the chain survives its own commits and ends
  // only when another scene, or none, is loaded.
  if (!_chain.empty() && id != _sceneId) endChain();
  if (selected.value().empty()) return;
  std::set<std::string> kept;
  if (scene) {
    for (const Wall& wall : *scene->walls()) {
      if (selected.value().contains(wall.id())) kept.insert(wall.id());
    }
  }
  // kept is a subset of the selection, so equal sizes mean equal sets. Setting it only on a loss
  // avoids a notice that would cancel a running nudge.
  if (kept.size() != selected.value().size()) selected.set(std::move(kept));
}

void WallTool::selectionChanged() {
  // The nudged walls were worked out for the old selection, so they are dropped without an edit.
  if (_nudge) cancelNudge();
  hintChanged();
  changed();
}

void WallTool::shapeChanged() {
  onPointerCancel();
  endChain();
  const QString stored = QString::fromStdString(name(shape.value()));
  // A write comes back through the settings listener to recall, which sets the shape again;
  // writing only a different value ends that round.
  if (_settings[table_keys::wallsShape] != stored) _settings.set(table_keys::wallsShape, stored);
  hintChanged();
}

void WallTool::recall() {
  const std::optional<QString> stored = _settings[table_keys::wallsShape];
  // A missing or unknown stored value matches neither line and leaves the shape as it is.
  if (stored == QStringLiteral("line")) shape.set(WallShape::line);
  if (stored == QStringLiteral("room")) shape.set(WallShape::room);
}

void WallTool::dispose() {
  // The listeners hold a plain `this`, so they are cancelled before the tool goes away.
  _sceneListening.cancel();
  _settingsListening.cancel();
  _snapListening.cancel();
  _selectionListening.cancel();
  _shapeListening.cancel();
}

// ---- Selection and the wall panel

platform::Subscription WallTool::selectionChanges(std::function<void()> onChange) const {
  return selected.listen([onChange = std::move(onChange)](const std::set<std::string>&) { onChange(); });
}

std::string WallTool::selectionLabel() const {
  return countOf(static_cast<long long>(selected.value().size()), "wall");
}

void WallTool::deleteSelection() {
  std::vector<std::string> ids;
  // Collected first, because selectedWalls reads the selection that the next line empties.
  // Emptying it also cancels a running nudge, so no move is sent for walls about to be removed.
  for (const Wall& wall : selectedWalls()) ids.push_back(wall.id());
  selected.set({});
  if (!ids.empty()) commitNow(tabletop::WallRemove(ids));
}

void WallTool::clearWalls() {
  selected.set({});
  const tabletop::WallList* list = walls();
  if (list == nullptr || (*list)->empty()) return;
  std::vector<std::string> ids;
  for (const Wall& wall : **list) ids.push_back(wall.id());
  commitNow(tabletop::WallRemove(ids));
}

int WallTool::joinCloseEnds() {
  const tabletop::WallList* list = walls();
  if (list == nullptr) return 0;
  auto [changedWalls, moved] = WallEditing::joinCloseEnds(**list);
  // One update carries the changed walls together, and none is sent when no end was close enough.
  // The returned count is the one WallEditing reports.
  if (!changedWalls.empty()) commitNow(tabletop::WallUpdate(std::move(changedWalls)));
  return moved;
}

void WallTool::setSelectedDoorState(tabletop::DoorState state) {
  // Works on copies, so a commit may replace the scene's list during the loop. Walls without a
  // door, or already in this state, are skipped; the others go out one at a time, through
  // onSetDoor when it is set.
  for (const Wall& wall : selectedWalls()) {
    if (wall.door() == tabletop::DoorType::none || wall.doorState() == state) continue;
    if (onSetDoor) {
      onSetDoor(wall, state);
    } else {
      commitNow(tabletop::WallUpdate({wall.copyWith({.doorState = state})}));
    }
  }
}

void WallTool::setSelectedDirection(tabletop::WallDirection direction) {
  updateSelection([direction](const Wall& wall) { return wall.copyWith({.direction = direction}); });
}

void WallTool::setSelectedPreset(tabletop::WallPreset kind) {
  updateSelection([kind](const Wall& wall) { return tabletop::applyPreset(kind, wall); });
}

void WallTool::updateSelection(const std::function<Wall(const Wall&)>& change) {
  std::vector<Wall> changedWalls;
  for (const Wall& wall : selectedWalls()) {
    Wall next = change(wall);
    // Choosing the value a wall already has changes nothing, so that wall is left out, and with no
    // wall left there is no edit. The rest go in one update.
    if (next != wall) changedWalls.push_back(std::move(next));
  }
  if (!changedWalls.empty()) commitNow(tabletop::WallUpdate(std::move(changedWalls)));
}

// ---- New walls and commits

Wall WallTool::newWall(WorldPoint a, WorldPoint b, const std::vector<Wall>& extra) const {
  const Wall plain(nextId(extra), a, b,
                   {.direction = oneWay.value() ? tabletop::WallDirection::left : tabletop::WallDirection::both});
  // The preset is applied last, to a wall that already has its id, ends and direction.
  return tabletop::applyPreset(preset.value(), plain);
}

std::string WallTool::nextId(const std::vector<Wall>& extra) const {
  // A given idSource decides alone and isn't told about `extra`. Otherwise the id is chosen
  // against the scene's walls plus those not committed yet.
  if (idSource) return idSource();
  std::vector<Wall> all;
  if (const tabletop::WallList* list = walls()) all = **list;
  all.insert(all.end(), extra.begin(), extra.end());
  return Wall::nextId(all);
}

void WallTool::commit(const tabletop::WallEdit& edit) {
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  // A gesture whose scene was replaced under it is dropped.
  if (!scene || scene->id() != _sceneId) return;
  _onCommit(edit);
}

void WallTool::commitNow(const tabletop::WallEdit& edit) {
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  // For commands that begin without a press, such as deleting or changing the selection: the scene
  // loaded now is theirs, so the check in commit lets them through.
  if (scene) _sceneId = scene->id();
  commit(edit);
}

void WallTool::commitSteps(const std::vector<std::shared_ptr<const tabletop::WallEdit>>& edits) {
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  if (!scene || scene->id() != _sceneId) return;
  if (onCommitSteps) {
    onCommitSteps(edits);
    return;
  }
  // Without a handler for grouped steps the edits go out singly, in the given order: for a split,
  // the new piece before the shortened wall.
  for (const auto& edit : edits) _onCommit(*edit);
}

}  // namespace app
