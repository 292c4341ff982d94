#pragma once
// Two users at one campaign's live table in one process, against the local service at an address (in this
// process or its own): the developer "Game Master" as the GM and the local user "player" as a player, each in
// a provider container and a window of their own, their table files kept in memory. `open` is `prepare`
// (both signed in; the campaign with one scene and an invitation, which the player accepts) and then
// `openTables` (the GM's table on the scene, the player's on the players' scene, none until the GM moves
// them). Header-only: only the app's test binary and the benchmarks, which link the app, include it.
//
//   testing_support::TwoTables tables(local.url());
//   co_await tables.open(QStringLiteral("Crossroads"));
//   co_await tables.gmTable->movePlayersTo(tables.scene);
#include <qcoro/qcorotask.h>

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/game/game_widget.h"
#include "platform/state/state.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/assets/portrait_pictures.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/scenes_controller.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tabletop_screen/tabletop_screen.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/route.h"

namespace testing_support {

class TwoTables {
 public:
  // `playerOverrides` and `gmOverrides` go into the player's and the GM's containers after the shared ones.
  explicit TwoTables(const QUrl& service, QSize windows = {1280, 720}, std::vector<platform::Override> playerOverrides = {},
                     std::vector<platform::Override> gmOverrides = {})
      : gmWindow(windows),
        playerWindow(windows),
        gm(containerFor(service, std::move(gmOverrides))),
        player(containerFor(service, std::move(playerOverrides))) {
    for (KitTestWindow* window : {&gmWindow, &playerWindow}) {
      auto* home = new QWidget;
      window->stack().push(std::make_unique<app::BrindleRoute>(std::unique_ptr<QWidget>(home)));
      (window == &gmWindow ? _gmHome : _playerHome) = home;
    }
  }

  ~TwoTables() {
    // The tables go before the lists and sessions they hold.
    for (auto* table : {gmTable.data(), playerTable.data()}) {
      if (table) app::PageStack::of(table)->removeRoute(*app::Route::of(table));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    _holding.clear();
  }

  QCoro::Task<> open(QString sceneName) {
    co_await prepare(std::move(sceneName));
    co_await openTables();
  }

  QCoro::Task<> prepare(QString sceneName) {
    co_await signInBoth(QStringLiteral("Pat"));

    campaign = co_await gm.read(app::campaignsProvider.notifier()).create(QStringLiteral("Ash"));
    _holding.push_back(gm.listen(app::scenesProvider(campaign->id()), [](const auto&) {}));
    scene = co_await gm.read(app::scenesProvider(campaign->id()).notifier()).create(sceneName);
    const app::CampaignInvite invite =
        co_await gm.read(app::membershipRepositoryProvider)->createInvite(campaign->id(), std::nullopt, 1);
    playerCampaign = co_await player.read(app::membershipRepositoryProvider)->accept(invite.code());
  }

  // The sample campaign of `LocalService::addSample` instead of a new one: its GM and its player ("player"),
  // at its first scene.
  QCoro::Task<> openSample() {
    co_await signInBoth(QStringLiteral("Player"));
    const auto sampleOf = [](const std::vector<app::Campaign>& campaigns) -> std::optional<app::Campaign> {
      for (const app::Campaign& each : campaigns)
        if (each.name() == QStringLiteral("Sample campaign")) return each;
      return std::nullopt;
    };
    campaign = sampleOf(co_await gm.read(app::campaignsProvider.future()));
    playerCampaign = sampleOf(co_await player.read(app::campaignsProvider.future()));
    if (!campaign || !playerCampaign) throw std::runtime_error("No sample campaign on the service");
    _holding.push_back(gm.listen(app::scenesProvider(campaign->id()), [](const auto&) {}));
    const std::vector<app::SceneInfo> scenes = co_await gm.read(app::scenesProvider(campaign->id()).future());
    if (!scenes.empty()) scene = scenes.front();
    co_await openTables();
  }

  QCoro::Task<> openTables() {
    gmTable = openTable(gm, _gmHome, *campaign, scene);
    playerTable = openTable(player, _playerHome, *playerCampaign, co_await app::playersSceneOf(player, *playerCampaign));
  }

  // The frames the player's table has painted so far. Polled in tight loops: the map view is looked up once.
  int playerPaints() const {
    if (!_playerView && playerTable) _playerView = playerTable->findChild<platform::GameWidget*>();
    return _playerView ? _playerView->paintCount() : 0;
  }

  app::KitTestWindow gmWindow;
  app::KitTestWindow playerWindow;
  platform::ProviderContainer gm;
  platform::ProviderContainer player;
  std::optional<app::Campaign> campaign;
  std::optional<app::Campaign> playerCampaign;
  std::optional<app::SceneInfo> scene;
  QPointer<app::SceneTableScreen> gmTable;
  QPointer<app::SceneTableScreen> playerTable;

 private:
  using KitTestWindow = app::KitTestWindow;

  // The developer "Game Master" and the local user "player" under `playerName`, their campaign lists held.
  QCoro::Task<> signInBoth(QString playerName) {
    co_await gm.read(app::authProvider.future());
    co_await gm.read(app::authProvider.notifier()).signInDev(QStringLiteral("Game Master"));
    co_await player.read(app::authProvider.future());
    co_await player.read(app::authProvider.notifier()).signInDev(playerName, QStringLiteral("player"));
    _holding.push_back(gm.listen(app::campaignsProvider, [](const auto&) {}));
    _holding.push_back(player.listen(app::campaignsProvider, [](const auto&) {}));
  }

  static std::vector<platform::Override> containerFor(const QUrl& service, std::vector<platform::Override> more = {}) {
    std::vector<platform::Override> overrides{
        platform::override(app::serverUrlProvider, service),
        platform::override(app::refreshTokenStoreProvider,
                           std::shared_ptr<app::RefreshTokenStore>(std::make_shared<app::MemoryRefreshTokenStore>())),
        platform::override(app::tableFilesRememberedProvider, false),
        // Portraits read their pictures as the app's do.
        platform::override(app::portraitBytesProvider, app::portraitBytesFromAssets())};
    for (platform::Override& override : more) overrides.push_back(std::move(override));
    return overrides;
  }

  static app::SceneTableScreen* openTable(platform::ProviderContainer& container, QWidget* home,
                                          const app::Campaign& campaign, std::optional<app::SceneInfo> start) {
    app::Route* route = container.read(app::openTableProvider)(home, container, campaign, std::move(start));
    return route ? static_cast<app::SceneTableScreen*>(route->page()) : nullptr;
  }

  QWidget* _gmHome = nullptr;
  QWidget* _playerHome = nullptr;
  mutable QPointer<platform::GameWidget> _playerView;
  std::vector<platform::Subscription> _holding;
};

// A synthesised drag over a table's map at a world point, as Qt's drag loop sends it: an entry and a move,
// or the drop.
inline void dragOverMap(app::SceneTableScreen& table, QMimeData* mime, tabletop::WorldPoint at, bool drop) {
  QWidget& map = table.tableView().mapBox();
  const tabletop::ScreenPoint screen = table.game().tabletopCamera().state().worldToScreen(at);
  const QPointF local(screen.x(), screen.y());
  if (drop) {
    QDropEvent event(local, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&map, &event);
  } else {
    // Qt hands a widget moves only after it entered.
    QDragEnterEvent enter(local.toPoint(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&map, &enter);
    QDragMoveEvent event(local.toPoint(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&map, &event);
  }
}

}  // namespace testing_support
