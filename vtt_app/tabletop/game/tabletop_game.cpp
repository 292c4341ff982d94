#include "vtt_app/tabletop/game/tabletop_game.h"

#include "vtt_app/tabletop/debug/demo_scenes.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"

namespace app {

TabletopGame::TabletopGame(TabletopGameOptions options)
    : _gm(options.gm),
      _userId(std::move(options.userId)),
      _scene(options.scene ? std::move(options.scene) : std::make_shared<SceneStore>(DemoScenes::village())),
      _settings(options.settings ? std::move(options.settings) : std::make_shared<TableSettings>()) {
  auto world = std::make_unique<TabletopWorld>(*this);
  _tabletopWorld = world.get();
  start(std::move(world));
  toolContext();  // with the camera: both exist from construction on
  if (_gm) {
    _selectionClearsDoor = toolContext().selection.listen([this](const tabletop::Selection& selection) {
      if (!selection.isEmpty()) selectedDoorId.set(std::nullopt);
    });
  } else {
    // Players never pick props.
    toolContext().pickableKinds.set({tabletop::PickKind::tokens, tabletop::PickKind::drawings});
  }
}

TabletopGame::~TabletopGame() { dispose(); }

TabletopCamera& TabletopGame::tabletopCamera() {
  if (!_tabletopCamera) _tabletopCamera = std::make_unique<TabletopCamera>(camera(), this);
  return *_tabletopCamera;
}

ToolContext& TabletopGame::toolContext() {
  if (!_toolContext) _toolContext = std::make_unique<ToolContext>(tabletopCamera(), *_scene, *_tabletopWorld);
  return *_toolContext;
}

void TabletopGame::update(double dt) {
  Game::update(dt);
  tabletopCamera().advance(dt);
  textureCache.collect();
  _statsClock += dt;
  if (_statsClock >= statsInterval) {
    // The overshoot is dropped, not carried into the next interval.
    _statsClock = 0;
    stats.set(TabletopStats{.components = static_cast<std::int64_t>(_tabletopWorld->descendantCount()),
                            .textures = textureCache.length(),
                            .loading = textureCache.loading(),
                            .bytes = textureCache.bytes()});
  }
}

void TabletopGame::onGameResize(QSizeF size) {
  tabletopCamera().setViewportSize(tabletop::ScreenSize(size.width(), size.height()));
}

void TabletopGame::onDispose() {
  if (_tabletopWorld != nullptr) _tabletopWorld->disposeBridge();
  _selectionClearsDoor.cancel();
  _settings->dispose();
  toolContext().dispose();
  textureCache.dispose();
  tabletopCamera().dispose();
}

}  // namespace app
