#pragma once
// The root of one open table's game loop. It owns the scene store, the world of layers, the texture cache
// and the table's long-lived parts, which are built on first use and kept; it runs one frame as the tree's
// update, the camera's glide, one texture collection pass and, every 0.25 s, the frame statistics.
// Nothing in the game talks to the service: an edit goes to the host's hook when one is installed.
//
//   auto game = std::make_unique<TabletopGame>(TabletopGameOptions{.gm = false, .userId = "u1"});
//   platform::GameWidget view(std::move(game));
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/game/game.h"
#include "platform/state/clock.h"
#include "platform/state/observable_value.h"
#include "tabletop_core/drawing_edit.h"
#include "tabletop_core/fog_edit.h"
#include "tabletop_core/token_commit.h"
#include "tabletop_core/vision/light_edit.h"
#include "tabletop_core/vision/placed_light.h"
#include "tabletop_core/vision/scene_vision.h"
#include "tabletop_core/vision/wall.h"
#include "tabletop_core/vision/wall_edit.h"
#include "vtt_app/tabletop/activity/table_activity.h"
#include "vtt_app/tabletop/activity/table_transients.h"
#include "vtt_app/tabletop/assets/asset_textures.h"
#include "vtt_app/tabletop/assets/directory_asset_source.h"
#include "vtt_app/tabletop/assets/texture_cache.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/edit/note_draft.h"
#include "vtt_app/tabletop/edit/table_picks.h"
#include "vtt_app/tabletop/game/tabletop_stats.h"
#include "vtt_app/tabletop/layers/layer_row.h"
#include "vtt_app/tabletop/layers/table_layers.h"
#include "vtt_app/tabletop/lights/light_tool.h"
#include "vtt_app/tabletop/pins/table_pins.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/settings/table_settings.h"
#include "vtt_app/tabletop/spawn/table_spawns.h"
#include "vtt_app/tabletop/drawing/drawing_resizer.h"
#include "vtt_app/tabletop/tokens/token_interaction_controller.h"
#include "vtt_app/tabletop/tools/draw_tool.h"
#include "vtt_app/tabletop/tools/fog_tool.h"
#include "vtt_app/tabletop/tools/grid_align_tool.h"
#include "vtt_app/tabletop/tools/measure_tool.h"
#include "vtt_app/tabletop/tools/select_tool.h"
#include "vtt_app/tabletop/tools/tool_context.h"
#include "vtt_app/tabletop/tools/tool_controller.h"
#include "vtt_app/tabletop/tokens/token_health.h"
#include "vtt_app/tabletop/tokens/token_images.h"
#include "vtt_app/tabletop/tools/wall_tool.h"
#include "vtt_app/tabletop/vision/table_vision.h"
#include "vtt_protocol/fog_view.h"

namespace app {

class SpawnTool;
class TabletopWorld;
class TokenComponent;

struct TabletopGameOptions {
  bool gm = true;
  // None: a new store holding the demo village.
  std::shared_ptr<SceneStore> scene = nullptr;
  std::optional<std::string> userId = std::nullopt;
  // Where stored pictures are read; none: the local asset store in the application support folder.
  std::shared_ptr<DirectoryAssetSource> assets = nullptr;
  // The device's table preferences, owned and disposed by the game from now on. None: a new set kept in
  // memory only.
  std::shared_ptr<TableSettings> settings = nullptr;
  // Runs the table's own timers (the arrow keys' repeat, the kept ruler's reports); none: the system's clock.
  std::shared_ptr<platform::Clock> clock = nullptr;
};

class TabletopGame final : public platform::Game {
 public:
  static constexpr double statsInterval = 0.25;

  explicit TabletopGame(TabletopGameOptions options = {});
  ~TabletopGame() override;

  bool gm() const { return _gm; }
  const std::optional<std::string>& userId() const { return _userId; }
  SceneStore& scene() const { return *_scene; }
  const std::shared_ptr<SceneStore>& sceneStore() const { return _scene; }
  TabletopWorld& tabletopWorld() const { return *_tabletopWorld; }
  TableSettings& settings() const { return *_settings; }
  // For work that may outlive the game (a palette still open when the table goes).
  std::shared_ptr<TableSettings> sharedSettings() const { return _settings; }

