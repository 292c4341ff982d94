/*
 * Checks what a table announces and adjusts as events come in: turn toasts and the initiative
 * panel, refused or lost commands, settings shared with the app, role changes and new table rules.
 * Most tests script the realtime side: they fill `snapshotPayload`, `sessionOnConnect` and
 * `hooks`, open a table, then send events and wait for the screen to follow. The last two run a
 * GM's and a player's table against a local service, so that a change made through one client
 * reaches the other. Checks that something does not happen come after a fixed wait or after a
 * visible effect of the same event.
 */
#include "vtt_app/scenes/table_notices.h"

#include <gtest/gtest.h>

#include "tabletop_core/token_commit.h"
#include "testing/two_tables.h"
#include "vtt_app/app/app_settings_notifier.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/scenes/scripted_table_testing.h"
#include "vtt_app/scenes/sync/scene_sync.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/scenes/table_initiative.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_protocol/adapters/token_wire.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

// Each token stands at the same spot, (100, 100); the tests tell tokens apart by id, character,
// owners and layer.
tabletop::TokenModel noticeToken(const std::string& id, const std::string& name, std::optional<std::string> character,
                                 std::vector<std::string> owners = {}, tabletop::SceneLayer layer = tabletop::SceneLayer::token) {
  return tabletop::TokenModel(id, name, {100, 100},
                              {.layer = layer, .characterId = std::move(character), .ownerIds = std::move(owners)});
}

// The fixed id "enc1" is the first part of the turn keys compared below, such as
// "enc1/1/e-goblin".
protocol::EncounterDto noticeEncounter(const std::string& sceneId, std::int64_t round, std::optional<std::string> active,
                                       std::vector<protocol::EncounterEntryDto> entries) {
  return protocol::EncounterDto("enc1", sceneId, round, true, std::move(active), std::move(entries));
}

// Character c1 has two tokens on the token layer, t1 without a roll and t2 with 12, so the
// selection decides whether c1 still waits. Token t5 has no character and can add none.
TEST(TableNoticesWaiting, EachCharacterCountsItsSelectedTokenElseItsFirstOnTheTokenLayer) {
  const tabletop::SceneModel scene("s", "S", tabletop::WorldRect::fromLTRB(0, 0, 1000, 1000), tabletop::GridConfiguration(),
                                   {.tokens = {noticeToken("t1", "A", "c1"), noticeToken("t2", "A again", "c1"),
                                               noticeToken("t3", "B", "c2", {}, tabletop::SceneLayer::map),
                                               noticeToken("t4", "C", "c3"), noticeToken("t5", "Prop", std::nullopt)}});
  // Only e2 carries a roll. The "Lair" entry has no token, so it can stand for neither a waiting
  // character nor a waiting token.
  const protocol::EncounterDto encounter = noticeEncounter(
      "s", 1, std::nullopt,
      {protocol::EncounterEntryDto("e1", "t1", "A"), protocol::EncounterEntryDto("e2", "t2", "A again", 12),
       protocol::EncounterEntryDto("e3", "t3", "B"), protocol::EncounterEntryDto("e4", "t4", "C"),
       protocol::EncounterEntryDto("e5", std::nullopt, "Lair")});
  struct Case {
    std::vector<std::string> selected;
    std::set<std::string> waiting;
  };
  // In the last row t5 comes first but belongs to no character, so it is passed over and t1, not
  // yet rolled, keeps c1 waiting beside c3.
  for (const Case& c : std::vector<Case>{{{}, {"c1", "c3"}},         // c2's only token is on the map layer
                                         {{"t2"}, {"c3"}},           // c1 counts its selected token, which rolled
                                         {{"t5", "t1"}, {"c1", "c3"}}}) {
    // The rows select 0, 1 and 2 tokens, so the printed size names the row that failed.
    EXPECT_EQ(TableNotices::charactersWaiting(scene, encounter, c.selected), c.waiting) << c.selected.size();
  }
  // No scene is passed here, so layers and characters play no part: t3 on the map layer is listed
  // too, while t2 with its 12 is not.
  EXPECT_EQ(TableNotices::tokensWaiting(encounter), (std::set<std::string>{"t1", "t3", "t4"}));
}

// Supplies the snapshot and the turn events for one encounter with two entries. `heroAndGoblinOnA`
// has to run before the table is opened, because it sets what the connection will send.
class TableNoticesTest : public ScriptedTableTest {
 protected:
  // Dereferences the auth state without a check, so the user must already be signed in.
  std::string myId() const { return (*container->read(authProvider).value())->user().id().toStdString(); }

