// The table game's edit funnels and the operations built on them (declared in tabletop_game.h).
#include <algorithm>

#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/vision/table_vision.h"
#include "vtt_app/tabletop/walls/door_layer.h"

namespace app {

namespace {

bool isAmongEditIds(const std::vector<std::string>& ids, const std::string& id) {
  return std::ranges::find(ids, id) != ids.end();
}

// One funnel: the host's hook when it installed one, else `change` of the stored scene.
template <class Edit>
void sendOrApply(const std::function<void(const Edit&)>& hook, const Edit& edit, SceneStore& store,
                 const std::function<tabletop::SceneModel(const tabletop::SceneModel&)>& change) {
  // An empty std::function tests false. With a hook set the store is left untouched here, so the
  // host must bring the edit back into the store itself.
  if (hook) {
    hook(edit);
  } else {
    store.update(change);
  }
}

}  // namespace

// The counter and lastCommit change on both paths, after the edit has gone to the host or the
// store. TokenCommit applies to a whole scene rather than to one list.
void TabletopGame::commitTokens(const tabletop::TokenCommit& commit) {
  if (onCommitTokens) {
    onCommitTokens(commit);
  } else {
    _scene->update([&](const tabletop::SceneModel& scene) { return commit.applyTo(scene); });
  }
  ++commitCount;
  lastCommit.set(commit);
}

void TabletopGame::commitWall(const tabletop::WallEdit& edit) {
  sendOrApply(onCommitWall, edit, *_scene, [&](const tabletop::SceneModel& scene) {
    return scene.copyWith({.walls = edit.applyTo(scene.walls())});
  });
}

// Prefers one call for the whole batch, then one onCommitWall call per edit, then the store. A
// host with only the single-wall hook therefore sees n separate calls for n edits.
void TabletopGame::commitWalls(const std::vector<std::shared_ptr<const tabletop::WallEdit>>& edits) {
  if (onCommitWalls) {
    onCommitWalls(edits);
  } else if (onCommitWall) {
    for (const auto& edit : edits) onCommitWall(*edit);
  } else {
    _scene->update([&](const tabletop::SceneModel& scene) {
      tabletop::WallList walls = scene.walls();
      // Each edit works on the list the edits before it left, so their order counts. The store
      // gets the final list in one update.
      for (const auto& edit : edits) walls = edit->applyTo(walls);
      return scene.copyWith({.walls = walls});
    });
  }
}

void TabletopGame::commitFog(const tabletop::FogEdit& edit) {
  sendOrApply(onCommitFog, edit, *_scene,
              [&](const tabletop::SceneModel& scene) { return scene.copyWith({.fog = edit.applyTo(scene.fog())}); });
}

void TabletopGame::commitDrawing(const tabletop::DrawingEdit& edit) {
  sendOrApply(onCommitDrawing, edit, *_scene, [&](const tabletop::SceneModel& scene) {
    return scene.copyWith({.drawings = edit.applyTo(scene.drawings())});
  });
}

void TabletopGame::commitLight(const tabletop::LightEdit& edit) {
  sendOrApply(onCommitLight, edit, *_scene, [&](const tabletop::SceneModel& scene) {
    return scene.copyWith({.lights = edit.applyTo(scene.lights())});
  });
}

// The new vision replaces the stored one whole; nothing of the old value is merged in.
void TabletopGame::setVision(const tabletop::SceneVision& vision) {
  sendOrApply(onSetVision, vision, *_scene,
              [&](const tabletop::SceneModel& scene) { return scene.copyWith({.vision = vision}); });
}

void TabletopGame::resetExplored() {
  if (onResetExplored) {
    onResetExplored();
    return;
  }
  _scene->update(
      [](const tabletop::SceneModel& scene) { return scene.copyWith({.explored = tabletop::ExploredMap::none()}); });
}

// Compares with the state in `wall`, not with the stored wall, so callers must pass a current
// copy. An old copy that already has `state` makes the call do nothing.
void TabletopGame::setDoor(const tabletop::Wall& wall, tabletop::DoorState state) {
  if (state == wall.doorState()) return;
  if (onSetDoor) {
    onSetDoor(wall, state);
    return;
  }
  // Without onSetDoor the change is an ordinary wall edit, so a host that installed only
  // onCommitWall still receives it.
  commitWall(tabletop::WallUpdate({wall.copyWith({.doorState = state})}));
}

// True means a door took the press, even when it is locked and stays shut. False lets the caller
// try what else lies at the point.
bool TabletopGame::pressDoor(tabletop::WorldPoint point) {
  const std::optional<tabletop::Wall> door =
      _picks != nullptr ? _picks->doorAt(point, tabletopCamera().state().zoom()) : std::nullopt;
  if (!door) {
    selectedDoorId.set(std::nullopt);
    // Read before the press goes on: a press on empty ground clears the selection the eyes follow.
    if (const std::optional<std::string> why = unseenDoorAt(point)) toolContext().refuse(*why);
    return false;
  }
  // With tokens selected the door is still worked, but selectedDoorId keeps whatever it held.
  if (_gm && toolContext().selection.value().isEmpty()) selectedDoorId.set(door->id());
  // Only `open` leads to `closed`; both other states lead to `open`. A GM's press on a locked door
  // opens it, and the next press leaves it closed, not locked again.
  if (_gm || door->doorState() != tabletop::DoorState::locked) {
    setDoor(*door,
            door->doorState() == tabletop::DoorState::open ? tabletop::DoorState::closed : tabletop::DoorState::open);
  } else if (onNotice) {
    onNotice("Locked");
  }
  return true;
}

// Called once the picks have given no door. A door found here is thus in the scene but was not
// offered to this viewer, and the result is the reason to show.
std::optional<std::string> TabletopGame::unseenDoorAt(tabletop::WorldPoint point) {
  const std::optional<tabletop::SceneModel>& scene = _scene->value();
  if (!scene || !vision().asPlayer()) return std::nullopt;
  // The doors this viewer could be shown; a closed secret door stays unmentioned.
  std::vector<tabletop::Wall> doors;
  for (const tabletop::Wall& wall : *scene->walls()) {
    if (wall.door() == tabletop::DoorType::door || (wall.door() == tabletop::DoorType::secret && wall.isOpenDoor())) {
      doors.push_back(wall);
    }
  }
  if (!DoorLayer::doorAt(doors, point, tabletopCamera().state().zoom())) return std::nullopt;
  // The order matters: a GM gets here only while viewing as a player, and a selection narrows the
  // eyes to the selected tokens before the general answer applies.
  if (_gm) return "The player you view as can't see that door";
  if (!toolContext().selection.value().isEmpty()) return "Your selected token can't see that door";
  return "None of your tokens can see that door";
}

bool TabletopGame::pressLight(tabletop::WorldPoint point) {
  if (_picks == nullptr || !_picks->lightsShown()) return false;
  const std::optional<tabletop::PlacedLight> light = _picks->lightAt(point, tabletopCamera().state().zoom());
  if (!light) return false;
  const tabletop::PlacedLight flipped = light->copyWith({.enabled = !light->enabled()});
  commitLight(tabletop::LightUpdate({flipped}));
  // The pointer has not moved, so no hover call would refresh this. Without it the hovered light
  // would keep the `enabled` value from before the press.
  hoveredLight.set(flipped);
  return true;
}

// An empty point, hidden lights or an armed pin all store an empty hover, so an earlier hovered
// light never lingers.
bool TabletopGame::hoverLight(std::optional<tabletop::WorldPoint> point) {
  std::optional<tabletop::PlacedLight> light;
  // While a book pin waits for its click, the click places the pin and switches no light.
  if (point && _picks != nullptr && _picks->lightsShown() && !pins().armed.value()) {
    light = _picks->lightAt(*point, tabletopCamera().state().zoom());
  }
  const bool found = light.has_value();
  hoveredLight.set(std::move(light));
  return found;
}

// Changes only the door type and keeps the open, closed or locked state. It goes through
// commitWall and so does not reach onSetDoor.
void TabletopGame::setSecret(const tabletop::Wall& wall, bool secret) {
  commitWall(
      tabletop::WallUpdate({wall.copyWith({.door = secret ? tabletop::DoorType::secret : tabletop::DoorType::door})}));
}

// Collects the drawings whose visibility really differs into one update. If there are none,
// neither hook nor store is called.
void TabletopGame::setDrawingVisibility(const std::vector<std::string>& ids, tabletop::DrawingVisibility visibility) {
  const std::optional<tabletop::SceneModel>& scene = _scene->value();
  if (!_gm || !scene) return;
  std::vector<tabletop::Drawing> changed;
  for (const tabletop::Drawing& drawing : *scene->drawings()) {
    if (isAmongEditIds(ids, drawing.id()) && drawing.visibility() != visibility) {
      changed.push_back(drawing.copyWith({.visibility = visibility}));
    }
  }
  if (!changed.empty()) commitDrawing(tabletop::DrawingUpdate(std::move(changed)));
}

// An empty argument leaves that property alone. Drawings this user may not edit are skipped one by
// one, and the rest still change in a single update.
void TabletopGame::restyleDrawings(const std::vector<std::string>& ids, std::optional<std::uint32_t> color,
                                   std::optional<bool> fill, std::optional<double> penCells) {
  const std::optional<tabletop::SceneModel>& scene = _scene->value();
  if (!scene) return;
  std::vector<tabletop::Drawing> changed;
  for (const tabletop::Drawing& drawing : *scene->drawings()) {
    if (!isAmongEditIds(ids, drawing.id()) || !canEditDrawing(drawing)) continue;
    tabletop::DrawingChanges changes{.color = color};
    if (fill && tabletop::fills(drawing.kind())) changes.fill = fill;
    // Pen width comes in grid cells and is stored in world units: 0.5 on a 70-unit grid gives 35.
    // A text drawing's width is its letter size, so it is left out.
    if (penCells && drawing.kind() != tabletop::DrawingKind::text) changes.width = *penCells * scene->grid().cellSize();
    tabletop::Drawing next = drawing.copyWith(changes);
    // Compares whole drawings, so picking the colour a drawing already has sends nothing.
    if (!(next == drawing)) changed.push_back(std::move(next));
  }
  if (!changed.empty()) commitDrawing(tabletop::DrawingUpdate(std::move(changed)));
}

std::optional<tabletop::TokenModel> TabletopGame::addToken(std::optional<tabletop::WorldPoint> at) {
  if (!_scene->value()) return std::nullopt;
  return _tokenInteraction->create(at.value_or(tabletopCamera().viewCentre()), "Token");
}

void TabletopGame::addTokenFromRail() {
  if (onAddToken) {
    onAddToken();
  } else {
    addToken();
  }
}

// Reports at most one row per click and each row once in the game's life. When several rows lie
// under the point, the loop order decides which is named.
void TabletopGame::missedClick(tabletop::WorldPoint point) {
  const std::optional<tabletop::SceneModel>& scene = _scene->value();
  if (!_gm || !scene || !onLayerMissed) return;
  // Four screen pixels in world units: 8 at zoom 0.5 and 1 at zoom 4.
  const double tolerance = 4 / tabletopCamera().state().zoom();
  const tabletop::DrawingFilter editable = [this](const tabletop::Drawing& d) { return canEditDrawing(d); };
  for (LayerRow row : {LayerRow::tokens, LayerRow::props, LayerRow::drawings}) {
    // Dereferenced unchecked, so each row listed in this loop must have a pick kind.
    const tabletop::PickKind kind = *pickKindOf(row);
    if (toolContext().picks.value().contains(kind) || missedRows.contains(row)) continue;
    // Every layer counts, shown or not: the hint is about what the layer view keeps from the GM.
    if (tabletop::hitTestScene(*scene, point, editable, {kind}, tolerance).empty()) continue;
    // Recorded before the callback, so a callback that leads to another missed click cannot report
    // this row twice.
    missedRows.insert(row);
    onLayerMissed(row);
    return;
  }
}

// The activity shows the ping locally and may refuse it; only an accepted ping goes to the other
// tables. A pull asked for by a player is sent as a plain ping.
void TabletopGame::ping(tabletop::WorldPoint point, bool pull) {
  const std::optional<tabletop::SceneModel>& scene = _scene->value();
  if (!scene) return;
  const std::optional<Ping> accepted = activity().ping(_userId.value_or(""), point, pull && _gm);
  if (accepted && transients != nullptr) transients->ping(scene->id(), point, accepted->pull);
}

void TabletopGame::armPin(const std::string& nodeId, const std::string& areaKey) {
  // The select tool's click places the pin, so it is made active whatever tool was in use.
  tools().activate("select");
  toolContext().cursor.set(Qt::CrossCursor);
  pins().arm(nodeId, areaKey);
}

void TabletopGame::stopStepping() { selectTool().steps().release(); }

void TabletopGame::lookAt(tabletop::WorldPoint point) {
  if (_reducedMotion) {
    tabletopCamera().centerOn(point);
  } else {
    tabletopCamera().glideTo(point);
  }
}

}  // namespace app
