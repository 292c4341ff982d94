// A GM and a player at one live table through the local service, each with their own provider container.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/state/detached_task.h"
#include "platform/state/fake_clock.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/two_tables.h"
#include "testing/uvtt_files.h"
#include "testing/widget_snapshot.h"
#include "tabletop_core/token_commit.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/realtime/realtime_transport.h"
#include "vtt_app/scenes/map_loader.h"
#include "vtt_app/scenes/scene_repository.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/scenes/table_undo/table_undo.h"
#include "vtt_app/scenes/uvtt_import_dialog.h"
#include "vtt_app/tabletop/tabletop_screen/tabletop_screen.h"
#include "vtt_app/tabletop/tokens/token_hud.h"
#include "vtt_app/tabletop/tools/tool_context.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_rules/sheet/derive/walk_fixtures.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

// Generous, so that a loaded machine stays green; the figures come from the benchmark.
constexpr auto twoTablesBound = 10s;

// The GM's and the player's tables on the campaign's scene "Crossroads", the player still waiting.
class TwoTablesOnLocalService : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(local.start());
    tables = std::make_unique<testing_support::TwoTables>(local.url());
    await(tables->open(QStringLiteral("Crossroads")));
  }

  testing_support::EventDrain drain;
  testing_support::LocalService local;
  std::unique_ptr<testing_support::TwoTables> tables;
};

TEST_F(TwoTablesOnLocalService, TheGmMovesThePlayersThereAndTheirTokenEditsReachThePlayersTable) {
  SceneTableScreen& gm = *tables->gmTable;
  SceneTableScreen& player = *tables->playerTable;
  ASSERT_TRUE(waitUntil([&] { return player.session().role()->value() == CampaignRole::player; }, twoTablesBound));
  ASSERT_TRUE(waitUntil([&] { return gm.session().online()->value().contains("dev-player"); }, twoTablesBound));
  EXPECT_TRUE(player.waiting());

  await(gm.movePlayersTo(*tables->scene));
  ASSERT_TRUE(waitUntil([&] { return player.shownScene() && player.shownScene()->id() == tables->scene->id(); },
                        twoTablesBound));
  ASSERT_TRUE(waitUntil(
      [&] {
        const BrindleToast* toast = BrindleToast::current(&player);
        return toast && toast->message() == QStringLiteral("The GM moved you to Crossroads");
      },
      twoTablesBound));
  EXPECT_FALSE(player.waiting());

  const std::optional<tabletop::TokenModel> added = gm.game().addToken();
  ASSERT_TRUE(added.has_value());
  const auto playerHolds = [&](const tabletop::WorldPoint& at) {
    const auto& shown = player.game().scene().value();
    const tabletop::TokenModel* token = shown ? shown->tokens().find(added->id()) : nullptr;
    return token && token->position() == at;
  };
  ASSERT_TRUE(waitUntil([&] { return playerHolds(added->position()); }, twoTablesBound));

  const tabletop::WorldPoint to(added->position().x() + 140, added->position().y() + 70);
  const tabletop::TokenModel held = *gm.game().scene().value()->tokens().find(added->id());
  gm.game().commitTokens(tabletop::TokenCommit(tabletop::TokenCommitKind::move,
                                               {tabletop::TokenChange(held, held.copyWith({.position = to}))}));
  ASSERT_TRUE(waitUntil([&] { return playerHolds(to); }, twoTablesBound));
  EXPECT_EQ(player.session().state().value().tokensOn(tables->scene->id().toStdString()).find(added->id())->position(), to);
}

