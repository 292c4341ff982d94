// The local service's realtime side, as the app's campaign sessions meet it.
#include <gtest/gtest.h>

#include "testing/local_service_users.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_client.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/scenes/scene_repository.h"
#include "vtt_protocol/envelope.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;
using Json = base::Json;

// Builds the full token payload that TOKEN_CREATE takes. The id doubles as the name, y stays at
// 35, and the owner list is empty, so no player owns a token made here.
Json liveTableToken(const char* id, double x, const char* visibility = "VISIBLE") {
  return {{"id", id},   {"name", id},     {"x", x},         {"y", 35.0},         {"width", 1.0},
          {"height", 1.0}, {"rotation", 0.0}, {"layer", "TOKEN"}, {"z", 0}, {"visibility", visibility},
          {"ownerIds", Json::array()}};
}

// A wall along y = 0 from x = 0 to `x2`. With `x2` = 70 it is a valid wall; with 0 both ends fall
// on one point, which the service refuses.
Json liveTableWall(const char* id, double x2) {
  return {{"id", id},          {"x1", 0.0},       {"y1", 0.0},          {"x2", x2},         {"y2", 0.0},
          {"sight", "NORMAL"}, {"move", "NORMAL"}, {"direction", "BOTH"}, {"door", "NONE"}, {"doorState", "CLOSED"}};
}

// "Game Master"'s campaign with scene "Hall", which the local user "player" joined by invitation.
class LiveTableOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // Runs before each test body, and its order matters: scene and invite need the campaign's id,
  // and the player can only accept once the invite's code exists. Afterwards both users are
  // members, but neither has a session open yet.
  LiveTableOnLocalService() {
    campaign = await(gm().read(campaignRepositoryProvider)->create("Ash")).id();
    hall = await(gm().read(sceneRepositoryProvider)->create(campaign, QStringLiteral("Hall"))).id();
    const CampaignInvite invite = await(gm().read(membershipRepositoryProvider)->createInvite(campaign, std::nullopt, 5));
    await(player().read(membershipRepositoryProvider)->accept(invite.code()));
  }
  platform::ProviderContainer& gm() { return signedIn("Game Master"); }
  // The display name is "Pat" but the account is "player", so the tests meet this user as
  // "dev-player".
  platform::ProviderContainer& player() { return signedIn("Pat", QStringLiteral("player")); }

  // The campaign's session in that container, watched as a table watches it, once it is live.
  CampaignSession& live(platform::ProviderContainer& user, std::vector<platform::Subscription>& holder) {
    // The subscription comes before the read because it is what keeps the session open: emptying
    // `holder` takes the user off the table. The returned reference may therefore be used only
    // while `holder` still has its entry.
    holder.push_back(user.listen(campaignSessionProvider(campaign), [](const auto&) {}));
    CampaignSession& session = *user.read(campaignSessionProvider(campaign));
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and cannot
    // stand in a function that returns one.
    EXPECT_TRUE(waitUntil([&] { return session.status()->value() == RealtimeStatus::live; }));
    return session;
  }
  CampaignSession& gmSession() { return live(gm(), gmHolder); }

  // Sends one command and blocks until its outcome is known, so commands sent one after another
  // through this helper never overlap.
  static CommandOutcome sent(CampaignSession& session, const char* type, Json payload, const QString& sceneId) {
    return await(session.quietly([&] { return session.command(type, std::move(payload), {}, sceneId); }));
  }
  // Gives the problem code of a refused command. Every other outcome becomes "not rejected", so a
  // command that was wrongly accepted shows up as a readable mismatch instead of a crash.
  static QString rejection(const CommandOutcome& outcome) {
    const auto* rejected = std::get_if<CommandRejected>(&outcome);
    return rejected ? QString::fromStdString(rejected->problem.code()) : QStringLiteral("not rejected");
  }
  // Asks the campaign list, not the realtime session, so it checks that the two agree. A campaign
  // that is not listed or has no summary counts as nobody online.
  bool playersOnline() {
    for (const Campaign& each : await(gm().read(campaignRepositoryProvider)->list())) {
      if (each.id() == campaign) return each.summary() && each.summary()->playersOnline();
    }
    return false;
  }

  QString campaign;
  QString hall;
  // Declared here, the subscriptions are destroyed before the base class part of the fixture.
  std::vector<platform::Subscription> gmHolder, playerHolder;
};

