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
#include "tabletop_core/drawing_edit.h"
#include "tabletop_core/fog_edit.h"
#include "tabletop_core/token_commit.h"
#include "tabletop_core/vision/light_edit.h"
#include "tabletop_core/vision/placed_light.h"
#include "tabletop_core/vision/scene_vision.h"
#include "tabletop_core/vision/wall.h"
#include "tabletop_core/vision/wall_edit.h"
#include "vtt_app/realtime/observable_value.h"
#include "vtt_app/tabletop/assets/texture_cache.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/edit/note_draft.h"
#include "vtt_app/tabletop/edit/table_picks.h"
#include "vtt_app/tabletop/game/tabletop_stats.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/settings/table_settings.h"
#include "vtt_app/tabletop/tools/tool_context.h"

namespace app {

class TabletopWorld;

struct TabletopGameOptions {
  bool gm = true;
  // None: a new store holding the demo village.
  std::shared_ptr<SceneStore> scene = nullptr;
  std::optional<std::string> userId = std::nullopt;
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

  // One frame: the tree, the glide, one texture collection pass, and the statistics every 0.25 s.
  void update(double dt) override;

  ObservableValue<bool> statusLine{true};
  ObservableValue<bool> animatedFog{true};
  TextureCache textureCache;
  ObservableValue<std::optional<std::string>> turnTokenId{std::nullopt};
  ObservableValue<bool> wallsBlockGm{false};
  ObservableValue<std::optional<std::string>> selectedDoorId{std::nullopt};
  ObservableValue<std::optional<tabletop::PlacedLight>> hoveredLight{std::nullopt};
  ObservableValue<std::optional<tabletop::TokenCommit>> lastCommit{std::nullopt};
  std::int64_t commitCount = 0;
  ObservableValue<TabletopStats> stats{TabletopStats{}};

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
  // A token named "Token" at the point (snapped to the grid), or at the view's centre; none for a player or
  // without a scene.
  std::optional<tabletop::TokenModel> addToken(std::optional<tabletop::WorldPoint> at = std::nullopt);
  // The table view's add-token button: the host's hook, else `addToken()`.
  void addTokenFromRail();
  // A select click that hit nothing: tells `onLayerMissed`, once per kind for the life of the game, of the
  // first kind (tokens, props, drawings) the GM cannot pick now but that lies under the point. GM only.
  void missedClick(tabletop::WorldPoint point);
  std::set<tabletop::PickKind> missedRows;
  // Brings the point to the centre of the view: a glide, or a jump under reduced motion.
  void lookAt(tabletop::WorldPoint point);
  void setReducedMotion(bool reduced) { _reducedMotion = reduced; }

  // GM notes (vtt_app/tabletop/edit/tabletop_notes.cpp). Notes are text drawings of at most 500 characters
  // (UTF-16 code units, as the editor counts them).
  static constexpr int noteMaxLength = 500;
  ObservableValue<std::optional<NoteDraft>> noteDraft{std::nullopt};
  ObservableValue<bool> noteMode{false};
  // The draw tool's look of new notes.
  NoteStyle noteStyle;
  // The note command: toggles note mode (GM only, with a scene).
  void startNote();
  void endNote() { noteMode.set(false); }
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
  std::function<void(tabletop::PickKind)> onLayerMissed;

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
  double _statsClock = 0;
  const TablePicks* _picks = nullptr;
  bool _reducedMotion = false;
  ListenerHandle _selectionClearsDoor;
};

}  // namespace app
