/*
 * Turns presses, drags and single steps on the selection into previews and commits. A press copies
 * the movable tokens and editable drawings into one optional gesture, and each update works out
 * two poses per token from those copies: the live one that is shown, and the snapped one where a
 * release would put it. Ending a drag clears the preview, commits the snapped poses, then closes
 * the preview stream; cancelling does the same without the commit. A gesture is tied to the scene
 * it began in and does nothing once another is current. Commits and streamed previews apply the
 * gesture to the scene's present tokens, not to the copies.
 */
#include "vtt_app/tabletop/tokens/token_interaction_controller.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "tabletop_core/token_geometry.h"
#include "tabletop_core/token_transforms.h"
#include "tabletop_core/vision/movement.h"
#include "tabletop_core/vision/scene_walls.h"
#include "vtt_app/tabletop/bridge/scene_bridge.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/tokens/token_component.h"
#include "vtt_app/tabletop/drawing/drawing_layer.h"

namespace app {

namespace {

// Tokens on these two layers pass through walls, so they also get no ruler and no stored path.
bool ignoresWalls(const tabletop::TokenModel& token) {
  return token.layer() == tabletop::SceneLayer::map || token.layer() == tabletop::SceneLayer::overhead;
}

tabletop::TokenModel tokenAt(const tabletop::TokenModel& token, tabletop::WorldPoint at) {
  return token.copyWith({.position = at});
}

// Null when the world has no bridge or the bridge has no component for the id, so each caller must
// check before using it.
TokenComponent* componentOfToken(const ToolContext& context, const std::string& id) {
  const SceneBridge* bridge = context.world().bridge();
  if (bridge == nullptr) return nullptr;
  const auto at = bridge->tokenComponents().find(id);
  return at == bridge->tokenComponents().end() ? nullptr : at->second;
}

// The 24 whole-cell points around the snapped target, nearest to the raw target first.
std::vector<tabletop::WorldPoint> landingCandidates(tabletop::WorldPoint snappedTarget, tabletop::WorldPoint rawTarget,
                                                    double cell) {
  std::vector<tabletop::WorldPoint> candidates;
  candidates.reserve(24);
  for (int i = -2; i <= 2; ++i) {
    for (int j = -2; j <= 2; ++j) {
      // The centre is left out because callers try the snapped target itself first.
      if (i != 0 || j != 0) candidates.push_back(snappedTarget + tabletop::WorldOffset(i * cell, j * cell));
    }
  }
  // With a cell of 50, a snapped target of (100, 100) and a raw one of (120, 100), (150, 100)
  // comes first at distance 30. (100, 50) and (100, 150) tie at about 53.9, and the stable sort
  // keeps them in loop order, so equal input gives equal landings.
  std::ranges::stable_sort(candidates, {}, [&](tabletop::WorldPoint p) { return p.distanceTo(rawTarget); });
  return candidates;
}

// Where a token stopped by a wall may rest when nothing around the drop is reachable: not where it
// stopped, one unit short of the wall with its centre on the wall's line, but on its own side clear of
// it. Snapping, the whole-cell positions around the stop point, nearest first; then the stop point
// backed off toward where the drag began by the token's half size (no further than that start).
std::vector<tabletop::WorldPoint> stoppedLandings(const tabletop::TokenModel& token, tabletop::WorldPoint stopped,
                                                  const tabletop::GridConfiguration& grid, bool snap) {
  std::vector<tabletop::WorldPoint> points;
  // Both the gesture (Alt not held) and the grid must want snapping; otherwise only the backed-off
  // point is offered.
  if (snap && grid.snap()) {
    const tabletop::WorldPoint snapped = tabletop::TokenTransforms::snapCenter(token, stopped, grid, snap);
    points.push_back(snapped);
    std::vector<tabletop::WorldPoint> around = landingCandidates(snapped, stopped, grid.cellSize());
    points.insert(points.end(), around.begin(), around.end());
  }
  const tabletop::WorldOffset back = token.position() - stopped;
  const double room = length(back);
  // At zero distance there is no direction to back off in, and the division below would be by
  // zero.
  if (room > 0) {
    const tabletop::TokenGeometry geometry(token, grid.cellSize());
    const double half = std::max(geometry.halfWidth(), geometry.halfHeight());
    // With a half size of 25 and 100 units back to the start, the point moves 25 units; with only
    // 10 units back, the factor becomes 1 and the point is the start itself.
    points.push_back(stopped + back * (std::min(half, room) / room));
  }
  return points;
}

}  // namespace

// Rotate leaves the switch and takes the final return, so the function returns a value on every
// path.
tabletop::TokenCommitKind commitKindOf(TokenGestureKind kind) {
  switch (kind) {
    case TokenGestureKind::move:
      return tabletop::TokenCommitKind::move;
    case TokenGestureKind::resize:
      return tabletop::TokenCommitKind::resize;
    case TokenGestureKind::rotate:
      break;
  }
  return tabletop::TokenCommitKind::rotate;
}

// The index also fits `live` and `snapped` once an update has filled them; before that they are
// empty, so callers compare it with their size.
std::optional<std::size_t> TokenGesture::indexOf(std::string_view id) const {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].id() == id) return i;
  }
  return std::nullopt;
}

