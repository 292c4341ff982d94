/*
 * Drives TokenPlacement through a real campaign session against a scripted loopback service,
 * checking both the commands sent and the tokens that come back. The fixture answers each command
 * with an acknowledgement and a token event, or with a rejection once a test sets `refuse`. Tests
 * that look for the token in the store also create a TokenSync; the others read the recorded
 * commands or ask the placement directly. The game and the link start as a player's, so spawn
 * areas and fog apply unless a test builds its own GM game.
 */
#include "vtt_app/scenes/table/token_placement.h"

#include <gtest/gtest.h>

#include "testing/await.h"
#include "testing/loopback_session.h"
#include "testing/test_realtime_service.h"
#include "vtt_app/scenes/sync/domain_sync.h"
#include "vtt_protocol/adapters/token_wire.h"
#include "vtt_rules/sheet/derive/walk_fixtures.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;
using Service = testing_support::TestRealtimeService;
using tabletop::WorldPoint;
using tabletop::WorldRect;

// With cells of 100, a one-cell token's snapped coordinates end in 50 and a two-cell token's fall
// on multiples of 100, so the expected points show which size was used.
constexpr double placeCell = 100;

// The id "s1" must match the scene id in the fixture's token event.
tabletop::SceneModel placeScene(tabletop::SceneContents contents = {}) {
  return tabletop::SceneModel("s1", "Crypt", WorldRect::fromLTRB(0, 0, 2000, 2000),
                              tabletop::GridConfiguration(tabletop::GridSettings{.cellSize = placeCell}),
                              std::move(contents));
}

// The giant's LARGE size is what makes "c-big" two cells wide. The wolf names no size and snaps as
// one cell.
rules::ContentLibrary placeLibrary() {
  using rules::walk_fixtures::entryOf;
  return rules::ContentLibrary({
      rules::walk_fixtures::classOf("fig", "Fighter", R"("hitDie":10)"),
      entryOf(rules::ContentKind::species, "giant", "Giant", R"({"sizes":["LARGE"]})"),
      entryOf(rules::ContentKind::monster, "wolf", "Wolf", R"({"type":"Beast","hitPoints":11})"),
  });
}

// The owner "u1" is the same user as in the fixture's game and link, so these are the player's own
// characters.
Character placeCharacter(const std::string& id, const std::string& species) {
  return Character{.id = id,
                   .ownerId = "u1",
                   .name = id,
                   .build = std::make_shared<const rules::CharacterBuild>(rules::walk_fixtures::buildOf(
                       R"({"speciesId":")" + species + R"(","classes":[{"classId":"fig","level":1}]})"))};
}

class TokenPlacementTest : public LoopbackCampaignTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startLoopback());
    // Both handlers are set before the session starts, so the first connection already finds its
    // snapshot and the session can reach the loaded state.
    realtime.onConnect = [](Service& service, const testing_support::RealtimeConnection&) {
      service.send(Service::snapshot(4, base::Json::object()));
      service.send(Service::synced(4, "e1"));
    };
    // A placement is answered as the service does: the acknowledgement, then the new token as an event.
    realtime.onCommand = [this](Service& service, const base::Json& command) {
      const std::string cmdId = command["cmdId"].get<std::string>();
      // Read at each command, so a test can switch to refusals after SetUp has finished.
      if (refuse) {
        service.send(Service::reject(cmdId, "FORBIDDEN", "Not your turn to place"));
        return;
      }
      const base::Json& payload = command["payload"];
      // The token takes its position from the payload, so its place in the store shows what was
      // really sent.
      const tabletop::TokenModel placed("n1", "Hero", {payload["x"].get<double>(), payload["y"].get<double>()},
                                        {.characterId = payload["characterId"].get<std::string>()});
      // The acknowledgement and the event both carry 5, one past the snapshot's 4, and the event
      // repeats the command's id.
      service.send(Service::ack(cmdId, 5));
      service.send(Service::event(5, "TOKEN_CREATED",
                                  {{"tokens", base::Json::array({protocol::TokenWire::toDto(placed).toJson()})}}, cmdId,
                                  "s1"));
    };
    session = makeSession();
    session->start();
    ASSERT_TRUE(waitUntil([&] { return session->state().value().loaded(); }));
    // Characters are shown without a content library, so they have no sheet until a test calls
    // useLibrary.
    link.showCharacters({placeCharacter("c-hero", "human"), placeCharacter("c-big", "giant")});
  }

  // Waits for the session to shut down while the store, game and link it was used with still
  // exist.
  void TearDown() override { await(session->dispose()); }

  std::vector<base::Json> placements() const {
    std::vector<base::Json> found;
    for (const base::Json& command : realtime.commands()) {
      if (command["type"] == "TOKEN_PLACE") found.push_back(command);
    }
    return found;
  }

  // Returns at once with a slot that is filled when the command finishes, so a test can poll it
  // with waitUntil. The slot is shared because the waiting code and the test both hold it.
  std::shared_ptr<std::optional<CommandOutcome>> outcomeOf(PendingOutcome pending) {
    auto outcome = std::make_shared<std::optional<CommandOutcome>>();
    EXPECT_TRUE(pending.has_value());
    if (pending) keepOutcome(std::move(*pending), outcome);
    return outcome;
  }

  // ASSERT_TRUE returns from the enclosing function, so this has to be void. Once it returns, the
  // command is finished and is the last one in placements().
  static void settle(PendingOutcome pending) {
    ASSERT_TRUE(pending.has_value());
    await(std::move(*pending));
  }

  // Sets the areas directly in the game, without going through the service.
  void setSpawns(std::vector<tabletop::SpawnArea> areas) {
    game.spawns().areas().set(tabletop::SpawnAreaList(std::move(areas)));
  }

  bool refuse = false;
  std::unique_ptr<CampaignSession> session;
  std::shared_ptr<SceneStore> store = std::make_shared<SceneStore>(placeScene());
  // Members are built in declaration order, so the store must stay above the game that takes it.
  TabletopGame game{TabletopGameOptions{.gm = false, .scene = store, .userId = "u1"}};
  CampaignTokenLink link{{.isGm = false, .ownUserId = "u1"}};
};