  // Built on first use.
  TabletopCamera& tabletopCamera();
  ToolContext& toolContext();
  // Where stored pictures are read: the source given, else the local asset store (made on first use).
  const std::shared_ptr<DirectoryAssetSource>& assetSource();
  // The stored pictures through the texture cache, read from the game's asset source.
  AssetTextures& assetTextures();
  // The local user's token gestures, steps and edits; walls stop a player's moves, and the GM's while
  // `wallsBlockGm` holds, and drags stream to `transients`.
  TokenInteractionController& tokenInteraction() { return *_tokenInteraction; }
  // The tools, in order: select, pan, measure, draw and erase, then for the GM the fog, wall, light, spawn and
  // align tools (the active one is select at first).
  ToolController& tools();
  // Whether the tool with this id is the active one; false while the tools are not built.
  bool toolIsActive(std::string_view toolId) const { return _tools && _tools->activeId() == toolId; }
  SelectTool& selectTool();
  MeasureTool& measureTool();
  DrawTool& drawTool();
  // Reshapes the one selected drawing; built on first use, committing through `commitDrawing`.
  DrawingResizer& drawingResizer();
  // The GM's wall and light tools; none on a player's table.
  WallTool* wallTool();
  LightTool* lightTool();
  // The GM's fog and grid align tools; none on a player's table.
  FogTool* fogTool();
  GridAlignTool* gridAlignTool();
  // The GM's spawn tool; none on a player's table.
  SpawnTool* spawnTool();
  // The active tool's id, shared with panels that may outlive the table.
  const std::shared_ptr<platform::ObservableValue<std::string>>& activeToolId();
  // The book's area pins on the table.
  TablePins& pins();
  // Other users' live activity and the local user's own pings.
  TableActivity& activity();
  // The scene's spawn areas and the placement drag's flag.
  TableSpawns& spawns();
  // What the local viewer sees through. Its pose hook is `shownPose`, its focus the selected ids, its
  // closed eyes those the host installs (`setClosedEyes`).
  TableVision& vision();
  // The GM's private layer view; none on a player's table, which has none.
  TableLayers* layers() { return _layers.get(); }

  // The view rules (vtt_app/tabletop/game/tabletop_view_rules.cpp): what this table draws and lets the user
  // touch, asked by the components whenever they draw or rebuild. A player never sees walls, placed lights
  // or spawn areas (these only while a token is placed) and always sees darkness in the player fog view.
  bool lightsShown() const;
  bool wallsShown() const;
  bool spawnAreasShown() const;
  bool darknessShown() const;
  protocol::FogView shownFogView() const;
  // The doors the viewer sees and may click; none without a scene.
  std::vector<tabletop::Wall> shownDoors();
  // The tokens the viewer only feels; none for the GM unless seeing as a player.
  std::vector<tabletop::TokenModel> feltTokens();
  // Drawn only as felt, kept from the seen-as player, or a prop while the props row is hidden.
  bool tokenHidden(const std::string& id);
  // For a player and the GM seeing as one: the token components of the viewer's own tokens, lowest first,
  // drawn again above the fog so that no fog or darkness ever hides them from their player.
  std::vector<TokenComponent*> ownTokensAboveFog();
  // A map-layer token while the working row is another than props.
  bool tokenDimmed(const tabletop::TokenModel& token) const;
  // The opacity an overhead token fades toward: for a player 0.2 while a token they may move stands under
  // it, else 1.0; for the GM the overhead view's (0.55 dimmed, else 1.0).
  double roofOpacity(const tabletop::TokenModel& token);
  // The viewers of dynamic vision; none without a scene or outside dynamic vision.
  std::optional<std::vector<VisionEye>> visionEyes();
  // Between these the world is drawn and nothing the eyes depend on changes: the layers asking for them
  // (fog, lighting, the tokens' felt test) share one answer.
  void beginDrawing();
  void endDrawing();
  // The world clears the frame itself, only where what the fog hides wholly leaves anything to see.
  bool rendersWholeFrame() const override;
  // How often what the layers below the lighting draw may have changed from outside their components: the
  // scene, the view rules' answers, the GM's layer view, the active tool, reduced motion, or a change told
  // through `drawnInputsChanged`.
  std::uint64_t drawnInputChanges() const { return _drawnInputChanges; }
  // Something the table draws changed outside its components and the game (a linked sheet's hit points,
  // picture or senses): the next frame draws every layer again.
  void drawnInputsChanged() {
    ++_drawnInputChanges;
    requestRender();
  }
  // The lit areas of the scene with its lights as `shownLights`; none without a scene.
  std::optional<SceneLighting> visionLighting();
  // The scene's placed lights, each one the light tool drags replaced by its dragged copy.
  tabletop::LightList shownLights() const;
  // A distance in the grid's unit in world units: feet × cell size ÷ distance per cell; 0 without a scene.
  double feetToWorld(double feet) const;
  // The pose a token is drawn in now: its component's gesture preview or model while the world shows it,
  // else the token itself.
  tabletop::TokenModel shownPose(const tabletop::TokenModel& token) const;
  // Whether the local user may move the token, as the token gestures answer it.
  bool canMove(const tabletop::TokenModel& token) const;
  // The host's closed eyes of the player (none: no eye is closed); watched while installed.
  void setClosedEyes(const platform::ObservableValue<std::set<std::string>>* closedEyes);
  // The light tool's dragged copies (none: nothing dragged); installed with the light tool.
  std::function<std::vector<tabletop::PlacedLight>()> draggedLights;
  // The light tool's selected ids changed: a selection unfolds the "light" drawer.
  void lightSelected(const std::set<std::string>& selectedIds);
  // Whether a tool's drawer is folded; folding writes "true", unfolding removes the key. The erase tool
  // shares the draw tool's drawer.
  bool drawerFolded(const QString& toolId) const;
  void setDrawerFolded(const QString& toolId, bool folded);