  // Scene A holds the user's "Hero" and a goblin; its encounter's turn is the goblin's.
  void heroAndGoblinOnA() {
    const std::string a = scene[0].id().toStdString();
    base::Json tokens = base::Json::array();
    // The hero lists the user among its owners and the goblin lists nobody; neither has a
    // character, so ownership alone makes the hero's turn the user's own.
    for (const tabletop::TokenModel& token : {noticeToken("hero", "Hero", std::nullopt, {myId()}),
                                              noticeToken("goblin", "Goblin", std::nullopt)}) {
      tokens.push_back(protocol::TokenWire::toDto(token).toJson());
    }
    // Both maps are keyed by scene id. The encounter starts in round 1 on the goblin's entry,
    // which gives the key "enc1/1/e-goblin".
    snapshotPayload = {{"tokens", {{a, tokens}}}, {"encounters", {{a, encounterWithTurn(1, "e-goblin").toJson()}}}};
  }

  // `entry` is an entry id such as "e-hero", not the token id "hero". Both entries have rolls, so
  // between calls only the round and the active entry differ, the two parts of the turn key that
  // change.
  protocol::EncounterDto encounterWithTurn(std::int64_t round, const std::string& entry) const {
    return noticeEncounter(scene[0].id().toStdString(), round, entry,
                           {protocol::EncounterEntryDto("e-hero", "hero", "Hero", 15),
                            protocol::EncounterEntryDto("e-goblin", "goblin", "Goblin", 12)});
  }

  // Sends the whole encounter, not just the new turn. The callers number their events from 2
  // upwards without gaps.
  void turnTo(std::int64_t seq, std::int64_t round, const std::string& entry) {
    realtime.send(Realtime::event(seq, "TURN_CHANGED", {{"encounter", encounterWithTurn(round, entry).toJson()}},
                                  std::nullopt, scene[0].id().toStdString()));
  }
};

TEST_F(TableNoticesTest, APlayersOwnTurnIsAnnouncedOnceAndTheNextTurnNudgesTheTuckedChip) {
  heroAndGoblinOnA();
  sessionOnConnect = sessionOf("PLAYER", scene[0].id());
  std::vector<QString> desktop;
  // Joins both arguments into one string; the "Ash/Hero" expected below shows that the hook gets
  // names, not ids.
  hooks.yourTurn = [&](SceneTableScreen&, const QString& campaign, const QString& entry) { desktop.push_back(campaign + "/" + entry); };
  SceneTableScreen& player = open(playerCampaign(scene[0].id()), scene[0]);
  // Once the goblin's token is marked, the snapshot has been applied and the checks that follow
  // can read the state directly.
  ASSERT_TRUE(waitUntil([&] { return player.game().turnTokenId.value() == std::optional<std::string>("goblin"); }));
  EXPECT_EQ(player.notices().turnKey(), "enc1/1/e-goblin");
  EXPECT_TRUE(player.notices().initiativeOpen.value()) << "an encounter met on arriving opens the panel";
  // Tucked here so that the panel found open after the next turn was opened by that turn and not
  // left over from arriving.
  player.initiative().tuckInitiative();

  turnTo(2, 1, "e-hero");
  ASSERT_TRUE(waitUntil([&] { return player.game().turnTokenId.value() == std::optional<std::string>("hero"); }));
  EXPECT_EQ(toastText(), QStringLiteral("It's your turn: Hero"));
  EXPECT_EQ(BrindleToast::current(&player)->objectName(), QStringLiteral("your-turn"));
  EXPECT_EQ(desktop, std::vector<QString>{QStringLiteral("Ash/Hero")});
  EXPECT_TRUE(player.notices().initiativeOpen.value()) << "the player's own turn opens the panel";
  EXPECT_FALSE(player.notices().initiativeNudge.value());

  // The same turn again, and a move of the hero: nothing more is announced.
  turnTo(3, 1, "e-hero");
  // Copies the token out of the scene, since the change needs both the old state and the moved
  // one.
  const tabletop::TokenModel hero = *player.game().scene().value()->tokens().find("hero");
  player.game().commitTokens(tabletop::TokenCommit(
      tabletop::TokenCommitKind::move, {tabletop::TokenChange(hero, hero.copyWith({.position = tabletop::WorldPoint(300, 300)}))}));
  // Nothing is expected to happen, so there is no condition to wait for; the pause gives a second
  // announcement time to show up.
  QTest::qWait(50);
  EXPECT_EQ(desktop.size(), 1u);

  // Tucked, the next turn in the same encounter nudges the chip; an open panel takes the nudge away.
  player.initiative().tuckInitiative();
  // The goblin had the turn before, but the round is now 2, so the key differs from
  // "enc1/1/e-goblin" and this counts as a new turn.
  turnTo(4, 2, "e-goblin");
  ASSERT_TRUE(waitUntil([&] { return player.notices().turnKey() == "enc1/2/e-goblin"; }));
  EXPECT_TRUE(player.notices().initiativeNudge.value());
  EXPECT_FALSE(player.notices().initiativeOpen.value()) << "a tucked encounter stays tucked";
  player.initiative().showInitiative();
  EXPECT_FALSE(player.notices().initiativeNudge.value());
  // The panel is open this time, so a new turn sets no nudge.
  turnTo(5, 2, "e-hero");
  ASSERT_TRUE(waitUntil([&] { return player.notices().turnKey() == "enc1/2/e-hero"; }));
  EXPECT_FALSE(player.notices().initiativeNudge.value());
}