TEST_F(TokenPlacementTest, DroppedCharacterArrivesAsTheServicesTokenInTheStore) {
  TokenSync tokens(*session, *store);
  link.useLibrary(placeLibrary());
  TokenPlacement placement(game, *session, link);
  setSpawns({tabletop::SpawnArea("a1", WorldRect::fromLTRB(200, 200, 600, 600))});

  const PlacementDrop drop = placement.drop("c-hero");
  // (330, 470) snaps to (350, 450), inside the 200 to 600 area, while (900, 900) snaps to (950,
  // 950), outside it.
  EXPECT_TRUE(drop.allows({330, 470}));
  EXPECT_FALSE(drop.allows({900, 900})) << "outside every spawn area";
  const auto outcome = outcomeOf(drop.place({330, 470}));
  ASSERT_TRUE(waitUntil([&] { return outcome->has_value(); }));
  EXPECT_TRUE(std::holds_alternative<CommandAcked>(**outcome));

  ASSERT_EQ(placements().size(), 1u);
  const base::Json command = placements()[0];
  EXPECT_EQ(command["sceneId"], "s1");
  EXPECT_EQ(command["payload"]["characterId"], "c-hero");
  EXPECT_EQ(command["payload"]["x"], 350.0) << "the snapped cell centre";
  EXPECT_EQ(command["payload"]["y"], 450.0);
  EXPECT_TRUE(command["payload"].contains("ac"));
  // A second wait is needed because the acknowledgement settles the outcome and the token comes in
  // a separate, later message.
  ASSERT_TRUE(waitUntil([&] { return store->value()->tokens().contains("n1"); }));
  EXPECT_EQ(store->value()->tokens().find("n1")->position(), WorldPoint(350, 450));
}

TEST_F(TokenPlacementTest, RefusedPlacementIsANoticeAndPlacesNothing) {
  TokenSync tokens(*session, *store);
  TokenPlacement placement(game, *session, link);
  refuse = true;
  std::vector<std::string> notices;
  // Connected before the placement is sent, so the rejection's notice cannot be missed.
  QObject::connect(session.get(), &CampaignSession::notices,
                   [&](const protocol::Problem& problem) { notices.push_back(problem.code()); });
  const auto outcome = outcomeOf(placement.place("c-hero", {50, 50}));
  ASSERT_TRUE(waitUntil([&] { return outcome->has_value(); }));
  EXPECT_TRUE(std::holds_alternative<CommandRejected>(**outcome));
  EXPECT_EQ(notices, std::vector<std::string>{"FORBIDDEN"});
  EXPECT_TRUE(store->value()->tokens().empty());
}