// A Universal VTT file imported through the GM's map loader, its picture at the file's width and then at half
// of it: the tiles go up, the scene's map, bounds and grid reach the service, the player's table gets the
// walls, doors, lights and dynamic vision through the sync adapters, and undo takes the last import's lights
// away.
TEST_F(TwoTablesOnLocalService, AnImportedMapReachesTheServiceAndThePlayersTable) {
  SceneTableScreen& gm = *tables->gmTable;
  SceneTableScreen& player = *tables->playerTable;
  await(gm.movePlayersTo(*tables->scene));
  ASSERT_TRUE(waitUntil([&] { return player.shownScene() && player.shownScene()->id() == tables->scene->id(); },
                        twoTablesBound));
  MapLoader* loader = gm.mapLoader();
  ASSERT_NE(loader, nullptr);
  struct Case {
    int pictureWidth;
    double cellSize;
  };
  for (const Case& c : {Case{1000, 100}, Case{500, 50}}) {
    SCOPED_TRACE(c.pictureWidth);
    testing_support::UvttFileSpec spec;
    spec.pictureWidth = c.pictureWidth;
    const std::string text = testing_support::uvttFileText(spec);
    const MapLoader::Reader reader = [text]() -> QCoro::Task<std::string> { co_return text; };
    platform::detach(loader->runImportFrom(&gm, QStringLiteral("keep.uvtt"), reader), "Importing", {});
    UvttImportDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      dialog = gm.window()->findChild<UvttImportDialog*>();
      return dialog && dialog->isVisible();
    }, twoTablesBound));
    dialog->importButton().press();
    ASSERT_TRUE(waitUntil([&] { return loader->outcome().has_value() && !loader->busy(); }, twoTablesBound));
    ASSERT_FALSE(loader->error()) << loader->error()->toStdString();
    const tabletop::SceneModel shown = *gm.game().scene().value();
    EXPECT_EQ(shown.grid().cellSize(), c.cellSize);
    EXPECT_EQ(shown.bounds().width(), c.pictureWidth);
    ASSERT_TRUE(shown.mapAssetId());

    ASSERT_TRUE(waitUntil([&] {
      const auto& seen = player.game().scene().value();
      return seen && seen->walls() == shown.walls() && seen->lights() == shown.lights() &&
             seen->vision().mode() == tabletop::VisionMode::dynamic;
    }, twoTablesBound));
    const auto doors = std::count_if(shown.walls()->begin(), shown.walls()->end(),
                                     [](const tabletop::Wall& w) { return w.door() != tabletop::DoorType::none; });
    EXPECT_EQ(doors, 1);
    // The settings save carries map, bounds and grid to the service.
    const std::shared_ptr<const SceneRepository> scenes = tables->gm.read(sceneRepositoryProvider);
    ASSERT_TRUE(waitUntil([&] {
      const std::vector<SceneInfo> listed = await(scenes->list(tables->campaign->id()));
      for (const SceneInfo& info : listed) {
        if (info.id() != tables->scene->id()) continue;
        const tabletop::SceneModel stored = info.toModel();
        return stored.mapAssetId() == shown.mapAssetId() && stored.grid().cellSize() == c.cellSize &&
               stored.bounds().width() == c.pictureWidth;
      }
      return false;
    }, twoTablesBound));
  }

  // Undo takes the last edit away (the last import's lights), also on the player's table.
  await(gm.undo().undo());
  ASSERT_TRUE(waitUntil([&] {
    const auto& seen = player.game().scene().value();
    return gm.game().scene().value()->lights()->empty() && seen && seen->lights()->empty();
  }, twoTablesBound));
}

