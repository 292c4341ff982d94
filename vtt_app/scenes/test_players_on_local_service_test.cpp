// The GM's test players through the local service: each plays in a provider container of its own over the
// GM's table, acting as the test player on the campaign's live table with the GM's token.
#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QTest>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/widget_snapshot.h"
#include "tabletop_core/token_commit.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/app/app_settings_notifier.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/membership_providers.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/scenes_controller.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/scenes/table_sidebar.h"
#include "vtt_app/scenes/test_player_table.h"
#include "vtt_app/scenes/test_player_tables.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/settings/table_settings.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/route.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

// The limit for a single wait, not for a whole test: it starts anew with each `waitUntil`.
constexpr auto testPlayersBound = 10s;

// The GM "Game Master" at the table of the campaign "Ash" on its scene "Crossroads", where the players are.
class TestPlayersOnLocalService : public ::testing::Test {
 protected:
  void SetUp() override {
    // The service must run first, since its address goes into the container's overrides.
    ASSERT_TRUE(local.start());
    gm = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(serverUrlProvider, local.url()),
        platform::override(refreshTokenStoreProvider, std::shared_ptr<RefreshTokenStore>(gmTokens)),
        platform::override(tableFilesRememberedProvider, remembered)});
    await(gm->read(authProvider.future()));
    await(gm->read(authProvider.notifier()).signInDev(QStringLiteral("Game Master")));
    // The listeners put in `holding` have empty callbacks; they keep the providers in use between
    // the reads, so the lists are not dropped and loaded again.
    holding.push_back(gm->listen(campaignsProvider, [](const auto&) {}));
    campaign = await(gm->read(campaignsProvider.notifier()).create(QStringLiteral("Ash")));
    holding.push_back(gm->listen(scenesProvider(campaign->id()), [](const auto&) {}));
    scene = await(gm->read(scenesProvider(campaign->id()).notifier()).create(QStringLiteral("Crossroads")));
    holding.push_back(gm->listen(membersProvider(campaign->id()), [](const auto&) {}));
    // The members list is loaded before the table opens, so tests can add test players to it
    // straight away.
    await(gm->read(membersProvider(campaign->id()).future()));
    // The table needs a page stack to open on: `home` is pushed first and then serves as the
    // context handed to `openTableProvider`.
    auto* home = new QWidget;
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(home)));
    Route* route = gm->read(openTableProvider)(home, *gm, *campaign, scene);
    ASSERT_NE(route, nullptr);
    table = static_cast<SceneTableScreen*>(route->page());
    // The role is a value of the live session and is not there at once, so the fixture waits for
    // it before acting as the GM.
    ASSERT_TRUE(waitUntil([&] { return table->session().role()->value() == CampaignRole::gm; }, testPlayersBound));
    await(table->movePlayersTo(*scene));
  }

  void TearDown() override {
    // `table` is a `QPointer`, so a test that has already removed the GM's route leaves it null
    // and this step is skipped.
    if (table) kit.stack().removeRoute(*Route::of(table));
    // No event loop is running here to carry out pending `deleteLater` calls, so they are run by
    // hand. The screens must be gone before their subscriptions and the container follow.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    holding.clear();
  }

  CampaignMember addTestPlayer() { return await(gm->read(membersProvider(campaign->id()).notifier()).addTestPlayer()); }

  // The test player's table once it is on top of the GM's and done arriving.
  TestPlayerTable* shownTestPlayer() {
    Route* top = kit.stack().current();
    // A route still animating counts as not shown, so the callers' `waitUntil` goes on polling
    // until the page has arrived.
    if (!top || top->animation()) return nullptr;
    return dynamic_cast<TestPlayerTable*>(top->page());
  }

  TestPlayerTable* play(const CampaignMember& member) {
    table->playTestPlayer(member);
    // Comparing the member matters when one test player's table follows another's: the old table
    // on top must not satisfy the wait.
    EXPECT_TRUE(waitUntil([&] { return shownTestPlayer() && shownTestPlayer()->member() == member; }, testPlayersBound));
    return shownTestPlayer();
  }

  void backToGm(TestPlayerTable& shown) {
    shown.findChild<BrindleButton*>(QStringLiteral("back-to-gm"))->press();
    // Waiting for the animation to end as well means the next `play` starts from a stack at rest.
    ASSERT_TRUE(waitUntil([&] { return kit.stack().current() == Route::of(table) && !kit.stack().current()->animation(); },
                          testPlayersBound));
    // Carries out the deletions that leaving put off. The caller must not use `shown` after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Asks the GM's own session who is online, so a true answer means the test player's connection
  // has gone through the service and back, not merely that a container exists.
  bool gmSees(const QString& userId) const { return table->session().online()->value().contains(userId); }

  // The GM's token, added and then moved by the GM.
  tabletop::TokenModel gmMoves(const std::string& tokenId, tabletop::WorldPoint to) {
    // Copied out of the scene because the commit below changes it. The token must exist, as the
    // result of `find` is dereferenced unchecked.
    const tabletop::TokenModel held = *table->game().scene().value()->tokens().find(tokenId);
    table->game().commitTokens(tabletop::TokenCommit(tabletop::TokenCommitKind::move,
                                                     {tabletop::TokenChange(held, held.copyWith({.position = to}))}));
    // Gives back the token as it was before the move.
    return held;
  }

  static bool tableHolds(SceneTableScreen* at, const std::string& tokenId, tabletop::WorldPoint where) {
    // The conditional yields a temporary optional; binding it to the reference keeps it alive to
    // the end of the function, so `token` can point into it. A null screen or one without a scene
    // gives false.
    const auto& shown = at ? at->game().scene().value() : std::nullopt;
    const tabletop::TokenModel* token = shown ? shown->tokens().find(tokenId) : nullptr;
    return token && token->position() == where;
  }

  // `SetUp` hands this to the container once, so a derived fixture has to set it before calling
  // the base.
  bool remembered = false;
  testing_support::EventDrain drain;
  testing_support::LocalService local;
  KitTestWindow kit;
  std::shared_ptr<MemoryRefreshTokenStore> gmTokens = std::make_shared<MemoryRefreshTokenStore>();
  // Declared before `holding`, so it is destroyed after it: the subscriptions never outlive the
  // container they listen to.
  std::unique_ptr<platform::ProviderContainer> gm;
  std::optional<Campaign> campaign;
  std::optional<SceneInfo> scene;
  QPointer<SceneTableScreen> table;
  std::vector<platform::Subscription> holding;
};