// The token the others follow: the pressed one, or the first token when a drawing was pressed.
// Empty when only drawings are dragged.
std::optional<std::size_t> TokenGesture::anchorIndex() const {
  if (std::optional<std::size_t> pressed = indexOf(anchorId)) return pressed;
  if (tokens.empty()) return std::nullopt;
  return 0;
}

// Resizing, rotating and moving an anchor that ignores walls have no ruler.
std::optional<std::string> TokenGesture::rulerTokenId() const {
  if (kind != TokenGestureKind::move) return std::nullopt;
  const std::optional<std::size_t> anchor = anchorIndex();
  if (!anchor || ignoresWalls(tokens[*anchor])) return std::nullopt;
  return tokens[*anchor].id();
}

std::optional<tabletop::Ruler> TokenGesture::rulerFor() const {
  const std::optional<std::string> id = rulerTokenId();
  if (!dragging || !id) return std::nullopt;
  // The id was just taken from `tokens`, so the lookup finds it.
  const std::size_t i = *indexOf(*id);
  // No update has filled the snapped poses yet.
  if (i >= snapped.size()) return std::nullopt;
  const tabletop::WorldPoint from = tokens[i].position();
  const tabletop::WorldPoint to = snapped[i].position();
  // A drag back on its start has nothing to measure, but once turns were added the ruler stays,
  // since the route still has length.
  if (turns.empty() && to == from) return std::nullopt;
  std::vector<tabletop::WorldPoint> waypoints{from};
  waypoints.insert(waypoints.end(), turns.begin(), turns.end());
  // The ruler ends at the snapped position, so it measures the move a release would make and not
  // the raw pointer path.
  return tabletop::Ruler::through(std::move(waypoints), to, cellToCell);
}

TokenInteractionController::TokenInteractionController(
    ToolContext& context, std::function<void(const tabletop::TokenCommit&)> commitTokens,
    std::function<void(const tabletop::DrawingEdit&)> commitDrawing, bool gm, std::optional<std::string> userId)
    : _context(context),
      _commitTokens(std::move(commitTokens)),
      _commitDrawing(std::move(commitDrawing)),
      _gm(gm),
      _userId(std::move(userId)) {}

const std::optional<tabletop::SceneModel>& TokenInteractionController::scene() const {
  return _context.scene().value();
}

// The GM moves everything; others need to be listed as owner or to own the token's character. With
// the `owns` hook unset, only the owner list counts.
bool TokenInteractionController::canMove(const tabletop::TokenModel& token) const {
  if (_gm) return true;
  if (_userId && std::ranges::find(token.ownerIds(), *_userId) != token.ownerIds().end()) return true;
  return token.characterId() && owns && owns(*token.characterId());
}