  // One frame: the tree, the glide, one texture collection pass, and the statistics every 0.25 s.
  void update(double dt) override;

  platform::ObservableValue<bool> statusLine{true};
  platform::ObservableValue<bool> animatedFog{true};
  TextureCache textureCache;
  // Shared by every token component: the health painter with the live table's linked-character lookups,
  // and which image each token shows.
  TokenHealth tokenHealth;
  TokenImages tokenImages;
  platform::ObservableValue<std::optional<std::string>> turnTokenId{std::nullopt};
  platform::ObservableValue<bool> wallsBlockGm{false};
  platform::ObservableValue<std::optional<std::string>> selectedDoorId{std::nullopt};
  platform::ObservableValue<std::optional<tabletop::PlacedLight>> hoveredLight{std::nullopt};
  platform::ObservableValue<std::optional<tabletop::TokenCommit>> lastCommit{std::nullopt};
  std::int64_t commitCount = 0;
  platform::ObservableValue<TabletopStats> stats{TabletopStats{}};

  // The edit funnels, one per domain: to the host's hook when one is installed, else into the scene store.
  // An edit that changes nothing leaves the store silent. (vtt_app/tabletop/edit/tabletop_edits.cpp)
  void commitTokens(const tabletop::TokenCommit& commit);
  void commitWall(const tabletop::WallEdit& edit);
  // The wall edits of one action (a split's new piece and shortened wall), handed over together: to
  // `onCommitWalls`, else each to `onCommitWall` in this one run (which the live table's undo keeps as one
  // entry), else into the scene store as one change.
  void commitWalls(const std::vector<std::shared_ptr<const tabletop::WallEdit>>& edits);
  void commitFog(const tabletop::FogEdit& edit);
  void commitDrawing(const tabletop::DrawingEdit& edit);
  void commitLight(const tabletop::LightEdit& edit);
  void setVision(const tabletop::SceneVision& vision);
  void resetExplored();