TEST_F(TestPlayersOnLocalService, TheGmPlaysATestPlayerWhoSeesTheGmsMovesAlsoWhileTheirTableIsOffScreen) {
  const CampaignMember ada = addTestPlayer();
  EXPECT_TRUE(ada.test());
  TestPlayerTable* shown = play(ada);
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(table->testPlayerTables(), nullptr);
  // `containerFor` would open an entry if there were none, so the check of `userIds` further down
  // also proves that this call found the one made by playing.
  platform::ProviderContainer& acting = table->testPlayerTables()->containerFor(ada);

  // What must be the test player's is theirs; the REST client is the container's own, sending the GM's token.
  EXPECT_EQ(signedInUserId(acting), ada.userId());
  EXPECT_EQ(acting.read(actingAsProvider), std::optional<QString>(ada.userId()));
  const auto& session = acting.read(authProvider);
  ASSERT_TRUE(session.value() && session.value()->has_value());
  // The session has no token of its own, yet the `api/me` request below succeeds and names the
  // GM's user id: the token comes through `ActingAs::accessToken`.
  EXPECT_TRUE((*session.value())->accessToken().isEmpty());
  EXPECT_EQ((*session.value())->expiresAt(), base::Timestamp::parse("9999-01-01T00:00:00Z"));
  EXPECT_NE(acting.read(apiClientProvider), gm->read(apiClientProvider));
  EXPECT_EQ(await(acting.read(apiClientProvider)->get(QStringLiteral("api/me")))["id"],
            await(gm->read(apiClientProvider)->get(QStringLiteral("api/me")))["id"]);
  EXPECT_EQ(acting.read(serverUrlProvider), gm->read(serverUrlProvider));
  // These compare shared pointers, so they show that the very same objects are used and not equal
  // copies. The REST client above differs because it depends on the overridden sign-in.
  EXPECT_EQ(acting.read(httpClientProvider), gm->read(httpClientProvider));
  EXPECT_EQ(acting.read(realtimeTransportProvider), gm->read(realtimeTransportProvider));

  SceneTableScreen* theirs = shown->table();
  ASSERT_NE(theirs, nullptr);
  EXPECT_FALSE(theirs->isGm());
  EXPECT_TRUE(theirs->testPlayer());
  // Two sessions on one campaign: the addresses differ although both tables show the same scene.
  EXPECT_NE(&theirs->session(), &table->session());
  ASSERT_TRUE(waitUntil([&] { return theirs->session().role()->value() == CampaignRole::player; }, testPlayersBound));
  ASSERT_TRUE(waitUntil([&] { return gmSees(ada.userId()); }, testPlayersBound));
  QStringList tabs;
  for (const SidebarTab& tab : theirs->tabs()) tabs << tab.label;
  EXPECT_EQ(tabs, QStringList({"Chat", "Party", "Library", "Journal"})) << "a player's tabs only";
  ASSERT_TRUE(waitUntil([&] { return theirs->shownScene() && theirs->shownScene()->id() == scene->id(); }, testPlayersBound));

  const std::optional<tabletop::TokenModel> added = table->game().addToken();
  ASSERT_TRUE(added.has_value());
  // The two axes move by different amounts, so swapped or lost coordinates could not pass. A token
  // added at (0, 0) goes to (140, 70).
  const tabletop::WorldPoint to(added->position().x() + 140, added->position().y() + 70);
  gmMoves(added->id(), to);
  ASSERT_TRUE(waitUntil([&] { return tableHolds(theirs, added->id(), to); }, testPlayersBound));
  QCoreApplication::processEvents();
  testing_support::saveSnapshot(kit.window(), QStringLiteral("test-player-table"));

  // Without a character or a given creature the test player's table has no rail; a given creature brings it.
  auto* rail = theirs->findChild<QWidget*>(QStringLiteral("table-characters-rail"));
  ASSERT_NE(rail, nullptr);
  // A rail is also hidden while nothing has loaded, so the check below means something only after
  // the characters have arrived.
  ASSERT_TRUE(waitUntil([&] { return theirs->link().charactersLoaded(); }, testPlayersBound));
  QCoreApplication::processEvents();
  EXPECT_FALSE(rail->isVisible());
  EXPECT_EQ(theirs->findChild<QWidget*>(QStringLiteral("rail-make-character")), nullptr) << "a test player makes no character";
  // Read again after the move: an edit built from `added` would carry the old position and put the
  // token back.
  const tabletop::TokenModel before = *table->game().scene().value()->tokens().find(added->id());
  table->game().commitTokens(tabletop::TokenCommit(
      tabletop::TokenCommitKind::edit,
      {tabletop::TokenChange(before, before.copyWith({.ownerIds = std::vector<std::string>{ada.userId().toStdString()},
                                                      .monsterId = std::string("wolf")}))}));
  const QString given = QStringLiteral("rail-given-") + QString::fromStdString(added->id());
  ASSERT_TRUE(waitUntil([&] { return rail->isVisible() && theirs->findChild<QWidget*>(given); }, testPlayersBound));

  // Back at the GM's table the test player stays connected and keeps hearing the table.
  std::shared_ptr<CampaignSession> kept = acting.read(campaignSessionProvider(campaign->id()));
  backToGm(*shown);
  EXPECT_TRUE(gmSees(ada.userId()));
  // Continuing the example, the token goes from (140, 70) to (210, 70), a place the test player's
  // table never showed before it closed.
  const tabletop::WorldPoint later(to.x() + 70, to.y());
  gmMoves(added->id(), later);
  ASSERT_TRUE(waitUntil(
      [&] {
        // The table screen is gone, so the move is looked for in the session's own state.
        const tabletop::TokenModel* token = kept->state().value().tokensOn(scene->id().toStdString()).find(added->id());
        return token && token->position() == later;
      },
      testPlayersBound));

  // Played again: the same container and session, a new table that shows the move at once.
  shown = play(ada);
  ASSERT_NE(shown, nullptr);
  // The same address means the container was kept, and the same session pointer in the next check
  // means no new session was made in it.
  EXPECT_EQ(&table->testPlayerTables()->containerFor(ada), &acting);
  EXPECT_EQ(acting.read(campaignSessionProvider(campaign->id())), kept);
  EXPECT_EQ(table->testPlayerTables()->userIds(), std::vector<QString>{ada.userId()});
  ASSERT_TRUE(waitUntil([&] { return tableHolds(shown->table(), added->id(), later); }, testPlayersBound));
}