TEST_F(TokenPlacementTest, SnapsForTheCreaturesSizeAndSendsNoArmorClassWithoutASheet) {
  TokenPlacement placement(game, *session, link);
  // No library yet: no sheet, so medium and no "ac".
  EXPECT_EQ(placement.snapped("c-big", {130, 170}), WorldPoint(150, 150));
  // Calls `place` directly, so only the snapping and the payload are under test, not the area or
  // fog rules.
  settle(placement.place("c-big", {130, 170}));
  EXPECT_FALSE(placements().back()["payload"].contains("ac"));

  link.useLibrary(placeLibrary());
  // The library now supplies the giant's size, so the same point that gave a cell centre above
  // moves to a grid crossing.
  EXPECT_EQ(placement.snapped("c-big", {130, 170}), WorldPoint(100, 200)) << "a 2 x 2 block's centre is on lines";
  const rules::Companion wolf("p1", "wolf");
  EXPECT_EQ(placement.snappedCompanion(wolf, {130, 170}), WorldPoint(150, 150));
  settle(placement.placeCompanion("c-big", wolf, {130, 170}));
  const base::Json companion = placements().back()["payload"];
  // Comparing the whole payload also proves that a companion's placement carries no "ac", even
  // with the library loaded.
  EXPECT_EQ(companion, (base::Json{{"characterId", "c-big"}, {"x", 150.0}, {"y", 150.0}, {"companionId", "p1"}}));

  store->unload();
  EXPECT_FALSE(placement.place("c-hero", {0, 0}));
  EXPECT_FALSE(placement.placeCompanion("c-hero", wolf, {0, 0}));
  EXPECT_FALSE(placement.drop("c-hero").allows({0, 0}));
  // The two are the settled placements above; the calls after the unload add none.
  EXPECT_EQ(placements().size(), 2u) << "nothing is sent without a scene";
}

TEST_F(TokenPlacementTest, PlayerWithoutSpawnAreasStandsWhereTheFogRevealsOrAnywhereInDynamicVision) {
  TokenPlacement placement(game, *session, link);
  const tabletop::FogModel fog(true, {tabletop::FogRegion("r", tabletop::FogOperation::reveal,
                                                          tabletop::FogRect(WorldRect::fromLTRB(0, 0, 500, 500)))});
  // The game shares this store, so setting a scene here changes what `allows` sees at once.
  store->set(placeScene({.fog = fog}));
  EXPECT_TRUE(placement.allows({250, 250}));
  EXPECT_FALSE(placement.allows({750, 750})) << "hidden by the fog";
  // The fog is unchanged, so only the vision mode can explain why (750, 750) is now allowed.
  store->set(
      placeScene({.fog = fog, .vision = tabletop::SceneVision().copyWith({.mode = tabletop::VisionMode::dynamic})}));
  EXPECT_TRUE(placement.allows({750, 750}));

  TabletopGame gmGame(TabletopGameOptions{.gm = true, .scene = store, .userId = "g"});
  TokenPlacement gm(gmGame, *session, link);
  // A player would be refused at (1900, 1900), since spawn areas are tested before vision. The
  // area therefore shows that it is the GM flag that allows the point.
  gmGame.spawns().areas().set(tabletop::SpawnAreaList({tabletop::SpawnArea("a1", WorldRect::fromLTRB(0, 0, 10, 10))}));
  EXPECT_TRUE(gm.allows({1900, 1900})) << "the GM places anywhere";
}

TEST_F(TokenPlacementTest, PlacingInViewOutsideEverySpawnAreaUsesTheFirstAreasCentre) {
  TokenPlacement placement(game, *session, link);
  setSpawns({tabletop::SpawnArea("a1", WorldRect::fromLTRB(1000, 1200, 1200, 1400)),
             tabletop::SpawnArea("a2", WorldRect::fromLTRB(1500, 1500, 1900, 1900))});
  // Guards the setup: if the view's centre lay in the first area, the test would not reach the
  // fallback.
  ASSERT_FALSE(WorldRect::fromLTRB(1000, 1200, 1200, 1400).contains(game.tabletopCamera().viewCentre()));
  settle(placement.placeInView("c-hero"));
  const base::Json payload = placements().back()["payload"];
  // The first area's centre is (1100, 1300), a grid crossing, and snapping for one cell moves it
  // to (1150, 1350).
  EXPECT_EQ(payload["x"], 1150.0);
  EXPECT_EQ(payload["y"], 1350.0);
}

TEST_F(TokenPlacementTest, PlaceHookRecordsTheCharactersPlacementAndSendsItself) {
  std::vector<std::string> recorded;
  // The hook sends at once and returns that outcome. As it is not empty, `place` does not send
  // again, which the count of one below confirms.
  TokenPlacement placement(game, *session, link, [&](const std::string& id, const TokenPlacement::Send& send) {
    recorded.push_back(id);
    return send();
  });
  settle(placement.place("c-hero", {50, 50}));
  EXPECT_EQ(recorded, std::vector<std::string>{"c-hero"});
  EXPECT_EQ(placements().size(), 1u) << "sent once, by the hook";
}

}  // namespace
}  // namespace app