  // Door and light clicks, through what the wall and light layers report (`setPicks`; none: nothing hit).
  void setPicks(const TablePicks* picks) { _picks = picks; }
  void setDoor(const tabletop::Wall& wall, tabletop::DoorState state);
  // The select tool's press: true when it hit a door. A player's press on a locked door only says "Locked";
  // a press on a door the viewer's eyes do not see is not taken, and the status line says why.
  bool pressDoor(tabletop::WorldPoint point);
  // Switches the light under the point on or off; false when lights are hidden or none is there.
  bool pressLight(tabletop::WorldPoint point);
  // The light under the point becomes the hovered one (none without a point); whether there is one.
  bool hoverLight(std::optional<tabletop::WorldPoint> point);
  void setSecret(const tabletop::Wall& wall, bool secret);
  // GM only: one update of the listed drawings whose visibility differs.
  void setDrawingVisibility(const std::vector<std::string>& ids, tabletop::DrawingVisibility visibility);
  // One update of the listed drawings the user may edit, with whichever of colour, fill and pen width (in
  // cells) is given; drawings left unchanged are not sent.
  void restyleDrawings(const std::vector<std::string>& ids, std::optional<std::uint32_t> color = std::nullopt,
                       std::optional<bool> fill = std::nullopt, std::optional<double> penCells = std::nullopt);
  // A token named "Token" at the point (snapped to the grid), or at the view's centre, selected, made by the
  // token edits; none for a player or without a scene.
  std::optional<tabletop::TokenModel> addToken(std::optional<tabletop::WorldPoint> at = std::nullopt);
  // The table view's add-token button: the host's hook, else `addToken()`.
  void addTokenFromRail();
  // A select click that hit nothing: tells `onLayerMissed`, once per row for the life of the game, of the
  // first placed-thing row (tokens, props, drawings) the GM cannot pick now but that lies under the point.
  // GM only.
  void missedClick(tabletop::WorldPoint point);
  // Why a press on a door that is not shown is not taken, or none when no such door lies under the point.
  std::optional<std::string> unseenDoorAt(tabletop::WorldPoint point);
  std::set<LayerRow> missedRows;
  // Brings the point to the centre of the view: a glide, or a jump under reduced motion.
  void lookAt(tabletop::WorldPoint point);
  void setReducedMotion(bool reduced) {
    if (reduced != _reducedMotion) ++_drawnInputChanges;
    _reducedMotion = reduced;
  }
  bool reducedMotion() const { return _reducedMotion; }
  // The user's ping at the point, shared through `transients` once the activity takes it; only the GM
  // pulls other views. Only while a scene is shown.
  void ping(tabletop::WorldPoint point, bool pull = false);
  // The book's pin placement: the select tool with the crosshair, and the next click places the pin.
  void armPin(const std::string& nodeId, const std::string& areaKey);
  // Lets go of the select tool's held arrow keys (the service refused a step).
  void stopStepping();

  // GM notes (vtt_app/tabletop/edit/tabletop_notes.cpp). Notes are text drawings of at most 500 characters
  // (UTF-16 code units, as the editor counts them).
  static constexpr int noteMaxLength = 500;
  platform::ObservableValue<std::optional<NoteDraft>> noteDraft{std::nullopt};
  // The note command (GM only, with a scene): toggles note mode, in which the draw tool places GM-only
  // text notes; leaving it brings back the draw tool's kind and the tool active before.
  void startNote();
  bool inNoteMode() const { return _note.has_value(); }
  // Ends note mode; with `restoreTool` the tool active before it comes back.
  void endNote(bool restoreTool = true);
  // The button of the active tool was pressed again: pressing the draw button in note mode leaves it.
  void toolReactivated(const std::string& toolId);
  void openNote(tabletop::WorldPoint point);
  void editNote(const tabletop::Drawing& drawing);
  bool canEditDrawing(const tabletop::Drawing& drawing) const;
  // The editor's end with the text typed: keeps it as one drawing edit. `draft` may be the open draft itself.
  void closeNote(const QString& text, const NoteDraft& draft);

  // The host's hooks; none installed means edits apply to the scene store directly.
  std::function<void(const tabletop::TokenCommit&)> onCommitTokens;
  std::function<void(const tabletop::WallEdit&)> onCommitWall;
  std::function<void(const std::vector<std::shared_ptr<const tabletop::WallEdit>>&)> onCommitWalls;
  std::function<void(const tabletop::FogEdit&)> onCommitFog;
  std::function<void(const tabletop::DrawingEdit&)> onCommitDrawing;
  std::function<void(const tabletop::LightEdit&)> onCommitLight;
  std::function<void(const tabletop::Wall&, tabletop::DoorState)> onSetDoor;
  std::function<void(const tabletop::SceneVision&)> onSetVision;
  std::function<void()> onResetExplored;
  std::function<void(const std::string&)> onNotice;
  std::function<void()> onAddToken;
  std::function<void()> onAddToInitiative;
  // The table view's hint that a click missed something on a layer row the GM cannot pick.
  std::function<void(LayerRow)> onLayerMissed;
  // The sender of pings to the other tables; none: nothing is shared.
  TableTransients* transients = nullptr;