TEST_F(TestPlayersOnLocalService, PlayingAnotherTestPlayerReplacesTheTableAndTheFirstStaysConnected) {
  const CampaignMember ada = addTestPlayer();
  const CampaignMember bram = addTestPlayer();
  // The bar's menu is filled from the GM's members list when the table opens, so both test players
  // have to be in it before the first `play`.
  ASSERT_TRUE(waitUntil([&] { return table->testPlayers().size() == 2; }, testPlayersBound));
  TestPlayerTable* shown = play(ada);
  ASSERT_NE(shown, nullptr);
  // Two test players less the one being played leaves one to offer.
  ASSERT_EQ(shown->bar().others().size(), 1u);
  EXPECT_EQ(shown->bar().others().front().userId(), bram.userId());
  ASSERT_TRUE(waitUntil([&] { return gmSees(ada.userId()); }, testPlayersBound));

  // Counted before the switch: an equal count afterwards shows that the table was replaced and not
  // stacked on the first.
  const std::size_t routes = kit.stack().routes().size();
  shown->bar().choose(bram.userId());
  ASSERT_TRUE(waitUntil([&] { return shownTestPlayer() && shownTestPlayer()->member() == bram; }, testPlayersBound));
  EXPECT_EQ(kit.stack().routes().size(), routes) << "B's table takes A's place";
  ASSERT_TRUE(waitUntil([&] { return gmSees(bram.userId()); }, testPlayersBound));
  // Switching drops the first table but not its entry, so ada is still online next to bram.
  EXPECT_TRUE(gmSees(ada.userId()));
  // The order is that of first play, ada and then bram.
  EXPECT_EQ(table->testPlayerTables()->userIds(), (std::vector<QString>{ada.userId(), bram.userId()}));
}