// Needs exactly one selected id, and it must be a token: a single selected drawing is not found
// among the tokens and gives nothing. The result is a copy.
std::optional<tabletop::TokenModel> TokenInteractionController::handleToken() const {
  const std::optional<tabletop::SceneModel>& current = scene();
  const std::vector<std::string>& ids = _context.selection.value().ids();
  if (!current || ids.size() != 1) return std::nullopt;
  const tabletop::TokenModel* token = current->tokens().find(ids.front());
  if (token == nullptr) return std::nullopt;
  return *token;
}

// Only the GM gets handles, and only while the token's layer is visible. During a gesture they
// follow the live pose, so they stay on the token as it is drawn.
std::optional<tabletop::TokenHandles> TokenInteractionController::handles() const {
  if (!_gm) return std::nullopt;
  std::optional<tabletop::TokenModel> token = handleToken();
  if (!token || !_context.world().isLayerVisible(token->layer())) return std::nullopt;
  if (_gesture) {
    // After a press and before the first real drag update `live` is still empty, so the stored
    // pose is used.
    if (std::optional<std::size_t> i = _gesture->indexOf(token->id()); i && *i < _gesture->live.size()) {
      token = tabletop::TokenTransforms::applyGesture(commitKindOf(_gesture->kind), *token, _gesture->live[*i]);
    }
  }
  // A token from `handleToken` implies a scene, so it can be dereferenced here. The zoom goes in
  // because the handles are built for the current camera scale.
  return tabletop::TokenHandles(tabletop::TokenGeometry(*token, scene()->grid().cellSize()),
                                _context.camera().state().zoom());
}

std::optional<Qt::CursorShape> TokenInteractionController::hover(tabletop::WorldPoint point) {
  // Handles are tested before the things below them, in the same way a handle press is found, so
  // the cursor tells what a press there would grab.
  if (const std::optional<tabletop::TokenHandles> shown = handles()) {
    if (const std::optional<tabletop::TokenHandle> handle = shown->handleAt(point)) {
      _context.hovered.set(std::nullopt);
      return *handle == tabletop::TokenHandle::rotate ? Qt::OpenHandCursor : Qt::SizeFDiagCursor;
    }
  }
  const std::vector<tabletop::SceneHit> hits = _context.thingsAt(point);
  if (hits.empty()) {
    _context.hovered.set(std::nullopt);
    return std::nullopt;
  }
  _context.hovered.set(tabletop::hitId(hits.front()));
  return Qt::PointingHandCursor;
}

// Needs a wall that blocks movement and a hook that says walls count. An unset `wallsRestrict`
// means moves are free, and it is not asked when no wall blocks.
bool TokenInteractionController::wallsStopMoves(const tabletop::SceneModel& scene) const {
  const bool blocking =
      std::ranges::any_of(*scene.walls(), [](const tabletop::Wall& wall) { return wall.blocksMovement(); });
  return blocking && wallsRestrict && wallsRestrict();
}

// Prepares a move without starting it: `dragging` stays false until `update` sees the pointer
// leave the threshold. The pressed id must already be selected, because the parts are gathered
// from the selection alone.
void TokenInteractionController::press(const ToolPointerEvent& event, const std::string& pressedId) {
  const std::optional<tabletop::SceneModel>& current = scene();
  if (!current) return;
  TokenGesture gesture;
  for (const std::string& id : _context.selection.value().ids()) {
    const tabletop::TokenModel* token = current->tokens().find(id);
    if (token != nullptr && canMove(*token)) gesture.tokens.push_back(*token);
  }
  const tabletop::Selection& selection = _context.selection.value();
  for (const tabletop::Drawing& drawing : *current->drawings()) {
    if (selection.contains(drawing.id()) && _context.canEditDrawing(drawing)) gesture.drawings.push_back(drawing);
  }
  const bool pressedTakesPart =
      gesture.indexOf(pressedId) ||
      std::ranges::any_of(gesture.drawings, [&](const tabletop::Drawing& d) { return d.id() == pressedId; });
  // Returns before `cancel`, so a press on something that can't be moved leaves a running gesture
  // as it is.
  if (!pressedTakesPart) return;
  // The old gesture must be ended before it is replaced, or its components would keep their
  // preview poses.
  cancel();
  gesture.sceneId = current->id();
  gesture.anchorId = pressedId;
  gesture.start = event.worldPoint;
  gesture.startScreen = event.screenPoint;
  // Decided once per gesture, so `updateMove` and `commit` agree even if the wall setting changes
  // during the drag.
  gesture.walled = wallsStopMoves(*current);
  _gesture = std::move(gesture);
}