// The player's token HUD on the live table reads the campaign link: their own token gets the one-token HUD,
// another token nothing, and with nothing selected their only character's quick bar ("table-hud-quick-bar").
TEST_F(TwoTablesOnLocalService, APlayersTokenHudReadsTheCampaignLinkForTheirTokenAndTheirQuickBar) {
  SceneTableScreen& gm = *tables->gmTable;
  SceneTableScreen& player = *tables->playerTable;
  await(gm.movePlayersTo(*tables->scene));
  ASSERT_TRUE(waitUntil([&] { return player.shownScene().has_value(); }, twoTablesBound));
  // Both sessions live, so the GM's creations are not sent before the GM's session can carry them.
  ASSERT_TRUE(waitUntil([&] { return gm.session().online()->value().contains("dev-player"); }, twoTablesBound));

  const std::optional<tabletop::TokenModel> hero = gm.game().addToken();
  const std::optional<tabletop::TokenModel> goblin = gm.game().addToken();
  ASSERT_TRUE(hero && goblin);
  // The GM's own creations stand on its table while the service confirms them.
  ASSERT_TRUE(waitUntil(
      [&] {
        const auto& shown = gm.game().scene().value();
        return shown && shown->tokens().find(hero->id()) && shown->tokens().find(goblin->id());
      },
      twoTablesBound));
  const tabletop::TokenModel held = *gm.game().scene().value()->tokens().find(hero->id());
  gm.game().commitTokens(tabletop::TokenCommit(
      tabletop::TokenCommitKind::edit,
      {tabletop::TokenChange(held, held.copyWith({.characterId = "c-hero", .ownerIds = {{"dev-player"}}}))}));
  const auto playerHas = [&](const std::string& id) {
    const auto& shown = player.game().scene().value();
    const tabletop::TokenModel* token = shown ? shown->tokens().find(id) : nullptr;
    return token && (id != hero->id() || token->characterId());
  };
  ASSERT_TRUE(waitUntil([&] { return playerHas(hero->id()) && playerHas(goblin->id()); }, twoTablesBound));

  TokenHud& hud = *player.tableView().tokenHud();
  auto& selection = player.game().toolContext().selection;
  selection.set(tabletop::Selection::only(hero->id()));
  ASSERT_NE(hud.view(), nullptr) << "the player may move their own token";
  EXPECT_EQ(hud.view()->objectName(), QStringLiteral("one-token-hud"));
  selection.set(tabletop::Selection::only(goblin->id()));
  EXPECT_EQ(hud.view(), nullptr) << "neither played nor theirs to move";
  selection.set(tabletop::Selection::empty);
  EXPECT_EQ(hud.view(), nullptr) << "no character of theirs is known yet";

  // The characters and the library as the link hears them.
  using namespace rules::walk_fixtures;
  player.link().useLibrary(rules::ContentLibrary({classOf("fig", "Fighter", R"("hitDie":10)")}));
  player.link().showCharacters({Character{
      .id = "c-hero",
      .ownerId = "dev-player",
      .name = "Hero",
      .build = std::make_shared<const rules::CharacterBuild>(buildOf(R"({"classes":[{"classId":"fig","level":1}]})"))}});
  ASSERT_NE(hud.view(), nullptr);
  EXPECT_EQ(hud.view()->objectName(), QStringLiteral("quick-bar-c-hero"));
  QCoreApplication::processEvents();
  testing_support::saveSnapshot(hud, QStringLiteral("table-hud-quick-bar"));
}

// A real WebSocket transport that counts the heartbeat frames reaching its client.
class HeartbeatCountingTransport final : public RealtimeTransport {
 public:
  explicit HeartbeatCountingTransport(std::shared_ptr<platform::Clock> clock)
      : _inner(std::make_shared<IoRealtimeTransport>(std::move(clock))) {}

  QCoro::Task<std::shared_ptr<RealtimeSocket>> connect(QUrl address) override {
    auto connecting = _inner->connect(std::move(address));
    std::shared_ptr<RealtimeSocket> socket = co_await std::move(connecting);
    co_return std::make_shared<Counted>(std::move(socket), _heartbeats);
  }

  int heartbeats() const { return *_heartbeats; }