// Follows one player in and out, and compares three views at each step: the GM's table, the
// player's table and the campaign list.
TEST_F(LiveTableOnLocalService, EachMemberJoinsWithTheirRoleAndTheOthersSeeThemComeAndGo) {
  CampaignSession& gmTable = gmSession();
  EXPECT_EQ(gmTable.role()->value(), CampaignRole::gm);
  EXPECT_EQ(gmTable.online()->value(), (std::set<QString>{"dev-game-master"}));
  // The GM is online at this point, so this also shows that the GM's own presence does not count
  // as a player's.
  EXPECT_FALSE(playersOnline());

  CampaignSession& playerTable = live(player(), playerHolder);
  EXPECT_EQ(playerTable.role()->value(), CampaignRole::player);
  // Checked without waiting: a session that has gone live must already know who was there before
  // it. The GM's table on the next line hears of the newcomer through its own connection, hence
  // the wait there.
  EXPECT_EQ(playerTable.online()->value(), (std::set<QString>{"dev-game-master", "dev-player"}));
  ASSERT_TRUE(waitUntil([&] { return gmTable.online()->value().contains("dev-player"); }));
  EXPECT_TRUE(playersOnline());

  // Drops the only subscription to the player's session; `playerTable` must not be used below this
  // line.
  playerHolder.clear();  // the player leaves the table
  ASSERT_TRUE(waitUntil([&] { return !gmTable.online()->value().contains("dev-player"); }));
  EXPECT_FALSE(playersOnline());
}

TEST_F(LiveTableOnLocalService, TicketsAreForMembersAndActingAsOthersOnlyForAGmAndTheirTestPlayer) {
  // Posts a ticket request as `user` and gives the problem code of the answer. The "as" key is
  // sent only when another identity is asked for, so leaving it out is a request for oneself.
  const auto ticket = [&](platform::ProviderContainer& user, std::optional<QString> as) {
    Json body = {{"campaignId", campaign.toStdString()}};
    if (as) body["as"] = as->toStdString();
    return problemCode(user.read(apiClientProvider)->post(QStringLiteral("api/realtime/ticket"), body));
  };
  // Someone outside the campaign gets NOT_FOUND, while the members below, who ask for too much,
  // get FORBIDDEN.
  EXPECT_EQ(ticket(signedIn("Stranger"), std::nullopt), QStringLiteral("NOT_FOUND"));
  EXPECT_EQ(ticket(player(), QStringLiteral("dev-game-master")), QStringLiteral("FORBIDDEN"));
  EXPECT_EQ(ticket(gm(), QStringLiteral("dev-player")), QStringLiteral("FORBIDDEN"));  // not a test player
  const CampaignMember test = await(gm().read(membershipRepositoryProvider)->addTestPlayer(campaign));
  // The same test player is out of reach for another player; only the GM may take that seat, as
  // the second half of the test does.
  EXPECT_EQ(ticket(player(), test.userId()), QStringLiteral("FORBIDDEN"));

  // The GM's test player sits at the table as that player.
  CampaignSession& gmTable = gmSession();
  // A child of the GM's container that overrides nothing but the acting identity, so the session
  // signs in as the GM and sits down as the test player.
  platform::ProviderContainer testTable(gm(), {platform::override(actingAsProvider, std::optional(test.userId()))});
  // Declared after `testTable`, so the subscription is released before the container it came from.
  std::vector<platform::Subscription> testHolder;
  CampaignSession& asTest = live(testTable, testHolder);
  EXPECT_EQ(asTest.role()->value(), CampaignRole::player);
  ASSERT_TRUE(waitUntil([&] { return gmTable.online()->value().contains(test.userId()); }));
}

