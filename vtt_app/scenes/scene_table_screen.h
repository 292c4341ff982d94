#pragma once
// The live table of one campaign, for the GM and the players. The page builds the table engine over the
// scene it starts on, the campaign session's sync adapters (tokens, fog, drawings, walls, spawn areas,
// vision, the seen map view, lights and the transients), the scene-settings autosave and, on first use,
// undo, the token link, token placement, the closed eyes, the condition marks and the floating panels; it
// installs the engine's edit hooks on them and keeps a player's table on the campaign's active scene.
// Everything is released in the reverse of how it was wired when the page goes; pending scene settings are
// still saved once.
//
//   const app::OpenTable& open = container.read(app::openTableProvider);
//   Route* table = open(this, container, campaign, co_await app::playersSceneOf(container, campaign));
//
// Everything runs on the UI thread. Work that waits (follow runs, moving players, saves) checks afterwards
// that the page is still there.
#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include "platform/state/completion.h"
#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "vtt_app/campaigns/campaign.h"
#include "vtt_app/scenes/scene_info.h"
#include "vtt_app/tabletop/debug/debug_card.h"

class QStackedLayout;

namespace app {

class CampaignSession;
class CampaignTokenLink;
class ClosedEyes;
class DrawingSync;
class FloatingPanels;
class FogSync;
class LightSync;
class MapViewSync;
class Route;
class SceneStore;
class SceneSync;
class SpawnSync;
class TableConditionMarks;
class TableUndo;
class TabletopGame;
class TabletopScreen;
class TokenPlacement;
class TokenSync;
class TransientSync;
class VisionSync;
class WallSync;

// Whether the table keeps its own files ("table_settings.json") in the support folder; false keeps them in
// memory, for a second table in one process that must not share the first one's files.
inline const platform::Provider<bool> tableFilesRememberedProvider{[](platform::Ref&) { return true; }};

// How the table words a failure for its error toasts; none: the failure's own message.
inline const platform::Provider<ErrorWording> tableErrorWordingProvider{
    [](platform::Ref&) { return ErrorWording(); }};

class SceneTableScreen final : public QWidget {
 public:
  SceneTableScreen(platform::ProviderContainer& container, Campaign campaign, std::optional<SceneInfo> scene,
                   QWidget* parent = nullptr);
  ~SceneTableScreen() override;

  // Pushes the page on the page stack of `context` as a descending route; none when `context` is on none.
  static Route* open(QWidget* context, platform::ProviderContainer& container, Campaign campaign,
                     std::optional<SceneInfo> scene);

  const Campaign& campaign() const { return _campaign; }
  bool isGm() const;
  TabletopGame& game() const { return *_game; }
  CampaignSession& session() const { return *_session; }
  // The scene the table shows (the autosave's baseline), or none.
  const std::optional<SceneInfo>& shownScene() const;
  // The campaign's active scene as this table knows it.
  std::optional<QString> activeSceneId() const;
  // Whether the waiting view shows in place of the table.
  bool waiting() const;

  // Shows another scene (or none); the last of several quick switches wins.
  QCoro::Task<> switchTo(std::optional<SceneInfo> scene);
  // GM: makes the scene the campaign's active scene; a failure is an error toast.
  QCoro::Task<> movePlayersTo(SceneInfo scene);
  // The tail of the player's follow runs, for callers that wait for the table to settle.
  QCoro::Task<> follow();

  // Built on first use.
  TableUndo& undo();
  CampaignTokenLink& link();
  TokenPlacement& placement();
  ClosedEyes& closedEyes();
  TableConditionMarks& conditionMarks();
  FloatingPanels& floating();
  bool undoMade() const { return _undo != nullptr; }

  // What the table's own store listener saw, in order: whether the scene it was told had any tokens. Lets a
  // test see that the table hears a new scene bare, before the adapters fill it.
  std::vector<bool> storeHeardTokens;

 private:
  void installGameHooks();
  void notice(const QString& text);
  void showError(const std::exception_ptr& error);
  void rebuild();
  QCoro::Task<std::optional<SceneInfo>> sceneById(QString id);
  QCoro::Task<> followNow();
  void pulled(std::optional<QString> sceneId);
  void activeSceneChanged();
  void changed(int change);
  QCoro::Task<> scenesChanged();
  QCoro::Task<> pulledRun(std::optional<QString> sceneId);
  QCoro::Task<> movePlayersRun(SceneInfo scene);

  platform::ProviderContainer& _container;
  Campaign _campaign;
  std::optional<SceneInfo> _startScene;
  std::optional<std::string> _userId;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

  std::shared_ptr<CampaignSession> _session;
  std::shared_ptr<SceneStore> _store;
  TabletopGame* _game = nullptr;  // owned by `_view`
  TabletopScreen* _view = nullptr;
  QWidget* _waiting = nullptr;
  QStackedLayout* _stack = nullptr;

  std::unique_ptr<TokenSync> _tokens;
  std::unique_ptr<FogSync> _fog;
  std::unique_ptr<DrawingSync> _drawings;
  std::unique_ptr<WallSync> _walls;
  std::unique_ptr<SpawnSync> _spawns;
  std::unique_ptr<VisionSync> _vision;
  std::unique_ptr<MapViewSync> _mapView;
  std::unique_ptr<LightSync> _lights;
  std::unique_ptr<TransientSync> _transients;
  std::unique_ptr<SceneSync> _sync;

  std::unique_ptr<CampaignTokenLink> _link;
  std::unique_ptr<TableUndo> _undo;
  std::unique_ptr<TokenPlacement> _placement;
  std::unique_ptr<ClosedEyes> _closedEyes;
  std::unique_ptr<TableConditionMarks> _conditionMarks;
  std::unique_ptr<FloatingPanels> _floating;

  std::set<std::string> _gmIds;
  std::optional<QString> _movedTo;
  // Each switch takes the next number; a switch that finds a newer one when its waits end stops there.
  std::uint64_t _switchGeneration = 0;
  std::shared_ptr<platform::Completion<>> _following;

  std::vector<platform::Subscription> _subscriptions;
  std::vector<QMetaObject::Connection> _connections;
};

// The open operation of the table; the hall and the campaign pages open the table only through it.
using OpenTable = std::function<Route*(QWidget* context, platform::ProviderContainer& container,
                                      const Campaign& campaign, std::optional<SceneInfo> scene)>;
extern const platform::Provider<OpenTable> openTableProvider;

// The scene the players are on: none when the campaign has no active scene, or when the list fails to load.
QCoro::Task<std::optional<SceneInfo>> playersSceneOf(platform::ProviderContainer& container, Campaign campaign);

}  // namespace app