// The hero is owned by the very user who opens the table, so it is the GM role that holds back the
// toast and the hook, not a lack of ownership.
TEST_F(TableNoticesTest, TheGmNeverGetsTheTurnToastButTheTurnMarkerFollows) {
  heroAndGoblinOnA();
  int desktop = 0;
  hooks.yourTurn = [&](SceneTableScreen&, const QString&, const QString&) { ++desktop; };
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  turnTo(2, 1, "e-hero");
  // Waiting for the marker proves that the event was handled; without it the two negative checks
  // below could pass too early.
  ASSERT_TRUE(waitUntil([&] { return gm.game().turnTokenId.value() == std::optional<std::string>("hero"); }));
  EXPECT_EQ(gm.notices().turnKey(), "enc1/1/e-hero");
  EXPECT_NE(toastText(), QStringLiteral("It's your turn: Hero"));
  EXPECT_EQ(desktop, 0);
}

TEST_F(TableNoticesTest, ARefusedOrLostCommandToastsItsDetailOnceAndNothingAfterThePageClosed) {
  // The command handler below captures this by reference, so the test changes how the service
  // answers by assigning to it.
  enum class Answer { refuse, drop, none } answer = Answer::refuse;
  // A reconnect's "synced" says the command never arrived, so it was lost rather than of unknown outcome.
  realtime.onConnect = [this](Realtime& service, const testing_support::RealtimeConnection&) {
    service.send(Realtime::snapshot(1, snapshotPayload));
    service.send(Realtime::synced(1, "e1", std::vector<std::string>{}, true));
  };
  // With `none` neither branch is taken and the command stays unanswered, which the last part of
  // the test relies on.
  realtime.onCommand = [&](Realtime& service, const base::Json& frame) {
    // The message carries markup on purpose: the toast's text must equal it character for
    // character.
    if (answer == Answer::refuse) service.reply(Realtime::reject(frame["cmdId"], "FORBIDDEN", "Only the GM may <b>do</b> that"));
    if (answer == Answer::drop) service.drop();
  };
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  // Counts the toasts under the whole window instead of looking at the current one, so a doubled
  // message is found even when one lies behind the other.
  const auto toastsSaying = [&](const QString& text) {
    int count = 0;
    for (BrindleToast* toast : kit->window().findChildren<BrindleToast*>()) count += toast->message() == text;
    return count;
  };
  ASSERT_TRUE(gm.game().addToken().has_value());
  ASSERT_TRUE(waitUntil([&] { return toastText() == QStringLiteral("Only the GM may <b>do</b> that"); }));
  // Leaves time for a second copy to appear before the count is checked.
  QTest::qWait(50);
  EXPECT_EQ(toastsSaying(QStringLiteral("Only the GM may <b>do</b> that")), 1);

  answer = Answer::drop;
  ASSERT_TRUE(gm.game().addToken().has_value());
  ASSERT_TRUE(waitUntil([&] { return toastText() == QStringLiteral("The connection dropped; that change was not saved"); }));
  EXPECT_EQ(toastsSaying(QStringLiteral("The connection dropped; that change was not saved")), 1);

  // A command still in flight when the page goes ends without a word.
  ASSERT_TRUE(waitUntil([&] { return gm.session().status()->value() == RealtimeStatus::live; }, 10s));
  // Switched after the connection is live again, so that the next command goes out on a working
  // connection and is then left open.
  answer = Answer::none;
  const std::size_t sent = realtime.commands().size();
  ASSERT_TRUE(gm.game().addToken().has_value());
  // The command must have reached the service before the page closes; otherwise nothing would be
  // in flight to lose.
  ASSERT_TRUE(waitUntil([&] { return realtime.commands().size() > sent; }));
  // The toast from the earlier drop may still be on screen, so the test compares counts instead of
  // expecting zero.
  const int lostBefore = toastsSaying(QStringLiteral("The connection dropped; that change was not saved"));
  close();
  realtime.drop();
  QTest::qWait(100);
  // The count may fall when the old toast goes, but it must not grow.
  EXPECT_LE(toastsSaying(QStringLiteral("The connection dropped; that change was not saved")), lostBefore);
}

