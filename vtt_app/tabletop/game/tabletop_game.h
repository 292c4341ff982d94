#pragma once
// The root of one open table's game loop. It owns the scene store, the world of layers, the texture cache
// and the table's long-lived parts, which are built on first use and kept; it runs one frame as the tree's
// update, the camera's glide, one texture collection pass and, every 0.25 s, the frame statistics.
// Nothing in the game talks to the service: an edit goes to the host's hook when one is installed.
//
//   auto game = std::make_unique<TabletopGame>(TabletopGameOptions{.gm = false, .userId = "u1"});
//   platform::GameWidget view(std::move(game));
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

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
#include "vtt_app/tabletop/assets/texture_cache.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/game/tabletop_stats.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/tools/tool_context.h"

namespace app {

class TabletopWorld;

struct TabletopGameOptions {
  bool gm = true;
  // None: a new store holding the demo village.
  std::shared_ptr<SceneStore> scene = nullptr;
  std::optional<std::string> userId = std::nullopt;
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

  // Built on first use.
  TabletopCamera& tabletopCamera();
  ToolContext& toolContext();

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

 protected:
  void onGameResize(QSizeF size) override;
  void onDispose() override;

 private:
  bool _gm;
  std::optional<std::string> _userId;
  std::shared_ptr<SceneStore> _scene;
  TabletopWorld* _tabletopWorld = nullptr;
  std::unique_ptr<TabletopCamera> _tabletopCamera;
  std::unique_ptr<ToolContext> _toolContext;
  double _statsClock = 0;
  platform::Subscription _selectionClearsDoor;
};

}  // namespace app