// Returns true when a handle took the press. `start` is left unset, as only moves read it.
bool TokenInteractionController::pressHandle(const ToolPointerEvent& event) {
  const std::optional<tabletop::TokenHandles> shown = handles();
  const std::optional<tabletop::TokenModel> token = handleToken();
  if (!shown || !token) return false;
  const std::optional<tabletop::TokenHandle> handle = shown->handleAt(event.worldPoint);
  if (!handle) return false;
  cancel();
  TokenGesture gesture;
  gesture.kind = *handle == tabletop::TokenHandle::resize ? TokenGestureKind::resize : TokenGestureKind::rotate;
  gesture.sceneId = scene()->id();
  gesture.tokens = {*token};
  gesture.anchorId = token->id();
  gesture.startScreen = event.screenPoint;
  // A handle drag has no threshold: the first pointer update already changes the token.
  gesture.dragging = true;
  _gesture = std::move(gesture);
  _context.cursor.set(*handle == tabletop::TokenHandle::rotate ? Qt::OpenHandCursor : Qt::SizeFDiagCursor);
  return true;
}

void TokenInteractionController::update(const ToolPointerEvent& event) {
  const std::optional<tabletop::SceneModel>& current = scene();
  // If the scene was swapped during the drag, its coordinates no longer apply and the pointer is
  // ignored.
  if (!_gesture || !current || current->id() != _gesture->sceneId) return;
  TokenGesture& gesture = *_gesture;
  if (!gesture.dragging) {
    // The distance is in screen units, so zoom doesn't change it. Once passed it is not tested
    // again, and returning to the press point keeps the drag alive.
    if (gesture.startScreen.distanceTo(event.screenPoint) <= dragThreshold) return;
    gesture.dragging = true;
    _context.hovered.set(std::nullopt);
  }
  // Holding Alt turns off snapping for this update only; it is read afresh each time.
  const bool snap = !event.alt;
  const tabletop::GridConfiguration& grid = current->grid();
  switch (gesture.kind) {
    case TokenGestureKind::rotate: {
      // Always computed from the token as it was at the press, so rounding to steps does not add
      // up over many updates.
      const tabletop::TokenModel turned =
          tabletop::TokenTransforms::rotate(gesture.tokens.front(), event.worldPoint, snap ? rotateStep : 0);
      gesture.live = {turned};
      gesture.snapped = {turned};
      break;
    }
    case TokenGestureKind::resize: {
      const tabletop::TokenModel sized = tabletop::TokenTransforms::resize(
          gesture.tokens.front(), event.worldPoint, event.shift, snap && grid.snap(), grid.cellSize());
      gesture.live = {sized};
      gesture.snapped = {sized};
      break;
    }
    case TokenGestureKind::move:
      updateMove(gesture, *current, event, snap);
      break;
  }
  show(gesture);
  if (!gesture.drawings.empty()) {
    if (DrawingLayer* layer = _context.world().bridge() ? _context.world().bridge()->drawingLayer() : nullptr) {
      std::unordered_map<std::string, tabletop::WorldOffset> offsets;
      // All drawings share one offset, which for a walled drag is the anchor token's real movement
      // and not the pointer's.
      for (const tabletop::Drawing& drawing : gesture.drawings) offsets.emplace(drawing.id(), gesture.offset);
      layer->setOffsets(std::move(offsets));
    }
  }
  sendGesturePreview(gesture);
}