TEST_F(TableNoticesTest, TheStatusLineAndAnimatedFogFollowTheAppSettingsBothWays) {
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  AppSettingsNotifier& settings = container->read(appSettingsProvider.notifier());
  int told = 0;
  // Counts the changes that reach the app settings. The handler is not called for subscribing
  // itself: two changes made at the table give exactly 2.
  platform::Subscription counting = container->listen(appSettingsProvider, [&](const AppSettings&) { ++told; });

  gm.game().animatedFog.set(false);
  EXPECT_FALSE(container->read(appSettingsProvider).animatedFog());
  gm.game().statusLine.set(false);
  EXPECT_FALSE(container->read(appSettingsProvider).statusLine());
  EXPECT_EQ(told, 2);

  // Both values change in one update, so listeners hear of it once and the count goes from 2 to 3.
  // If the table wrote the values back as changes of its own, the count would go higher.
  settings.update([](const AppSettings& s) { return s.withAnimatedFog(true).withStatusLine(true); });
  EXPECT_TRUE(gm.game().animatedFog.value());
  EXPECT_TRUE(gm.game().statusLine.value());
  // Neither side answered again.
  EXPECT_EQ(told, 3);
}

// There is no scene to reopen as a GM's table, so the page goes back to the home page.
TEST_F(TableNoticesTest, APlayerMadeGmWithNoSceneShownLeavesTheTable) {
  sessionOnConnect = sessionOf("PLAYER", std::nullopt);
  SceneTableScreen& player = open(playerCampaign(), std::nullopt);
  ASSERT_TRUE(waitUntil([&] { return player.session().role()->value() == CampaignRole::player; }));
  EXPECT_TRUE(player.waiting());
  realtime.send(Realtime::direct("SESSION", sessionOf("GM", std::nullopt)));
  ASSERT_TRUE(waitUntil([&] { return kit->stack().current()->page() == home; }));
  // A single route is left, so the table is not still lying on the stack.
  EXPECT_EQ(kit->stack().routes().size(), 1u);
}

// "OWNER" stands for a role name that the client cannot read. The page must be the same object
// afterwards, and no reopening may have begun.
TEST_F(TableNoticesTest, ASessionWhoseRoleDoesNotReadChangesNothing) {
  sessionOnConnect = sessionOf("PLAYER", scene[0].id());
  SceneTableScreen& player = open(playerCampaign(scene[0].id()), scene[0]);
  ASSERT_TRUE(waitUntil([&] { return player.session().role()->value() == CampaignRole::player; }));
  realtime.send(Realtime::direct("SESSION", sessionOf("OWNER", scene[0].id())));
  QTest::qWait(100);
  EXPECT_EQ(kit->stack().current()->page(), &player);
  EXPECT_FALSE(player.notices().reopening());
}

// ---- Two clients on the local service

class TableNoticesOnLocalService : public ::testing::Test {
 protected:
  // A fatal failure in `SetUp` keeps GoogleTest from running the test body, so the tests can use
  // the service's address without checking it.
  void SetUp() override { ASSERT_TRUE(local.start()); }

  // Declared before the service and therefore destroyed after it.
  testing_support::EventDrain drain;
  testing_support::LocalService local;
};