 private:
  class Counted final : public RealtimeSocket {
   public:
    Counted(std::shared_ptr<RealtimeSocket> inner, std::shared_ptr<int> heartbeats)
        : _inner(std::move(inner)), _heartbeats(std::move(heartbeats)) {}
    void listen(RealtimeSocketHandlers handlers) override {
      handlers.onMessage = [heartbeats = _heartbeats, next = std::move(handlers.onMessage)](const QString& text) {
        const base::Json frame = base::Json::parse(text.toStdString(), nullptr, false);
        if (frame.is_object() && frame.value("kind", std::string()) == "heartbeat") ++*heartbeats;
        if (next) next(text);
      };
      _inner->listen(std::move(handlers));
    }
    void stopListening() override { _inner->stopListening(); }
    void send(const QString& text) override { _inner->send(text); }
    QCoro::Task<> close() override { return _inner->close(); }

   private:
    std::shared_ptr<RealtimeSocket> _inner;
    std::shared_ptr<int> _heartbeats;
  };

  std::shared_ptr<IoRealtimeTransport> _inner;
  std::shared_ptr<int> _heartbeats = std::make_shared<int>(0);
};

// Both tables idle for 100 s of their clock: with the service's heartbeats neither connection drops; without
// them the 45 s watchdog closes both, which shows that the idle time really passes for the clients. The
// clients' clock is advanced in 5 s steps; the service's heartbeats come every few milliseconds, and each
// 15 s of the clients' time passes only once a new one has reached both tables.
TEST(IdleTablesOnLocalService, HeartbeatsKeepTwoIdleTablesConnectedForAHundredSeconds) {
  for (const bool heartbeats : {true, false}) {
    SCOPED_TRACE(heartbeats ? "with heartbeats" : "without heartbeats");
    testing_support::EventDrain drain;
    testing_support::LocalService local;
    local.setHeartbeatInterval(heartbeats ? std::optional(20ms) : std::nullopt);
    ASSERT_TRUE(local.start());
    auto clock = std::make_shared<platform::FakeClock>();
    auto gmCounter = std::make_shared<HeartbeatCountingTransport>(clock);
    auto playerCounter = std::make_shared<HeartbeatCountingTransport>(clock);
    const auto overrides = [&](std::shared_ptr<HeartbeatCountingTransport> counter) {
      return std::vector<platform::Override>{
          platform::override(platform::clockProvider, std::shared_ptr<platform::Clock>(clock)),
          platform::override(realtimeTransportProvider, std::shared_ptr<RealtimeTransport>(std::move(counter)))};
    };
    testing_support::TwoTables tables(local.url(), {1280, 720}, overrides(playerCounter), overrides(gmCounter));
    await(tables.open(QStringLiteral("Crossroads")));
    const std::vector<CampaignSession*> sessions{&tables.gmTable->session(), &tables.playerTable->session()};
    for (CampaignSession* session : sessions) {
      ASSERT_TRUE(waitUntil([&] { return session->status()->value() == RealtimeStatus::live; }, twoTablesBound));
    }
    std::vector<RealtimeStatus> left;  // every status either session took after going live
    std::vector<platform::Subscription> watching;
    for (CampaignSession* session : sessions) {
      watching.push_back(session->status()->listen([&left](RealtimeStatus now) { left.push_back(now); }));
    }

    for (int second = 5; second <= 100; second += 5) {
      if (heartbeats && second % 15 == 0) {
        const int gmBefore = gmCounter->heartbeats();
        const int playerBefore = playerCounter->heartbeats();
        ASSERT_TRUE(waitUntil(
            [&] { return gmCounter->heartbeats() > gmBefore && playerCounter->heartbeats() > playerBefore; },
            twoTablesBound));
      }
      clock->advance(5s);
      QCoreApplication::processEvents();
    }
    if (heartbeats) {
      EXPECT_TRUE(left.empty()) << "no reconnect: " << left.size() << " status changes";
      EXPECT_EQ(local.openTableConnections(), 2u);
    } else {
      EXPECT_NE(std::find(left.begin(), left.end(), RealtimeStatus::connecting), left.end())
          << "the watchdog closed an idle connection";
    }
    watching.clear();
  }
}

}  // namespace
}  // namespace app