// Rebuilds both pose lists from the press-time copies and the whole pointer offset. Only `reached`
// and `steps` carry over between calls, since a walled token's position depends on the way it
// took.
void TokenInteractionController::updateMove(TokenGesture& gesture, const tabletop::SceneModel& scene,
                                            const ToolPointerEvent& event, bool snap) {
  const tabletop::WorldOffset delta = event.worldPoint - gesture.start;
  gesture.offset = delta;
  // With drawings alone there is no anchor to snap, so they land exactly where the pointer takes
  // them.
  gesture.snappedOffset = delta;
  const std::optional<std::size_t> anchor = gesture.anchorIndex();
  if (!anchor) return;
  const tabletop::TokenModel& anchorToken = gesture.tokens[*anchor];
  const tabletop::WorldPoint anchorTarget = anchorToken.position() + delta;
  const tabletop::WorldPoint snappedAnchor =
      tabletop::TokenTransforms::snapCenter(anchorToken, anchorTarget, scene.grid(), snap);
  // Only the anchor is snapped and the others get the same shift, so the group keeps its
  // formation. For an anchor at (100, 100) dragged by (30, 0) that snaps to (150, 100), the
  // correction is (20, 0) and the whole landing shift is (50, 0).
  const tabletop::WorldOffset correction = snappedAnchor - anchorTarget;
  const std::size_t count = gesture.tokens.size();
  gesture.live.clear();
  gesture.snapped.clear();
  gesture.live.reserve(count);
  gesture.snapped.reserve(count);
  if (!gesture.walled) {
    const tabletop::WorldOffset landing = snappedAnchor - anchorToken.position();
    for (const tabletop::TokenModel& token : gesture.tokens) {
      gesture.live.push_back(tokenAt(token, token.position() + delta));
      gesture.snapped.push_back(tokenAt(token, token.position() + landing));
    }
    gesture.snappedOffset = landing;
    return;
  }
  tabletop::WallIndex& walls = *tabletop::SceneWalls::indexFor(scene);
  const double cell = scene.grid().cellSize();
  // Adds empty entries on the first update and changes nothing later, so the progress of earlier
  // updates is kept.
  gesture.reached.resize(count);
  gesture.steps.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const tabletop::TokenModel& token = gesture.tokens[i];
    const tabletop::WorldPoint raw = token.position() + delta;
    if (ignoresWalls(token)) {
      gesture.live.push_back(tokenAt(token, raw));
      gesture.snapped.push_back(tokenAt(token, raw + correction));
      continue;
    }
    // From the last point reached, so a token slides along a wall and round its end, never through it.
    const tabletop::WorldPoint from = gesture.reached[i].value_or(token.position());
    const tabletop::WorldPoint reached = tabletop::Movement::step(from, raw, walls);
    // Only real progress is recorded. `commit` later joins these points into the path the token
    // took, so a token pushing against a wall adds none.
    if (reached != from) {
      gesture.reached[i] = reached;
      gesture.steps[i].push_back(reached);
    }
    gesture.live.push_back(tokenAt(token, reached));
    const tabletop::WorldPoint target = raw + correction;
    std::vector<tabletop::WorldPoint> candidates = landingCandidates(target, raw, cell);
    // Stopped short of the pointer, the token also gets places on its own side of the wall. They
    // are appended last, so positions near the drop are preferred.
    if (reached != raw) {
      const std::vector<tabletop::WorldPoint> stopped = stoppedLandings(token, reached, scene.grid(), snap);
      candidates.insert(candidates.end(), stopped.begin(), stopped.end());
    }
    gesture.snapped.push_back(tokenAt(token, tabletop::Movement::landing(reached, target, candidates, walls)));
  }
  // Drawings follow the anchor: if the pointer moved 80 to the right but a wall held the anchor at
  // 50, they shift by 50 too.
  gesture.offset = gesture.live[*anchor].position() - anchorToken.position();
  gesture.snappedOffset = gesture.snapped[*anchor].position() - anchorToken.position();
}

void TokenInteractionController::show(const TokenGesture& gesture) {
  const tabletop::TokenCommitKind kind = commitKindOf(gesture.kind);
  for (std::size_t i = 0; i < gesture.live.size(); ++i) {
    TokenComponent* component = componentOfToken(_context, gesture.tokens[i].id());
    if (component == nullptr) continue;
    // The pose is captured by value because the component keeps this function after the call
    // returns. It is applied to whatever token the component passes in, so its other fields can
    // still change during the drag.
    component->previewPose = [kind, pose = gesture.live[i]](const tabletop::TokenModel& token) {
      return tabletop::TokenTransforms::applyGesture(kind, token, pose);
    };
    component->showPose();
  }
  if (onPosed) onPosed();
}