TEST_F(LiveTableOnLocalService, CommandsReachEveryTableInOrderAndPlayersNeverHoldTheGmsHiddenTokens) {
  CampaignSession& gmTable = gmSession();
  CampaignSession& playerTable = live(player(), playerHolder);
  const std::string scene = hall.toStdString();
  // Reads the player's tokens afresh at each call, which lets the waits below see the state
  // change.
  const auto playerTokens = [&] { return playerTable.state().value().tokensOn(scene); };

  // The GM creates one visible and one GM_ONLY token in a single command. The GM's table ends with
  // two, the player's with one.
  ASSERT_TRUE(std::holds_alternative<CommandAcked>(
      sent(gmTable, "TOKEN_CREATE", {{"tokens", {liveTableToken("seen", 35), liveTableToken("ambush", 105, "GM_ONLY")}}},
           hall)));
  ASSERT_TRUE(waitUntil([&] { return playerTokens().size() == 1; }));
  EXPECT_TRUE(playerTokens().contains("seen"));
  EXPECT_EQ(gmTable.state().value().tokensOn(scene).size(), 2u);

  sent(gmTable, "TOKEN_MOVE", {{"moves", {{{"id", "seen"}, {"x", 245.0}, {"y", 35.0}}}}}, hall);
  ASSERT_TRUE(waitUntil([&] { return playerTokens().find("seen")->position().x() == 245; }));

  // Hidden later: it leaves the player's table.
  Json hidden = liveTableToken("seen", 245, "GM_ONLY");
  // `fields` names what the update changes: only the visibility. The GM keeps both tokens, while
  // the player's last one goes.
  sent(gmTable, "TOKEN_UPDATE", {{"updates", {{{"token", hidden}, {"fields", {"visibility"}}}}}}, hall);
  ASSERT_TRUE(waitUntil([&] { return playerTokens().empty(); }));
  EXPECT_EQ(gmTable.state().value().tokensOn(scene).size(), 2u);
  EXPECT_TRUE(playerTable.state().value().tokensOn(scene).empty());

  // Each row is one command with the code it must be refused with. They run in turn on the same
  // scene, and because no row may leave anything behind, the ids "w1" and "t" can be used again.
  const struct {
    CampaignSession* by;
    const char* type;
    Json payload;
    QString scene;
    const char* code;
  } refused[] = {
      {&playerTable, "WALL_ADD", {{"walls", {liveTableWall("w1", 70)}}}, hall, "FORBIDDEN"},
      {&playerTable, "TOKEN_MOVE", {{"moves", {{{"id", "ambush"}, {"x", 0.0}, {"y", 0.0}}}}}, hall, "FORBIDDEN"},
      {&gmTable, "WALL_ADD", {{"walls", {liveTableWall("w1", 0)}}}, hall, "VALIDATION_FAILED"},  // both ends at 0
      {&gmTable, "TOKEN_CREATE", {{"tokens", Json::array({{{"id", "t"}}})}}, hall, "VALIDATION_FAILED"},
      // One the tables' readers would refuse is never kept, so it cannot spoil the snapshot.
      {&gmTable, "TOKEN_CREATE", {{"tokens", {[] {
                           Json owned = liveTableToken("t", 35);
                           owned["ownerIds"] = 5;
                           return owned;
                         }()}}}, hall,
       "VALIDATION_FAILED"},
      {&gmTable, "WALL_ADD", {{"walls", {liveTableWall("w1", 70)}}}, "no-such-scene", "NOT_FOUND"},
      {&gmTable, "TELEPORT", Json::object(), hall, "UNKNOWN_COMMAND"},
  };
  for (const auto& each : refused) EXPECT_EQ(rejection(sent(*each.by, each.type, each.payload, each.scene)), each.code) << each.type;
  // None of the three refused WALL_ADD commands left a wall, not even the well-formed ones.
  EXPECT_TRUE(gmTable.state().value().wallsOn(scene)->empty());

  // A player's drawing is theirs, and the GM's table holds it too.
  const Json line = {{"id", "d1"}, {"kind", "LINE"}, {"points", {0, 0, 70, 70}}, {"style", {{"color", "#aa3300"}, {"width", 3}}}};
  // The payload names no author; the "dev-player" found on the GM's table below was filled in from
  // the sender.
  ASSERT_TRUE(std::holds_alternative<CommandAcked>(sent(playerTable, "DRAWING_CREATE", {{"drawings", {line}}}, hall)));
  ASSERT_TRUE(waitUntil([&] { return gmTable.state().value().drawingsOn(scene)->size() == 1; }));
  EXPECT_EQ(gmTable.state().value().drawingsOn(scene)->at(0).authorId(), std::optional<std::string>("dev-player"));

  // The GM's drag of a hidden token never reaches the player; the ping after it does.
  std::vector<QString> heard;
  // Connected before anything is sent, so no early message is missed.
  QObject::connect(playerTable.client(), &RealtimeClient::transientReceived, &playerTable,
                   [&](const protocol::Envelope& transient) { heard.push_back(QString::fromStdString(*transient.type())); });
  const Json pose = {{"id", "ambush"}, {"x", 140.0}, {"y", 35.0}, {"width", 1.0}, {"height", 1.0}, {"rotation", 0.0}};
  EXPECT_TRUE(gmTable.sendTransient("TOKEN_DRAGGING", {{"tokens", {pose}}}, hall));
  EXPECT_TRUE(gmTable.sendTransient("PING", {{"x", 1.0}, {"y", 2.0}}, hall));
  // Waiting for the ping avoids a timed wait for silence: the drag was sent first, so had it been
  // passed on, it would stand before "PING" in `heard`.
  ASSERT_TRUE(waitUntil([&] { return !heard.empty(); }));
  EXPECT_EQ(heard, (std::vector<QString>{"PING"}));
}