TEST_F(TestPlayersOnLocalService, AnotherGmRemovingTheTestPlayerBringsTheGmBackAndEndsTheirSession) {
  const CampaignMember ada = addTestPlayer();
  // A second, unrelated container with a token store of its own, so signing Gail in leaves the
  // GM's sign-in untouched.
  platform::ProviderContainer other({platform::override(serverUrlProvider, local.url()),
                                     platform::override(refreshTokenStoreProvider, std::shared_ptr<RefreshTokenStore>(
                                                                                        std::make_shared<MemoryRefreshTokenStore>()))});
  await(other.read(authProvider.future()));
  await(other.read(authProvider.notifier()).signInDev(QStringLiteral("Gail"), QStringLiteral("gail")));
  const CampaignInvite invite = await(gm->read(membershipRepositoryProvider)->createInvite(campaign->id(), std::nullopt, 1));
  await(other.read(membershipRepositoryProvider)->accept(invite.code()));
  await(gm->read(membersProvider(campaign->id()).future()));
  // The list was loaded before Gail accepted the invite; invalidating it forces a new load that
  // includes her.
  gm->invalidate(membersProvider(campaign->id()));
  const std::vector<CampaignMember> members = await(gm->read(membersProvider(campaign->id()).future()));
  const auto gail = std::find_if(members.begin(), members.end(),
                                 [](const CampaignMember& m) { return m.displayName() == QStringLiteral("Gail"); });
  ASSERT_NE(gail, members.end());
  // Gail needs the GM role before she can remove a test player below.
  await(gm->read(membersProvider(campaign->id()).notifier()).changeRole(*gail, CampaignRole::gm));

  TestPlayerTable* shown = play(ada);
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(waitUntil([&] { return gmSees(ada.userId()); }, testPlayersBound));

  // Keeps Gail's members list in use while the removal runs on its notifier.
  platform::Subscription watching = other.listen(membersProvider(campaign->id()), [](const auto&) {});
  await(other.read(membersProvider(campaign->id()).future()));
  // The removal is made in the other container, so the GM's table can learn of it only through the
  // service. Its members list then leads to `forgetRemovedTestPlayers`, which pops the test
  // player's table.
  await(other.read(membersProvider(campaign->id()).notifier()).removeTestPlayer(ada));
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current() == Route::of(table); }, testPlayersBound));
  // No wait is needed: the pop and the `forget` calls happen in one run of
  // `forgetRemovedTestPlayers`, so once the GM's table is on top the entry is gone too.
  EXPECT_TRUE(table->testPlayerTables()->userIds().empty());
  // This does need a wait, since the end of the connection has to reach the GM's session through
  // the service.
  ASSERT_TRUE(waitUntil([&] { return !gmSees(ada.userId()); }, testPlayersBound));
  watching.cancel();
}