void TokenInteractionController::finish(const TokenGesture& gesture) {
  for (const tabletop::TokenModel& token : gesture.tokens) {
    TokenComponent* component = componentOfToken(_context, token.id());
    // A press that never became a drag set no preview, so there is nothing to redraw.
    if (component == nullptr || !component->previewPose) continue;
    component->previewPose = nullptr;
    component->showPose();
  }
  if (!gesture.drawings.empty() && _context.world().bridge() != nullptr) {
    // An empty map removes the drag offsets, and the drawings show their stored points again.
    if (DrawingLayer* layer = _context.world().bridge()->drawingLayer()) layer->setOffsets({});
  }
  if (onPosed) onPosed();
}

void TokenInteractionController::setCellToCell(bool cellToCell) {
  if (!_gesture || _gesture->cellToCell == cellToCell) return;
  _gesture->cellToCell = cellToCell;
  // Only a move has a ruler, so other gestures need no new preview for this.
  if (_gesture->dragging && _gesture->kind == TokenGestureKind::move) sendGesturePreview(*_gesture);
}

// The result tells whether a move drag is running, not whether a turn was added: it is also true
// with no ruler, at `maxTurns`, or when the ruler refuses the point.
bool TokenInteractionController::addTurn() {
  const std::optional<tabletop::SceneModel>& current = scene();
  if (!_gesture || !current || !_gesture->dragging || _gesture->kind != TokenGestureKind::move) return false;
  const std::optional<tabletop::Ruler> ruler = _gesture->rulerFor();
  if (!ruler || _gesture->turns.size() >= maxTurns) return true;
  const tabletop::Ruler turned = ruler->addWaypoint(current->grid());
  if (turned.waypoints().size() > ruler->waypoints().size()) {
    // The turn is the ruler's snapped end, not the raw pointer position. It is stored only if the
    // trial ruler really gained a waypoint.
    _gesture->turns.push_back(ruler->end());
    sendGesturePreview(*_gesture);
  }
  return true;
}

// As with `addTurn`, true means a move drag is running, even when there was no turn left to
// remove.
bool TokenInteractionController::removeTurn() {
  if (!_gesture || !_gesture->dragging || _gesture->kind != TokenGestureKind::move) return false;
  if (!_gesture->turns.empty()) {
    _gesture->turns.pop_back();
    sendGesturePreview(*_gesture);
  }
  return true;
}

void TokenInteractionController::sendGesturePreview(const TokenGesture& gesture) {
  const std::optional<tabletop::SceneModel>& current = scene();
  if (!sendPreview || !current || current->id() != gesture.sceneId) return;
  const tabletop::TokenCommitKind kind = commitKindOf(gesture.kind);
  std::vector<tabletop::TokenModel> tokens;
  tokens.reserve(gesture.live.size());
  for (std::size_t i = 0; i < gesture.live.size(); ++i) {
    const tabletop::TokenModel* now = current->tokens().find(gesture.tokens[i].id());
    // Tokens deleted during the drag drop out of the preview, and the rest keep changes made to
    // their other fields.
    if (now != nullptr) tokens.push_back(tabletop::TokenTransforms::applyGesture(kind, *now, gesture.live[i]));
  }
  // The channel takes an empty list for the drag's end, sent at once: a drag of drawings alone has
  // nothing to stream until then.
  if (tokens.empty()) return;
  std::optional<DragMoveRuler> moveRuler;
  if (std::optional<tabletop::Ruler> ruler = gesture.rulerFor()) {
    // A ruler exists only if `rulerTokenId` gave an id, so it can be dereferenced.
    moveRuler = DragMoveRuler{std::move(*ruler), *gesture.rulerTokenId()};
  }
  sendPreview(gesture.sceneId, tokens, moveRuler);
}

void TokenInteractionController::endPreview(const TokenGesture& gesture) {
  if (sendPreview) sendPreview(gesture.sceneId, {}, std::nullopt);
}