TEST_F(LiveTableOnLocalService, RestChangesAndPingsReachTheTables) {
  CampaignSession& gmTable = gmSession();
  CampaignSession& playerTable = live(player(), playerHolder);
  std::vector<CampaignChange> heard;
  QObject::connect(&playerTable, &CampaignSession::changes, &playerTable, [&](CampaignChange change) { heard.push_back(change); });

  const std::vector<Campaign> all = await(gm().read(campaignRepositoryProvider)->list());
  const Campaign ash = *std::find_if(all.begin(), all.end(), [&](const Campaign& c) { return c.id() == campaign; });
  await(gm().read(campaignRepositoryProvider)->update(ash, std::nullopt, hall));
  ASSERT_TRUE(waitUntil([&] { return playerTable.activeSceneId()->value() == hall; }));

  await(gm().read(sceneRepositoryProvider)->create(campaign, QStringLiteral("Cellar")));
  // Looks at the last change only, since the update of the campaign above may have added others.
  // The empty check must come first because back() needs an element.
  ASSERT_TRUE(waitUntil([&] { return !heard.empty() && heard.back() == CampaignChange::scenes; }));
  await(gm().read(membershipRepositoryProvider)->addTestPlayer(campaign));
  ASSERT_TRUE(waitUntil([&] { return heard.back() == CampaignChange::members; }));

  // A ping reaches the others with the sender's id, never the sender.
  std::vector<Json> pings;
  QObject::connect(gmTable.client(), &RealtimeClient::transientReceived, &gmTable,
                   [&](const protocol::Envelope& ping) { pings.push_back(*ping.payload()); });
  // The sender claims to be the GM here; the ping must arrive with "dev-player" in place of that
  // claim.
  EXPECT_TRUE(playerTable.sendTransient("PING", {{"x", 10.0}, {"y", 20.0}, {"userId", "dev-game-master"}}, hall));
  ASSERT_TRUE(waitUntil([&] { return !pings.empty(); }));
  EXPECT_EQ(pings[0], (Json{{"x", 10.0}, {"y", 20.0}, {"userId", "dev-player"}}));

  // A member who is removed loses the table at once.
  await(gm().read(membershipRepositoryProvider)->remove(campaign, QStringLiteral("dev-player")));
  // Any status other than live will do, as the test only requires that the connection does not
  // stay up.
  ASSERT_TRUE(waitUntil([&] { return playerTable.status()->value() != RealtimeStatus::live; }));
}

}  // namespace
}  // namespace app