TEST_F(TableNoticesOnLocalService, NewTableRulesToastSeeRulesOnThePlayersTableAndNotOnTheGmsWhoSavedThem) {
  // Declared before the tables because their hook holds a reference to it and must not outlive it.
  std::vector<QString> opened;
  testing_support::TwoTables tables(
      local.url(), {1280, 720},
      {platform::override(tableHooksProvider, TableHooks{.campaignSettings = [&](QWidget*, platform::ProviderContainer&, const Campaign& campaign) {
                                                           opened.push_back(campaign.id());
                                                         }})});
  await(tables.open(QStringLiteral("Crossroads")));
  // The player's list holds the campaign joined.
  await(tables.player.read(campaignsProvider.notifier()).refresh());
  SceneTableScreen& gm = *tables.gmTable;
  SceneTableScreen& player = *tables.playerTable;
  ASSERT_TRUE(waitUntil([&] { return player.session().status()->value() == RealtimeStatus::live; }));
  // The player has to be connected before the rules change, or the change would come with the
  // first load and not as news.
  ASSERT_TRUE(waitUntil([&] { return gm.session().online()->value().contains("dev-player"); }));

  const rules::TableRules rules = rules::TableRules().withCriticalHits(rules::CriticalHitRule::maxFirst);
  await(tables.gm.read(campaignsProvider.notifier()).setTableRules(*tables.campaign, rules));
  BrindleToast* toast = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    toast = BrindleToast::current(&player);
    return toast && toast->message() == QStringLiteral("The GM changed the table rules.");
  }));
  EXPECT_EQ(toast->objectName(), QStringLiteral("table-rules-changed"));
  ASSERT_NE(toast->actionButton(), nullptr);
  EXPECT_EQ(toast->actionButton()->label(), QStringLiteral("See rules"));
  toast->actionButton()->press();
  EXPECT_EQ(opened, std::vector<QString>{tables.campaign->id()});
  // The list keeps the new rules, so the same rules again toast nothing.
  const QPointer<BrindleToast> first = toast;
  // Saves equal rules a second time. A further toast would be a different object from `first`.
  await(tables.gm.read(campaignsProvider.notifier()).setTableRules(*tables.campaign, rules));
  QTest::qWait(200);
  BrindleToast* again = BrindleToast::current(&player);
  // The first toast may have gone by now; `first` then reads as null, and having no toast at all
  // passes as well.
  EXPECT_TRUE(again == nullptr || again == first.data());

  const BrindleToast* gmToast = BrindleToast::current(&gm);
  EXPECT_FALSE(gmToast && gmToast->message() == QStringLiteral("The GM changed the table rules."));
}

// The old and the new screen are told apart by pointer. The old one is held in a `QPointer`,
// because reopening may destroy it and a plain pointer would then dangle.
TEST_F(TableNoticesOnLocalService, APlayerMadeGmReopensAsAGmTableOnTheSameScene) {
  testing_support::TwoTables tables(local.url());
  await(tables.open(QStringLiteral("Crossroads")));
  SceneTableScreen& gm = *tables.gmTable;
  ASSERT_TRUE(waitUntil([&] { return tables.playerTable->session().role()->value() == CampaignRole::player; }));
  // Gives the player's table a scene to show, so that there is one to come back to after the
  // change of role.
  await(gm.movePlayersTo(*tables.scene));
  ASSERT_TRUE(waitUntil([&] {
    return tables.playerTable->shownScene() && tables.playerTable->shownScene()->id() == tables.scene->id();
  }));
  const QPointer<SceneTableScreen> before = tables.playerTable;
  const QPointer<BrindleToast> toastBefore = BrindleToast::current(before);

  await(tables.gm.read(membershipRepositoryProvider)->changeRole(tables.campaign->id(), "dev-player", CampaignRole::gm));
  SceneTableScreen* now = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    // The cast gives null while the top page is not a table, so the wait goes on through whatever
    // comes between the two screens.
    now = dynamic_cast<SceneTableScreen*>(tables.playerWindow.stack().current()->page());
    return now && now != before.data();
  }));
  EXPECT_TRUE(now->isGm());
  ASSERT_TRUE(now->shownScene().has_value());
  EXPECT_EQ(now->shownScene()->id(), tables.scene->id());
  // No text: the toast on screen, if any, is the one from before.
  BrindleToast* toastNow = BrindleToast::current(now);
  EXPECT_TRUE(toastNow == nullptr || toastNow == toastBefore.data());
  // Still two routes: the new table took the old one's place instead of being pushed on top of it.
  EXPECT_EQ(tables.playerWindow.stack().routes().size(), 2u);
  // Hands the new screen to the helper, whose pointer still names the one that was replaced.
  tables.playerTable = now;
}

}  // namespace
}  // namespace app