// True when a drag was finished, false for no gesture or a plain click, so the caller can tell the
// two apart.
bool TokenInteractionController::end(const ToolPointerEvent& event) {
  if (!_gesture) return false;
  // Takes in the release position and modifier keys, so what is committed matches the last pointer
  // event. A press still below the threshold is not turned into a drag here.
  if (_gesture->dragging) update(event);
  const TokenGesture gesture = std::move(*_gesture);
  // Cleared before any callback runs, so `handles` and `stepSelection`, if called from one, no
  // longer see a gesture.
  _gesture.reset();
  finish(gesture);
  if (!gesture.dragging) return false;
  commit(gesture);
  endPreview(gesture);
  return true;
}

void TokenInteractionController::cancel() {
  if (!_gesture) return;
  const TokenGesture gesture = std::move(*_gesture);
  _gesture.reset();
  finish(gesture);
  // The end of the stream is sent only if a drag had begun; a bare press streamed nothing.
  if (gesture.dragging) endPreview(gesture);
}

void TokenInteractionController::commit(const TokenGesture& gesture) {
  const std::optional<tabletop::SceneModel>& current = scene();
  if (!current || current->id() != gesture.sceneId) return;
  // Drawings are committed apart from tokens and before them, and only if they really shifted.
  if (!gesture.drawings.empty() && gesture.snappedOffset != tabletop::WorldOffset::zero && _commitDrawing) {
    std::unordered_set<std::string> moved;
    for (const tabletop::Drawing& drawing : gesture.drawings) moved.insert(drawing.id());
    std::vector<tabletop::Drawing> landed;
    // Reads the scene's present drawings, so deleted ones are left out and the shift is added to
    // their current points.
    for (const tabletop::Drawing& drawing : *current->drawings()) {
      if (!moved.contains(drawing.id())) continue;
      std::vector<tabletop::WorldPoint> points = drawing.points();
      for (tabletop::WorldPoint& point : points) point = point + gesture.snappedOffset;
      landed.push_back(drawing.copyWith({.points = std::move(points)}));
    }
    if (!landed.empty()) _commitDrawing(tabletop::DrawingUpdate(std::move(landed)));
  }
  const tabletop::TokenCommitKind kind = commitKindOf(gesture.kind);
  std::vector<tabletop::TokenChange> changes;
  // Maps each change back to its gesture index, since skipped tokens make the two lists differ: if
  // token 0 is unchanged, change 0 belongs to token 1.
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < gesture.tokens.size() && i < gesture.snapped.size(); ++i) {
    const tabletop::TokenModel& start = gesture.tokens[i];
    const tabletop::TokenModel* now = current->tokens().find(start.id());
    if (now == nullptr) continue;
    // The gesture brought the token back to where it began, so nothing is written, even if someone
    // else moved it meanwhile.
    if (tabletop::TokenTransforms::applyGesture(kind, start, gesture.snapped[i]) == start) continue;
    // Only the gesture's fields: what others changed meanwhile stays.
    tabletop::TokenModel after = tabletop::TokenTransforms::applyGesture(kind, *now, gesture.snapped[i]);
    if (after == *now) continue;
    changes.emplace_back(*now, std::move(after));
    changed.push_back(i);
  }
  if (changes.empty()) return;
  tabletop::TokenCommitDetails details;
  if (gesture.walled) {
    tabletop::WallIndex& walls = *tabletop::SceneWalls::indexFor(*current);
    // The point budget is shared: with four changed tokens each gets a quarter of
    // `pathPointsPerCommit`, but at least 2, for start and end, and at most `maxPathPoints`.
    const std::size_t budget = std::clamp<std::size_t>(pathPointsPerCommit / changes.size(), 2, maxPathPoints);
    const double tolerance = current->grid().cellSize() / 2;
    for (std::size_t c = 0; c < changes.size(); ++c) {
      const std::size_t i = changed[c];
      const tabletop::TokenModel& start = gesture.tokens[i];
      if (ignoresWalls(start)) continue;
      const tabletop::TokenModel& after = *changes[c].after();
      // The path is the press position, each point reached along the walls, then the landing.
      std::vector<tabletop::WorldPoint> path{start.position()};
      if (i < gesture.steps.size()) path.insert(path.end(), gesture.steps[i].begin(), gesture.steps[i].end());
      path.push_back(after.position());
      std::vector<tabletop::WorldPoint> stored = tabletop::Movement::simplify(path, walls, budget, tolerance);
      // The simplified path may end short of the landing. The token is then committed at the
      // path's last point, so the stored route and the position agree.
      if (stored.back() != after.position()) {
        changes[c] = tabletop::TokenChange(changes[c].before(), tokenAt(after, stored.back()));
      }
      details.paths.emplace(start.id(), std::move(stored));
    }
  }
  _commitTokens(tabletop::TokenCommit(kind, std::move(changes), std::move(details)));
}