TEST_F(TestPlayersOnLocalService, ClosingTheGmsTableDisconnectsEveryTestPlayer) {
  const CampaignMember ada = addTestPlayer();
  const CampaignMember bram = addTestPlayer();
  // Ada's table is left again, so one test player is off screen and the other on top when the GM's
  // table closes.
  backToGm(*play(ada));
  TestPlayerTable* shown = play(bram);
  ASSERT_NE(shown, nullptr);
  // The GM, ada and bram hold one connection each, which makes 3.
  ASSERT_TRUE(waitUntil([&] { return local.openTableConnections() == 3; }, testPlayersBound));

  // Even with a test player's table on top, the GM's table going takes every test player with it.
  kit.stack().removeRoute(*Route::of(table));
  // Runs the put-off deletion of the GM's screen, which has to be destroyed for the connections to
  // end.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Zero covers the GM's own connection as well as both test players'.
  ASSERT_TRUE(waitUntil([&] { return local.openTableConnections() == 0; }, testPlayersBound));
  // The `QPointer` is null only once the screen has really been destroyed; it also tells
  // `TearDown` that there is no route left to remove.
  EXPECT_EQ(table, nullptr);
}

TEST_F(TestPlayersOnLocalService, SigningOutInsideATestPlayersTableLeavesTheGmSignedIn) {
  // Remembered before anything happens, to compare with what the store holds after the sign-out.
  const std::optional<QString> token = await(gmTokens->read());
  ASSERT_TRUE(token.has_value());
  const CampaignMember ada = addTestPlayer();
  TestPlayerTable* shown = play(ada);
  ASSERT_NE(shown, nullptr);
  platform::ProviderContainer& acting = table->testPlayerTables()->containerFor(ada);
  // Runs `ActingAs::signOut`, which clears the session of this container alone; the test player's
  // table reacts to that by leaving.
  await(acting.read(authProvider.notifier()).signOut());

  EXPECT_TRUE(signedInUserId(*gm).has_value());
  EXPECT_EQ(await(gmTokens->read()), token) << "the GM's stored refresh token stays";
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current() == Route::of(table); }, testPlayersBound));
  // Unlike "Back to GM", signing out drops the entry, so playing ada again would open a new
  // container.
  EXPECT_TRUE(table->testPlayerTables()->userIds().empty());
  // A real request shows that the GM's access token still works, beyond the session merely being
  // present.
  EXPECT_NO_THROW(await(gm->read(apiClientProvider)->get(QStringLiteral("api/me"))));
}

// The GM's table keeps its files; the test player's keeps its table settings and sidebar in memory and never
// writes the app settings the two share.
class TestPlayersWithFiles : public TestPlayersOnLocalService {
 protected:
  void SetUp() override {
    // Redirects the standard paths to Qt's test locations before the base opens a table that
    // writes files.
    QStandardPaths::setTestModeEnabled(true);
    remembered = true;
    TestPlayersOnLocalService::SetUp();
  }
  void TearDown() override {
    // The base goes first, so that files written while the table closes still land in the test
    // locations.
    TestPlayersOnLocalService::TearDown();
    QStandardPaths::setTestModeEnabled(false);
  }
};

TEST_F(TestPlayersWithFiles, ATestPlayersTableWritesNoneOfTheGmsFiles) {
  const CampaignMember ada = addTestPlayer();
  TestPlayerTable* shown = play(ada);
  ASSERT_NE(shown, nullptr);
  // The GM's side is checked too: were it not remembering either, the next line would prove
  // nothing.
  EXPECT_TRUE(table->game().settings().remembers());
  EXPECT_FALSE(shown->table()->game().settings().remembers());

  const AppSettings before = gm->read(appSettingsProvider);
  // Set to the opposite of the shared setting, so the change is a real one: if it was on, it is
  // turned off.
  shown->table()->game().statusLine.set(!before.statusLine());
  // Gives a write that was queued by the change the chance to happen before the settings are
  // compared.
  QCoreApplication::processEvents();
  EXPECT_EQ(gm->read(appSettingsProvider), before);
}

}  // namespace
}  // namespace app
