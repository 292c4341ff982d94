/*
 * Opens the live scene table as the GM and as a player and checks what each gets and how both
 * follow the active scene. A test sets up the session or snapshot first, opens a table, then acts
 * on it directly or sends a realtime message. The outcome is read from the shown scene, the game's
 * own scene store, the toast, or the requests and commands that went out. Much of this finishes on
 * the event loop, so checks sit behind waitUntil or await. A player test has to set
 * sessionOnConnect before open, because the table acts on the first session it hears.
 */
#include "vtt_app/scenes/scene_table_screen.h"

#include <gtest/gtest.h>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/test_realtime_service.h"
#include "vtt_app/scenes/scripted_table_testing.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/scenes_controller.h"
#include "vtt_app/scenes/sync/scene_sync.h"
#include "vtt_app/scenes/table_undo/table_undo.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_protocol/adapters/token_wire.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::LocalService;
using testing_support::waitUntil;
using Realtime = testing_support::TestRealtimeService;

// The GM signed in on the local service with campaign scenes A, B and C over a scripted realtime side.
class SceneTableScreenTest : public ScriptedTableTest {};

TEST_F(SceneTableScreenTest, AGmTableInstallsTheGmHooksMakesUndoAtOnceAndSendsEditsWithUuids) {
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  EXPECT_TRUE(gm.undoMade());
  EXPECT_FALSE(gm.waiting());
  ASSERT_NE(gm.game().wallTool(), nullptr);
  EXPECT_TRUE(gm.game().wallTool()->idSource);
  ASSERT_NE(gm.game().lightTool(), nullptr);
  EXPECT_TRUE(gm.game().lightTool()->newId);
  ASSERT_NE(gm.game().transients, nullptr);

  // Adding the token succeeds locally first; its command leaves later, so the list of commands is
  // polled until it is no longer empty and the newest one is read.
  ASSERT_TRUE(gm.game().addToken().has_value());
  ASSERT_TRUE(waitUntil([&] { return !realtime.commands().empty(); }));
  const base::Json sent = realtime.commands().back();
  EXPECT_EQ(sent["type"], "TOKEN_CREATE");
  // A UUID, not a local counter.
  EXPECT_EQ(sent["payload"]["tokens"][0]["id"].get<std::string>().size(), 36u) << sent.dump();
}

