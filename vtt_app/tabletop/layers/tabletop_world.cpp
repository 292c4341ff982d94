#include "vtt_app/tabletop/layers/tabletop_world.h"

#include "vtt_app/tabletop/activity/activity_layer.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/standing_components.h"

namespace app {

namespace {

std::size_t layerIndex(tabletop::SceneLayer layer) { return static_cast<std::size_t>(layer); }

}  // namespace

TabletopWorld::TabletopWorld(TabletopGame& game) : _game(game) {
  for (tabletop::SceneLayer layer : tabletop::allSceneLayers) {
    auto component = std::make_unique<LayerComponent>(layer);
    _layers[layerIndex(layer)] = component.get();
    _unplaced[layerIndex(layer)] = std::move(component);
  }
}

TabletopWorld::~TabletopWorld() = default;

LayerComponent& TabletopWorld::layer(tabletop::SceneLayer layer) const { return *_layers[layerIndex(layer)]; }

void TabletopWorld::setLayerVisible(tabletop::SceneLayer layer, bool visible) {
  this->layer(layer).setVisible(visible);
}

bool TabletopWorld::isLayerVisible(tabletop::SceneLayer layer) const { return this->layer(layer).isVisible(); }

void TabletopWorld::onLoad() {
  for (auto& unplaced : _unplaced) add(std::move(unplaced));

  layer(tabletop::SceneLayer::wall).insert(std::make_unique<DoorLayer>());
  layer(tabletop::SceneLayer::lighting).insert(std::make_unique<LightingLayer>());
  layer(tabletop::SceneLayer::lighting).insert(std::make_unique<LightLayer>());
  layer(tabletop::SceneLayer::fog).insert(std::make_unique<FeltLayer>());
  LayerComponent& overlay = layer(tabletop::SceneLayer::overlay);
  overlay.insert(std::make_unique<SpawnLayer>());
  overlay.insert(std::make_unique<TokenOverlay>());
  overlay.insert(std::make_unique<DrawingOverlay>());
  overlay.insert(std::make_unique<TurnMarker>());
  overlay.insert(std::make_unique<PinLayer>());
  overlay.insert(std::make_unique<ActivityLayer>(_game.activity(), _game.assetTextures(), _game.tabletopCamera(),
                                                 _game.scene()));

  TabletopGame* game = &_game;
  SceneBridgeInputs inputs;
  inputs.player = !_game.gm();
  inputs.wallsShown = [game] { return game->wallsShown(); };
  inputs.wallToolActive = [game] { return game->gm() && game->toolIsActive("wall"); };
  inputs.mapShown = [game] { return game->layers() == nullptr || game->layers()->shows(LayerRow::map); };
  inputs.textures = &_game.assetTextures();
  inputs.reducedMotion = [game] { return game->reducedMotion(); };
  inputs.tokenLook = TokenLook{
      .hidden = [game](const std::string& id) { return game->tokenHidden(id); },
      .dimmed = [game](const tabletop::TokenModel& token) { return game->tokenDimmed(token); },
      .fade = [game](const tabletop::TokenModel& token) { return game->roofOpacity(token); },
      .fadeInstantly = [game] { return game->reducedMotion(); },
  };
  _bridge = std::make_unique<SceneBridge>(*this, _game.scene(), _game.tabletopCamera(), std::move(inputs));
  _bridge->attach();
}

void TabletopWorld::onRemove() { disposeBridge(); }

void TabletopWorld::disposeBridge() {
  if (!_bridge) return;
  _bridge->dispose();
  _bridge.reset();
}

}  // namespace app
