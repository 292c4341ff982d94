/*
 * Mirrors the store's scene in the world's layers. Each change of the store ends in sync(), which
 * compares the new scene with `_shown`, the one last mirrored, and then loads, updates or unloads.
 * The layers take ownership of the components and the bridge keeps plain pointers to them, so
 * removing a component and dropping its pointer belong together. update() uses those pointers
 * without checking them and therefore relies on load() having run.
 */
#include "vtt_app/tabletop/bridge/scene_bridge.h"

#include <algorithm>

#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/fog/fog_layer.h"
#include "vtt_app/tabletop/grid/grid_layer.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/maps/placeholder_map.h"
#include "vtt_app/tabletop/maps/tiled_map.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/drawing/drawing_layer.h"
#include "vtt_app/tabletop/tokens/token_stamp_cache.h"
#include "vtt_app/tabletop/walls/wall_layer.h"

namespace app {

namespace {

// The exploration flag counts only under dynamic vision; in another mode it gives false even when
// set.
bool scenesExplore(const tabletop::SceneModel& scene) {
  return scene.vision().mode() == tabletop::VisionMode::dynamic && scene.vision().exploration();
}

// A NaN edge counts as a change.
bool boundsDiffer(const tabletop::WorldRect& a, const tabletop::WorldRect& b) {
  return a.left() != b.left() || a.top() != b.top() || a.right() != b.right() || a.bottom() != b.bottom();
}

}  // namespace

// Only stores what it is given; nothing is shown before attach(). The world, the store and the
// camera are held by reference and must outlive the bridge.
SceneBridge::SceneBridge(TabletopWorld& world, SceneStore& store, TabletopCamera& camera, SceneBridgeInputs inputs)
    : _world(world), _store(store), _camera(camera), _inputs(std::move(inputs)) {}

// Stops the callback that holds `this`. The components stay in their layers, as dispose() is what
// removes them.
SceneBridge::~SceneBridge() { _listening.cancel(); }

void SceneBridge::attach() {
  if (_attached) return;
  _attached = true;
  // The scene passed in is ignored because sync() reads the store itself, which lets attach() use
  // the same path for a scene that is already there.
  _listening = _store.listen([this](const std::optional<tabletop::SceneModel>&) { sync(); });
  sync();
}

void SceneBridge::dispose() {
  if (!_attached) return;
  _attached = false;
  _listening.cancel();
  // This also resets `_shown`, so a later attach() loads the store's scene from the start.
  unload();
}

// Reaches only the map that exists now. A map made later asks `_inputs.mapShown` in setMap(), so
// that function has to give the same answer.
void SceneBridge::setMapShown(bool shown) {
  if (_map != nullptr) _map->setVisible(shown);
}

// Answers from `_shown`, which sync() sets last: while a scene loads there is no cell size yet,
// and during an update it is still the old one.
std::optional<double> SceneBridge::cellSize() const {
  if (!_shown || _shown->grid().type() == tabletop::GridType::none) return std::nullopt;
  return _shown->grid().cellSize();
}

tabletop::WorldRect SceneBridge::mapRect(const tabletop::SceneModel& scene) {
  // A placeholder covers whole cells only, so bounds of 1000 x 500 with cells of 70 give 980 x
  // 490. It is built here just to ask for that rectangle.
  if (!scene.mapAssetId()) return PlaceholderMap(scene.bounds()).rect();
  return scene.bounds();
}

void SceneBridge::sync() {
  const std::optional<tabletop::SceneModel> next = _store.value();
  if (_shown && next && next->isSameAs(*_shown)) return;
  if (!_shown && !next) return;
  // Another id counts as another scene. unload() resets `_shown`, which sends the next step to
  // load() instead of update().
  if (_shown && (!next || next->id() != _shown->id())) unload();
  if (next) {
    if (!_shown) {
      load(*next);
    } else {
      update(*_shown, *next);
    }
  }
  // Set last because update() holds a reference to `_shown` as the old scene.
  _shown = next;
}

// Expects nothing to be loaded, since it overwrites the layer pointers. The grid takes the map's
// rectangle, which for a placeholder can differ from the scene's bounds.
void SceneBridge::load(const tabletop::SceneModel& scene) {
  setMap(scene);
  _grid = _world.layer(tabletop::SceneLayer::grid)
              .insert(std::make_unique<GridLayer>(mapRect(scene), _camera, scene.grid()));
  // Works on a copy so that `_inputs.fog` stays whole for the next scene; only the cell size is
  // replaced by the bridge's own.
  FogLayerInputs fogInputs = _inputs.fog;
  fogInputs.cellSize = [this] { return cellSize(); };
  _fog = _world.layer(tabletop::SceneLayer::fog)
             .insert(std::make_unique<FogLayer>(_camera, std::move(fogInputs), scene.explored(), scene.fog(),
                                                scenesExplore(scene)));
  _drawings = _world.layer(tabletop::SceneLayer::drawing)
                  .insert(std::make_unique<DrawingLayer>(_camera, scene.drawings(), scene.grid()));
  _walls = _world.layer(tabletop::SceneLayer::wall)
               .insert(std::make_unique<WallLayer>(_camera, _inputs.wallsShown, _inputs.wallToolActive,
                                                   _inputs.wallToolDrawnIds, scene.walls()));
  for (const tabletop::TokenModel& token : scene.tokens()) addToken(token, scene.grid().cellSize());
  // The bounds go in before the fit, which is made for them. Only a load fits the camera, so an
  // edit leaves the user's view alone.
  _camera.setSceneBounds(scene.bounds());
  _camera.fitScene();
}

void SceneBridge::unload() {
  for (platform::Component* part : std::initializer_list<platform::Component*>{_map, _grid, _fog, _drawings, _walls}) {
    if (part != nullptr) part->removeFromParent();
  }
  // `at` throws for an id without a component, so `_tokenOrder` and `_tokens` must hold the same
  // ids; addToken() and removeToken() change both.
  for (const std::string& id : _tokenOrder) _tokens.at(id)->removeFromParent();
  _tokens.clear();
  _tokenOrder.clear();
  _map = nullptr;
  _grid = nullptr;
  _fog = nullptr;
  _drawings = nullptr;
  _walls = nullptr;
  _shown.reset();
  _camera.setSceneBounds(std::nullopt);
  // The token stamps are made again for the next scene's pictures; the drawings' pictures went with their
  // layer.
  TokenStampCache::shared().clear();
}

void SceneBridge::setMap(const tabletop::SceneModel& scene) {
  if (_map != nullptr) _map->removeFromParent();
  std::unique_ptr<MapComponent> map;
  if (!scene.mapAssetId()) {
    map = std::make_unique<PlaceholderMap>(scene.bounds());
  } else {
    const TiledMapContext context{&_camera, _inputs.textures, _inputs.pixelRatio, _inputs.reducedMotion};
    // Only a player's map gets the scene id and the view of seen tiles; the GM's map is made
    // without them.
    map = _inputs.player
              ? std::make_unique<TiledMap>(*scene.mapAssetId(), scene.bounds(), context, scene.id(), scene.mapView())
              : std::make_unique<TiledMap>(*scene.mapAssetId(), scene.bounds(), context);
  }
  map->setVisible(_inputs.mapShown());
  _map = _world.layer(tabletop::SceneLayer::map).insert(std::move(map));
}

// For a changed map within the same scene: the grid is kept and resized, and the camera gets new
// bounds without a new fit.
void SceneBridge::resetMap(const tabletop::SceneModel& scene) {
  setMap(scene);
  _camera.setSceneBounds(scene.bounds());
  _grid->setRect(mapRect(scene));
}

void SceneBridge::addToken(const tabletop::TokenModel& token, double cellSize) {
  // The fallback is a member, so the reference does not point at a temporary.
  const TokenImages& images = _inputs.tokenImages != nullptr ? *_inputs.tokenImages : _noTokenImages;
  auto* component = _world.layer(token.layer())
                        .insert(std::make_unique<TokenComponent>(*_inputs.textures, images, token, cellSize,
                                                                 _inputs.tokenLook));
  // An id is listed once and keeps its first place, even if it is added again.
  if (!_tokens.contains(token.id())) _tokenOrder.push_back(token.id());
  _tokens[token.id()] = component;
}

// An unknown id is ignored. `id` must not refer to a string inside `_tokens` or `_tokenOrder`,
// because it is still read after the first erase and during the second.
void SceneBridge::removeToken(const std::string& id) {
  const auto at = _tokens.find(id);
  if (at == _tokens.end()) return;
  at->second->removeFromParent();
  _tokens.erase(at);
  std::erase(_tokenOrder, id);
}

void SceneBridge::update(const tabletop::SceneModel& old, const tabletop::SceneModel& next) {
  // New bounds or another asset rebuild the map. With both unchanged a new view is set on the
  // existing tiled map, and a placeholder, which the cast turns into null, ignores it.
  if (boundsDiffer(old.bounds(), next.bounds())) {
    resetMap(next);
  } else if (old.mapAssetId() == next.mapAssetId()) {
    if (old.mapView() != next.mapView()) {
      if (auto* tiled = dynamic_cast<TiledMap*>(_map)) tiled->setView(next.mapView());
    }
  } else {
    resetMap(next);
  }
  const bool gridChanged = !(old.grid() == next.grid());
  if (gridChanged) _grid->setGrid(next.grid());
  if (!(old.fog() == next.fog())) _fog->setFog(next.fog());
  // Compared apart from the explored map because it comes from the vision settings, which can
  // change while the map stays equal.
  const bool explores = scenesExplore(next);
  if (!(old.explored() == next.explored()) || explores != scenesExplore(old))
    _fog->setExplored(next.explored(), explores);
  if (!old.drawings().isSameAs(next.drawings())) _drawings->setDrawings(next.drawings());
  if (gridChanged) _drawings->setGrid(next.grid());
  if (!old.walls().isSameAs(next.walls())) _walls->setWalls(next.walls());

  const double cellSize = next.grid().cellSize();
  // Tokens are sized by the cell, so a new cell size applies to equal tokens too.
  const bool cellSizeChanged = cellSize != old.grid().cellSize();
  std::vector<std::string> gone;
  for (const tabletop::TokenModel& token : old.tokens()) {
    if (!next.tokens().contains(token.id())) gone.push_back(token.id());
  }
  for (const std::string& id : gone) removeToken(id);
  for (const tabletop::TokenModel& token : next.tokens()) {
    const auto at = _tokens.find(token.id());
    if (at == _tokens.end()) {
      addToken(token, cellSize);
      continue;
    }
    const tabletop::TokenModel* before = old.tokens().find(token.id());
    if (!cellSizeChanged && before != nullptr && *before == token) continue;
    TokenComponent* component = at->second;
    LayerComponent& layer = _world.layer(token.layer());
    // Changing layer moves the same component, so pointers to it stay valid. One already being
    // removed is not moved.
    if (component->parent() != &layer && !component->isRemoving()) component->moveTo(layer);
    component->apply(token, cellSize);
  }
}

}  // namespace app
