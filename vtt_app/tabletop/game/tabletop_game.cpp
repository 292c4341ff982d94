/*
 * Builds one table's game and joins its parts through callbacks and subscriptions. The constructor
 * makes the world, camera, tool context and token gestures at once; other parts, the tools among
 * them, are made by their accessor on the first call and kept. Tools hand their edits to the
 * commit functions, while changes of scene, selection, seen-as player, layer view or active tool
 * raise the counter of drawn inputs. update moves the camera and gathers statistics frame by
 * frame, and onDispose takes the parts down in dependency order.
 */
#include "vtt_app/tabletop/game/tabletop_game.h"

#include "vtt_app/tabletop/assets/local_asset_library.h"
#include "vtt_app/tabletop/debug/demo_scenes.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/spawn/spawn_tool.h"
#include "vtt_app/tabletop/tools/erase_tool.h"
#include "vtt_app/tabletop/tools/pan_tool.h"

namespace app {

// A missing scene or settings object is replaced here, so both can be dereferenced from the start.
// The clock may stay null and is tested before it is read; the asset source may too, until
// assetSource makes one.
TabletopGame::TabletopGame(TabletopGameOptions options)
    : _gm(options.gm),
      _userId(std::move(options.userId)),
      _scene(options.scene ? std::move(options.scene) : std::make_shared<SceneStore>(DemoScenes::village())),
      _settings(options.settings ? std::move(options.settings) : std::make_shared<TableSettings>()),
      _clock(std::move(options.clock)),
      _assets(std::move(options.assets)) {
  auto world = std::make_unique<TabletopWorld>(*this);
  // The raw pointer is taken before start receives ownership. The tool context built next
  // dereferences it, so the world has to come first.
  _tabletopWorld = world.get();
  start(std::move(world));
  toolContext();  // with the camera: both exist from construction on
  _tokenInteraction = std::make_unique<TokenInteractionController>(
      toolContext(), [this](const tabletop::TokenCommit& commit) { commitTokens(commit); },
      [this](const tabletop::DrawingEdit& edit) { commitDrawing(edit); }, _gm, _userId);
  // Read when a move asks, so switching wallsBlockGm counts without wiring the hook again. For a
  // player the answer is true whatever that switch says.
  _tokenInteraction->wallsRestrict = [this] { return !_gm || wallsBlockGm.value(); };
  _tokenInteraction->sendPreview = [this](const std::string& sceneId, const std::vector<tabletop::TokenModel>& tokens,
                                          const std::optional<DragMoveRuler>& moveRuler) {
    if (transients != nullptr) transients->dragging(sceneId, tokens, moveRuler);
  };
  _tokenInteraction->reducedMotion = [this] { return _reducedMotion; };
  // A dragged token at its live pose may stand under a roof now.
  _tokenInteraction->onPosed = [this] { dropViewAnswers(); };
  _snapRecalling = _settings->listen([this] { recallSnap(); });
  // The first recall runs before the listener below exists, so what it sets in the tool context's
  // snap does not call rememberSnap.
  recallSnap();
  _snapRemembering = toolContext().snap.listen([this](bool) { rememberSnap(); });
  // This only counts. The view answers are kept with the scene they were made for, so a new scene
  // needs no explicit drop, unlike the selection and the seen-as player below.
  _sceneCounting = _scene->listen([this](const std::optional<tabletop::SceneModel>&) { ++_drawnInputChanges; });
  _selectionDropsAnswers = toolContext().selection.listen([this](const tabletop::Selection&) { dropViewAnswers(); });
  _viewingAsDropsAnswers = vision().viewingAs.listen([this](const std::optional<std::string>&) { dropViewAnswers(); });
  if (_gm) {
    _layers = std::make_unique<TableLayers>(*_settings);
    _layersApplying = _layers->listen([this] {
      ++_drawnInputChanges;
      applyLayers();
    });
    _viewingAsApplying = vision().viewingAs.listen([this](const std::optional<std::string>&) { applyLayers(); });
    applyLayers();
    // Selecting something lets go of the chosen door. An emptied selection leaves the door alone,
    // or choosing a door while clearing the selection could lose it again.
    _selectionClearsDoor = toolContext().selection.listen([this](const tabletop::Selection& selection) {
      if (!selection.isEmpty()) selectedDoorId.set(std::nullopt);
    });
  } else {
    // Players never pick props.
    toolContext().picks.set({tabletop::PickKind::tokens, tabletop::PickKind::drawings});
  }
}

// Done here because a virtual call from the base destructor no longer reaches this class's
// onDispose, and the members it uses would be gone by then.
TabletopGame::~TabletopGame() { dispose(); }

TabletopCamera& TabletopGame::tabletopCamera() {
  if (!_tabletopCamera) _tabletopCamera = std::make_unique<TabletopCamera>(camera(), this);
  return *_tabletopCamera;
}

const std::shared_ptr<DirectoryAssetSource>& TabletopGame::assetSource() {
  if (!_assets) _assets = std::make_shared<LocalAssetLibrary>(LocalAssetLibrary::supportFolderRoot());
  return _assets;
}

AssetTextures& TabletopGame::assetTextures() {
  if (!_assetTextures) _assetTextures = std::make_unique<AssetTextures>(assetSource(), textureCache);
  return *_assetTextures;
}

ToolContext& TabletopGame::toolContext() {
  if (!_toolContext) {
    _toolContext = std::make_unique<ToolContext>(tabletopCamera(), *_scene, *_tabletopWorld);
    _toolContext->canEditDrawing = [this](const tabletop::Drawing& drawing) { return canEditDrawing(drawing); };
  }
  return *_toolContext;
}

// _tools is set only near the end, so nothing that runs while the list is being filled may call
// tools() or an accessor that does: it would start a second build. The list owns the tools and
// passes them to the controller; the raw pointers kept on the way stay usable only as long as it
// holds them.
ToolController& TabletopGame::tools() {
  if (_tools) return *_tools;
  std::vector<std::unique_ptr<TabletopTool>> list;

  auto select = std::make_unique<SelectTool>(toolContext(), _tokenInteraction.get(), &drawingResizer());
  select->onPressDoor = [this](tabletop::WorldPoint point) { return pressDoor(point); };
  select->onPressLight = [this](tabletop::WorldPoint point) { return pressLight(point); };
  select->onHoverLight = [this](std::optional<tabletop::WorldPoint> point) { return hoverLight(point); };
  select->isDoorAt = [this](tabletop::WorldPoint point) {
    return _picks != nullptr && _picks->doorAt(point, tabletopCamera().state().zoom()).has_value();
  };
  select->onEditNote = [this](const tabletop::Drawing& drawing) { editNote(drawing); };
  select->onMissed = [this](tabletop::WorldPoint point) { missedClick(point); };
  select->pins = &pins();
  select->stepClock = _clock;
  // The lambda holds its own share of the clock, so reading the time does not depend on the game.
  if (_clock) select->clock = [clock = _clock] { return clock->now().micros(); };
  select->stepSelection = [this](int dx, int dy) {
    const StepOutcome outcome = _tokenInteraction->stepSelection(dx, dy);
    // The view follows only a step that moved something; with any other outcome it stays where it
    // is.
    if (outcome == StepOutcome::moved) _tokenInteraction->keepSelectionInView();
    return outcome;
  };
  _selectTool = select.get();
  list.push_back(std::move(select));
  list.push_back(std::make_unique<PanTool>(toolContext()));

  auto measure = std::make_unique<MeasureTool>(toolContext(), _clock);
  measure->onRuler = [this](const std::string& sceneId, const std::optional<tabletop::Ruler>& ruler) {
    if (transients != nullptr) transients->ruler(sceneId, ruler);
  };
  _measureTool = measure.get();
  list.push_back(std::move(measure));

  auto draw = std::make_unique<DrawTool>(
      toolContext(), _gm,
      [this](std::vector<tabletop::Drawing> drawings) { commitDrawing(tabletop::DrawingAdd(std::move(drawings))); },
      *_settings);
  draw->authorId = _userId;
  draw->onOpenNote = [this](tabletop::WorldPoint point) { openNote(point); };
  draw->onEndNote = [this](bool restoreTool) { endNote(restoreTool); };
  _drawTool = draw.get();
  list.push_back(std::move(draw));

  auto erase = std::make_unique<EraseTool>(toolContext(), [this](std::set<std::string> ids) {
    commitDrawing(tabletop::DrawingRemove(std::vector<std::string>(ids.begin(), ids.end())));
  });
  // The client's check; the service decides.
  if (!_gm) {
    // A player without a user id can erase nothing, because a missing id is refused before the
    // authors are compared.
    erase->filter = [userId = _userId](const tabletop::Drawing& drawing) {
      return userId.has_value() && drawing.authorId() == userId;
    };
  }
  list.push_back(std::move(erase));

  // On a player's table these pointers stay null, which is why their accessors test _gm before
  // anything else.
  if (_gm) {
    auto fog = std::make_unique<FogTool>(
        toolContext(), [this](tabletop::FogRegion region) { commitFog(tabletop::FogAdd({std::move(region)})); });
    _fogTool = fog.get();
    list.push_back(std::move(fog));

    auto wall = std::make_unique<WallTool>(
        toolContext(), [this](const tabletop::WallEdit& edit) { commitWall(edit); }, *_settings);
    wall->onCommitSteps = [this](const std::vector<std::shared_ptr<const tabletop::WallEdit>>& edits) {
      commitWalls(edits);
    };
    wall->onSetDoor = [this](const tabletop::Wall& door, tabletop::DoorState state) { setDoor(door, state); };
    if (_clock) wall->clock = [clock = _clock] { return clock->now().micros(); };
    _wallTool = wall.get();
    list.push_back(std::move(wall));

    auto light = std::make_unique<LightTool>(toolContext(),
                                             [this](const tabletop::LightEdit& edit) { commitLight(edit); });
    _lightTool = light.get();
    // The hook goes through the raw tool pointer, so onDispose clears it before the tools are
    // disposed.
    draggedLights = [this] { return _lightTool->dragging(); };
    _lightSelecting =
        _lightTool->selected.listen([this](const std::set<std::string>& selectedIds) { lightSelected(selectedIds); });
    list.push_back(std::move(light));
    list.push_back(std::make_unique<SpawnTool>(toolContext(), spawns()));

    // The fitted grid goes into the scene itself; the live table's undo picks it up from the store.
    auto align = std::make_unique<GridAlignTool>(toolContext(), [this](tabletop::GridConfiguration grid) {
      _scene->update([&grid](const tabletop::SceneModel& scene) { return scene.copyWith({.grid = grid}); });
    });
    _gridAlignTool = align.get();
    list.push_back(std::move(align));
  }

  _tools = std::make_unique<ToolController>(toolContext(), _gm, std::move(list));
  _activeToolWatch = _tools->listen([this] {
    // Counted before the id is published, so a listener of the id already finds the raised count.
    ++_drawnInputChanges;
    _activeToolId->set(_tools->activeId());
  });
  _tools->onPing = [this](tabletop::WorldPoint point, bool pull) { ping(point, pull); };
  _tools->onStartNote = [this] { startNote(); };
  _tools->onToolReactivated = [this](const std::string& toolId) { toolReactivated(toolId); };
  return *_tools;
}

SelectTool& TabletopGame::selectTool() {
  // Called for its effect: the first call builds the tools and so sets the pointer returned below.
  // The other tool accessors work the same way.
  tools();
  return *_selectTool;
}

MeasureTool& TabletopGame::measureTool() {
  tools();
  return *_measureTool;
}

DrawingResizer& TabletopGame::drawingResizer() {
  if (!_drawingResizer) {
    _drawingResizer = std::make_unique<DrawingResizer>(
        toolContext(), [this](const tabletop::DrawingEdit& edit) { commitDrawing(edit); });
  }
  return *_drawingResizer;
}

DrawTool& TabletopGame::drawTool() {
  tools();
  return *_drawTool;
}

WallTool* TabletopGame::wallTool() {
  if (!_gm) return nullptr;
  tools();
  return _wallTool;
}

LightTool* TabletopGame::lightTool() {
  if (!_gm) return nullptr;
  tools();
  return _lightTool;
}

FogTool* TabletopGame::fogTool() {
  if (!_gm) return nullptr;
  tools();
  return _fogTool;
}

GridAlignTool* TabletopGame::gridAlignTool() {
  if (!_gm) return nullptr;
  tools();
  return _gridAlignTool;
}

SpawnTool* TabletopGame::spawnTool() {
  if (!_gm) return nullptr;
  // Found by id instead of through a kept pointer; the cast gives null if the tool under that id
  // is of another type.
  return dynamic_cast<SpawnTool*>(tools().tool("spawn"));
}

const std::shared_ptr<platform::ObservableValue<std::string>>& TabletopGame::activeToolId() {
  tools();
  return _activeToolId;
}

TablePins& TabletopGame::pins() {
  if (!_pins) _pins = std::make_unique<TablePins>(tabletopCamera(), _gm);
  return *_pins;
}

TableSpawns& TabletopGame::spawns() {
  if (!_spawns) _spawns = std::make_unique<TableSpawns>();
  return *_spawns;
}

TableVision& TabletopGame::vision() {
  // The hooks read the pose, selection and closed eyes at the moment they are called, so vision is
  // built once and still follows a drag or a newly installed set of closed eyes.
  if (!_vision) {
    _vision = std::make_unique<TableVision>(_gm, _userId);
    _vision->poseOf = [this](const tabletop::TokenModel& token) { return shownPose(token); };
    _vision->focusOf = [this] {
      const std::vector<std::string>& ids = toolContext().selection.value().ids();
      return std::set<std::string>(ids.begin(), ids.end());
    };
    _vision->closedEyesOf = [this] { return _closedEyes != nullptr ? _closedEyes->value() : std::set<std::string>(); };
  }
  return *_vision;
}

TableActivity& TabletopGame::activity() {
  if (!_activity) {
    // A table without a user id goes by the empty string here.
    _activity = std::make_unique<TableActivity>(_userId.value_or(""));
    _activity->onScreen = [this](tabletop::WorldPoint point) {
      const TabletopCamera& camera = tabletopCamera();
      return camera.state().visibleWorldBoundsIn(camera.insets()).contains(point);
    };
    _activity->lookAt = [this](tabletop::WorldPoint point) { lookAt(point); };
  }
  return *_activity;
}

void TabletopGame::update(double dt) {
  Game::update(dt);
  tabletopCamera().advance(dt);
  textureCache.collect();
  // At 0.1 s a frame the clock reads 0.1, 0.2 and 0.3; the third passes 0.25 and sets it back to
  // 0, so statistics then come every 0.3 s.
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
  _lightSelecting.cancel();
  _activeToolWatch.cancel();
  draggedLights = nullptr;
  // The tools go while the token interaction, pins, spawns and tool context they were given are
  // still whole.
  if (_tools) _tools->dispose();
  _tokenInteraction->cancel();
  // Both listeners that call applyLayers are cut before the layer view they read is disposed.
  _layersApplying.cancel();
  _viewingAsApplying.cancel();
  if (_layers) _layers->dispose();
  _snapRecalling.cancel();
  _snapRemembering.cancel();
  _selectionDropsAnswers.cancel();
  _viewingAsDropsAnswers.cancel();
  _closedEyesListening.cancel();
  _noteToolListening.cancel();
  _noteKindListening.cancel();
  _selectionClearsDoor.cancel();
  // The snap listeners are cancelled by now, so closing the settings and then the tool context
  // cannot set off recallSnap or rememberSnap.
  _settings->dispose();
  toolContext().dispose();
  if (_spawns) _spawns->dispose();
  if (_pins) _pins->dispose();
  textureCache.dispose();
  // Last, because the tool context and the pins were built on the camera. The accessor makes
  // nothing new here, as the constructor already built it.
  tabletopCamera().dispose();
}

}  // namespace app