TEST_F(SceneTableScreenTest, TheGmsAddTokenButtonShowsTheLibraryAndSaysToDragInsteadOfAddingABlankToken) {
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  ASSERT_TRUE(gm.game().onAddToken);
  auto* add = gm.findChild<QWidget*>(QStringLiteral("rail-add-token"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->toolTip(), QStringLiteral("Add a token\nOpens the Library: drag one onto the map"));
  // The count is taken before the press, so the equal count at the end shows that the press put
  // nothing on the map.
  const std::size_t tokens = gm.game().scene().value()->tokens().size();
  gm.game().addTokenFromRail();
  EXPECT_EQ(gm.sidebarController().tab().value_or(QString()), QStringLiteral("Library"));
  EXPECT_TRUE(gm.sidebarController().open());
  EXPECT_EQ(gm.game().toolContext().refusal.value(), "Drag a monster onto the map");
  EXPECT_EQ(gm.game().scene().value()->tokens().size(), tokens);
}

TEST_F(SceneTableScreenTest, APlayerTableInstallsNoGmHookAndNeverMakesUndoUntilUsed) {
  sessionOnConnect = sessionOf("PLAYER", scene[0].id());
  SceneTableScreen& player = open(playerCampaign(scene[0].id()), scene[0]);
  EXPECT_EQ(player.game().wallTool(), nullptr);
  EXPECT_EQ(player.game().lightTool(), nullptr);
  EXPECT_FALSE(player.game().onAddToInitiative);
  EXPECT_FALSE(player.game().onAddToken);
  // The rail has no such button for a player, so the missing hook above can't be reached by a
  // click either.
  EXPECT_EQ(player.findChild<QWidget*>(QStringLiteral("rail-add-token")), nullptr);
  EXPECT_FALSE(player.undoMade());
}

TEST_F(SceneTableScreenTest, APlayerOpenedOnOneSceneFollowsTheFirstSessionToAnotherWithoutAToast) {
  // The campaign and the opening call both name scene A while the session names B, so ending on B
  // shows that the session decides.
  sessionOnConnect = sessionOf("PLAYER", scene[1].id());
  SceneTableScreen& player = open(playerCampaign(scene[0].id()), scene[0]);
  ASSERT_TRUE(waitUntil([&] { return player.shownScene() && player.shownScene()->id() == scene[1].id(); }));
  EXPECT_EQ(player.game().scene().value()->id(), scene[1].id().toStdString());
  // Waits until the move is over before looking for a toast; an empty text read earlier could just
  // mean that the toast had not come yet.
  await(player.follow());
  EXPECT_EQ(toastText(), QString());
}

// A test player played again opens a new table on the session that is already live, and maybe on no scene
// when the GM's scene list is reloading: no change of the active scene comes, and the table goes there itself.
TEST_F(SceneTableScreenTest, APlayerTableOpenedWithoutASceneOnALiveSessionGoesToTheActiveScene) {
  sessionOnConnect = sessionOf("PLAYER", scene[1].id());
  SceneTableScreen& first = open(playerCampaign(scene[1].id()), scene[1]);
  ASSERT_TRUE(first.session().activeSceneKnown());
  SceneTableScreen& again = open(playerCampaign(scene[1].id()), std::nullopt);
  // The same address means that the second table joined the live session instead of connecting
  // anew, which is why no message about the active scene can be counted on to bring it to B.
  EXPECT_EQ(&again.session(), &first.session());
  ASSERT_TRUE(waitUntil([&] { return again.shownScene() && again.shownScene()->id() == scene[1].id(); }));
  EXPECT_EQ(again.game().scene().value()->id(), scene[1].id().toStdString());
}

TEST_F(SceneTableScreenTest, APlayerWaitsForTheGmThenFollowsAMoveWithAToastAndWaitsAgainWhenNoSceneIsActive) {
  sessionOnConnect = sessionOf("PLAYER", std::nullopt);
  SceneTableScreen& player = open(playerCampaign(), std::nullopt);
  EXPECT_TRUE(player.waiting());
  ASSERT_NE(player.findChild<QWidget*>(QStringLiteral("waiting-for-the-gm")), nullptr);

  realtime.send(Realtime::direct("ACTIVE_SCENE_CHANGED", {{"sceneId", scene[2].id().toStdString()}}));
  ASSERT_TRUE(waitUntil([&] { return toastText() == QStringLiteral("The GM moved you to C"); }));
  EXPECT_FALSE(player.waiting());
  EXPECT_EQ(player.shownScene()->id(), scene[2].id());

  BrindleToast::current(table)->deleteLater();
  // A null sceneId means that no scene is active. The player then has to drop the scene C it
  // holds, so the wait ends on the waiting state and the game's store has to be empty as well.
  realtime.send(Realtime::direct("ACTIVE_SCENE_CHANGED", {{"sceneId", nullptr}}));
  ASSERT_TRUE(waitUntil([&] { return player.waiting(); }));
  EXPECT_FALSE(player.game().scene().value().has_value());
}

TEST_F(SceneTableScreenTest, AGmWhoseSessionHasNotReportedTheActiveSceneAnswersTheSceneTheGmMovedThePlayersTo) {
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  // Guards the premise: with nothing reported by the session, the id answered after the move can
  // only come from the GM's own move.
  ASSERT_FALSE(gm.session().activeSceneKnown());
  EXPECT_EQ(gm.activeSceneId(), std::nullopt);
  await(gm.movePlayersTo(scene[2]));
  EXPECT_EQ(gm.activeSceneId(), scene[2].id());
  // The move has to reach the service as one PUT on the campaign itself, not on a scene, with the
  // new id in activeSceneId.
  const auto moves = local.service().requests("PUT", "/api/campaigns/" + gmCampaign->id());
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].json()["activeSceneId"], scene[2].id().toStdString());
}