// Moves the selected tokens by one step, and does nothing while a gesture runs, since both would
// write the same positions. Selected drawings are not stepped.
StepOutcome TokenInteractionController::stepSelection(int dx, int dy) {
  const std::optional<tabletop::SceneModel>& current = scene();
  if (!current || _gesture || (dx == 0 && dy == 0)) return StepOutcome::none;
  std::vector<tabletop::TokenModel> stepping;
  for (const std::string& id : _context.selection.value().ids()) {
    const tabletop::TokenModel* token = current->tokens().find(id);
    if (token != nullptr && canMove(*token)) stepping.push_back(*token);
  }
  if (stepping.empty()) return StepOutcome::none;
  // Stays null when walls don't restrict, and the step is then worked out without them.
  std::shared_ptr<tabletop::WallIndex> walls;
  if (wallsStopMoves(*current)) walls = tabletop::SceneWalls::indexFor(*current);
  const auto targets = tabletop::TokenSteps::step(stepping, current->grid(), dx, dy, walls.get());
  // There is one answer for the whole group: without targets no token moves, and all of them shake
  // unless reduced motion is on. An unset hook counts as off.
  if (!targets) {
    if (!(reducedMotion && reducedMotion())) {
      for (const tabletop::TokenModel& token : stepping) {
        if (TokenComponent* component = componentOfToken(_context, token.id())) component->startShake();
      }
    }
    return StepOutcome::blocked;
  }
  std::vector<tabletop::TokenChange> changes;
  tabletop::TokenCommitDetails details{.step = true};
  for (std::size_t i = 0; i < stepping.size(); ++i) {
    const tabletop::TokenModel& token = stepping[i];
    // Targets are matched to `stepping` by position, so the list must not be reordered between the
    // call and this loop.
    const tabletop::WorldPoint target = (*targets)[i].second;
    changes.emplace_back(token, tokenAt(token, target));
    // A step is a straight line, so its path is just start and target. It is recorded whether or
    // not walls restrict, unlike a drag's path.
    if (!ignoresWalls(token)) details.paths.emplace(token.id(), std::vector{token.position(), target});
  }
  _commitTokens(tabletop::TokenCommit(tabletop::TokenCommitKind::move, std::move(changes), std::move(details)));
  return StepOutcome::moved;
}

// Follows the centre of the selected tokens this user can move. For two at (0, 0) and (100, 0)
// that is (50, 0), so a widely spread group may still have tokens off screen.
void TokenInteractionController::keepSelectionInView() {
  const std::optional<tabletop::SceneModel>& current = scene();
  if (!current) return;
  std::vector<tabletop::WorldPoint> positions;
  for (const std::string& id : _context.selection.value().ids()) {
    const tabletop::TokenModel* token = current->tokens().find(id);
    if (token != nullptr && canMove(*token)) positions.push_back(token->position());
  }
  const std::optional<tabletop::WorldPoint> centre = tabletop::WorldPoint::centroid(positions);
  if (!centre) return;
  TabletopCamera& camera = _context.camera();
  const tabletop::ScreenOffset pan = camera.state().panToKeep(*centre);
  // No pan is needed when the centre is already well placed, so the camera is left untouched.
  if (pan != tabletop::ScreenOffset::zero) camera.panBy(pan);
}

}  // namespace app
