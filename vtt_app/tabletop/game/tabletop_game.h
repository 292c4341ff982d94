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
#include <vector>

#include "platform/game/game.h"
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
#include "vtt_app/tabletop/pins/table_pins.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/settings/table_settings.h"
#include "vtt_app/tabletop/tools/draw_tool.h"
#include "vtt_app/tabletop/tools/select_tool.h"
#include "vtt_app/tabletop/tools/tool_context.h"
#include "vtt_app/tabletop/tools/tool_controller.h"

namespace app {

class TabletopWorld;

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

  // Built on first use.
  TabletopCamera& tabletopCamera();
  ToolContext& toolContext();
  // The stored pictures through the texture cache, read from the game's asset source.
  AssetTextures& assetTextures();
  // The tools, in order: select and draw (the active one is select at first).
  ToolController& tools();
  SelectTool& selectTool();
  DrawTool& drawTool();
  // The book's area pins on the table.
  TablePins& pins();
  // Other users' live activity and the local user's own pings.
  TableActivity& activity();

  // One frame: the tree, the glide, one texture collection pass, and the statistics every 0.25 s.
  void update(double dt) override;

  platform::ObservableValue<bool> statusLine{true};
  platform::ObservableValue<bool> animatedFog{true};
  TextureCache textureCache;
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
  void commitFog(const tabletop::FogEdit& edit);
  void commitDrawing(const tabletop::DrawingEdit& edit);
  void commitLight(const tabletop::LightEdit& edit);
  void setVision(const tabletop::SceneVision& vision);
  void resetExplored();

  // Door and light clicks, through what the wall and light layers report (`setPicks`; none: nothing hit).
  void setPicks(const TablePicks* picks) { _picks = picks; }
  void setDoor(const tabletop::Wall& wall, tabletop::DoorState state);
  // The select tool's press: true when it hit a door. A player's press on a locked door only says "Locked".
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
  // A token named "Token" at the point (snapped to the grid), or at the view's centre, selected; none for a
  // player or without a scene.
  std::optional<tabletop::TokenModel> addToken(std::optional<tabletop::WorldPoint> at = std::nullopt);
  // The table view's add-token button: the host's hook, else `addToken()`.
  void addTokenFromRail();
  // A select click that hit nothing: tells `onLayerMissed`, once per row for the life of the game, of the
  // first placed-thing row (tokens, props, drawings) the GM cannot pick now but that lies under the point.
  // GM only.
  void missedClick(tabletop::WorldPoint point);
  std::set<LayerRow> missedRows;
  // Brings the point to the centre of the view: a glide, or a jump under reduced motion.
  void lookAt(tabletop::WorldPoint point);
  void setReducedMotion(bool reduced) { _reducedMotion = reduced; }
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
  TabletopWorld* _tabletopWorld = nullptr;
  std::unique_ptr<TabletopCamera> _tabletopCamera;
  std::unique_ptr<ToolContext> _toolContext;
  std::shared_ptr<DirectoryAssetSource> _assets;
  std::unique_ptr<AssetTextures> _assetTextures;
  double _statsClock = 0;
  const TablePicks* _picks = nullptr;
  bool _reducedMotion = false;
  platform::Subscription _selectionClearsDoor;
  // Before the tools, which point into them.
  std::unique_ptr<TablePins> _pins;
  std::unique_ptr<TableActivity> _activity;
  std::unique_ptr<ToolController> _tools;
  SelectTool* _selectTool = nullptr;
  DrawTool* _drawTool = nullptr;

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