TEST_F(SceneTableScreenTest, AfterScenesChangedAPlayerHoldsTheGmsSavedSceneSizeWithoutAToast) {
  sessionOnConnect = sessionOf("PLAYER", scene[0].id());
  SceneTableScreen& player = open(playerCampaign(scene[0].id()), scene[0]);
  const tabletop::SceneModel bigger =
      scene[0].toModel().copyWith({.bounds = tabletop::WorldRect::fromLTWH(0, 0, 4200, 2100)});
  // The save goes to the service first and the held list is dropped after it, so a fresh load
  // finds the new size. In the other order a reload could bring back the old bounds.
  await(container->read(scenesProvider(gmCampaign->id()).notifier()).save(scene[0].withModel(bigger)));
  container->invalidate(scenesProvider(gmCampaign->id()));

  realtime.send(Realtime::direct("SCENES_CHANGED"));
  ASSERT_TRUE(waitUntil([&] { return player.game().scene().value()->bounds().width() == 4200; }));
  EXPECT_EQ(player.game().scene().value()->id(), scene[0].id().toStdString());
  EXPECT_EQ(player.game().scene().value()->bounds().height(), 2100);
  EXPECT_EQ(toastText(), QString());
}

TEST_F(SceneTableScreenTest, TheTablesOwnStoreListenerHearsANewSceneBareBeforeTheAdaptersFillIt) {
  const tabletop::TokenModel goblin("t1", "Goblin", {5, 5});
  // The snapshot is asked for before the scenes exist, so it names scene B by the id the service gave it.
  snapshotPayload = {
      {"tokens", {{scene[1].id().toStdString(), base::Json::array({protocol::TokenWire::toDto(goblin).toJson()})}}}};
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  // Opening scene A was heard too; clearing here leaves just the entries that the switch to B
  // makes.
  gm.storeHeardTokens.clear();
  await(gm.switchTo(scene[1]));
  // One entry per notice, telling whether the scene had tokens: the new scene arrives without any
  // (false), then the goblin from the snapshot is filled in (true). A listener must not take the
  // first notice for the complete scene.
  EXPECT_EQ(gm.storeHeardTokens, (std::vector<bool>{false, true}));
  EXPECT_EQ(gm.game().scene().value()->tokens().size(), 1u);
}

TEST_F(SceneTableScreenTest, TwoQuickGmSwitchesEndOnTheLastPick) {
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  // Both switches are started before either is awaited, so they overlap. The first is awaited
  // last, so that if it finished late and put B back over C, the checks below would see it.
  auto first = gm.switchTo(scene[1]);
  auto second = gm.switchTo(scene[2]);
  await(std::move(second));
  await(std::move(first));
  EXPECT_EQ(gm.shownScene()->id(), scene[2].id());
  EXPECT_EQ(gm.game().scene().value()->id(), scene[2].id().toStdString());
}

TEST_F(SceneTableScreenTest, ClosingTheGmTableSavesPendingSceneSettingsOnce) {
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  // Changes the bounds in the game's store without asking for a save, which leaves the new size
  // pending when the table closes.
  gm.game().scene().set(
      gm.game().scene().value()->copyWith({.bounds = tabletop::WorldRect::fromLTWH(0, 0, 3000, 1000)}));
  // Counts the scene's PUTs so far, so that the wait below measures what closing adds: with 0
  // before, it ends when the count is 1.
  const std::size_t before = local.service().requests("PUT", "/api/campaigns/" + gmCampaign->id() + "/scenes/" +
                                                              scene[0].id()).size();
  close();
  ASSERT_TRUE(waitUntil([&] {
    return local.service()
               .requests("PUT", "/api/campaigns/" + gmCampaign->id() + "/scenes/" + scene[0].id())
               .size() == before + 1;
  }));
}

}  // namespace
}  // namespace app