 protected:
  void onGameResize(QSizeF size) override;
  void onDispose() override;

 private:
  bool _gm;
  std::optional<std::string> _userId;
  std::shared_ptr<SceneStore> _scene;
  std::shared_ptr<TableSettings> _settings;
  std::shared_ptr<platform::Clock> _clock;
  TabletopWorld* _tabletopWorld = nullptr;
  std::unique_ptr<TabletopCamera> _tabletopCamera;
  std::unique_ptr<ToolContext> _toolContext;
  std::shared_ptr<DirectoryAssetSource> _assets;
  std::unique_ptr<AssetTextures> _assetTextures;
  std::unique_ptr<TableSpawns> _spawns;
  std::unique_ptr<TableVision> _vision;
  std::unique_ptr<TableLayers> _layers;
  double _statsClock = 0;
  const TablePicks* _picks = nullptr;
  bool _reducedMotion = false;
  platform::Subscription _selectionClearsDoor;

  // The view rules' answers that every component asks every frame, made once per change of what they read:
  // the scene (by identity), the seen-as player, the selection (a player's focus) and the closed eyes.
  // Token gestures that move a preview must drop them too.
  struct ViewAnswers {
    std::optional<tabletop::SceneModel> scene;
    bool feltKnown = false;
    std::vector<tabletop::TokenModel> felt;
    std::unordered_set<std::string> feltIds;
    bool hiddenKnown = false;
    std::set<std::string> hidden;
    bool moversKnown = false;
    std::vector<tabletop::WorldPoint> movers;  // a player's own tokens that may stand under a roof, as posed
  };
  ViewAnswers& viewAnswers(const tabletop::SceneModel& scene);
  // With the felt tokens known.
  ViewAnswers& feltAnswers(const tabletop::SceneModel& scene);
  void dropViewAnswers() {
    _viewAnswers.scene.reset();
    ++_drawnInputChanges;
  }
  // Pushes the GM's layer view into the layers' visibility and opacity, the map and the pickable kinds.
  void applyLayers();
  void recallSnap();
  void rememberSnap();
  ViewAnswers _viewAnswers;
  // The eyes worked out during the drawing under way, for its scene.
  struct DrawnEyes {
    bool drawing = false;
    std::optional<tabletop::SceneModel> scene;
    std::optional<std::vector<VisionEye>> eyes;
  };
  DrawnEyes _drawnEyes;
  const std::optional<std::vector<VisionEye>>& eyesOf(const tabletop::SceneModel& scene);
  const platform::ObservableValue<std::set<std::string>>* _closedEyes = nullptr;
  platform::Subscription _closedEyesListening;
  platform::Subscription _selectionDropsAnswers;
  platform::Subscription _viewingAsDropsAnswers;
  platform::Subscription _layersApplying;
  platform::Subscription _sceneCounting;
  std::uint64_t _drawnInputChanges = 0;
  platform::Subscription _viewingAsApplying;
  platform::Subscription _snapRecalling;
  platform::Subscription _snapRemembering;
  // Before the tools, which point into them.
  std::unique_ptr<TokenInteractionController> _tokenInteraction;
  std::unique_ptr<TablePins> _pins;
  std::unique_ptr<TableActivity> _activity;
  std::unique_ptr<ToolController> _tools;
  SelectTool* _selectTool = nullptr;
  MeasureTool* _measureTool = nullptr;
  DrawTool* _drawTool = nullptr;
  std::unique_ptr<DrawingResizer> _drawingResizer;
  WallTool* _wallTool = nullptr;
  LightTool* _lightTool = nullptr;
  FogTool* _fogTool = nullptr;
  GridAlignTool* _gridAlignTool = nullptr;
  std::shared_ptr<platform::ObservableValue<std::string>> _activeToolId =
      std::make_shared<platform::ObservableValue<std::string>>("select");
  platform::Subscription _activeToolWatch;
  platform::Subscription _lightSelecting;

  // Note mode: the draw tool's kind and the active tool before it.
  struct NoteModeMemory {
    tabletop::DrawingKind kind;
    std::string toolId;
  };
  void noteKindChanged(tabletop::DrawingKind kind);
  void noteToolChanged();
  void leaveNoteMode();
  std::optional<NoteModeMemory> _note;
  platform::Subscription _noteToolListening;
  platform::Subscription _noteKindListening;
};

}  // namespace app
