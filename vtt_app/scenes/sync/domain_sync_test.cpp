#include "vtt_app/scenes/sync/domain_sync.h"

#include <gtest/gtest.h>

#include "testing/await.h"
#include "testing/loopback_session.h"
#include "testing/test_realtime_service.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/realtime/realtime_ticket.h"
#include "vtt_app/scenes/sync/spawn_sync.h"
#include "vtt_protocol/adapters/token_wire.h"
#include "vtt_protocol/adapters/wall_wire.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::RealtimeConnection;
using testing_support::waitUntil;
using Service = testing_support::TestRealtimeService;
using tabletop::DoorState;
using tabletop::Wall;

Wall wall(const std::string& id, tabletop::WallTraits traits = {}) { return Wall(id, {0, 0}, {10, 0}, traits); }

std::vector<Wall> manyWalls(int count) {
  std::vector<Wall> walls;
  for (int i = 0; i < count; ++i) walls.push_back(Wall("n" + std::to_string(i), {0, 0}, {1.0 + i, 0}));
  return walls;
}

tabletop::Drawing drawing(const std::string& id) {
  return tabletop::Drawing(id, tabletop::DrawingKind::freehand, {{0, 0}, {5, 5}}, 0xFF112233, 2, "u1",
                           tabletop::DrawingVisibility::everyone);
}

tabletop::SceneModel scene(const std::string& id) {
  return tabletop::SceneModel(id, "Crypt", tabletop::WorldRect::fromLTRB(0, 0, 1000, 1000), {});
}

class DomainSyncTest : public LoopbackCampaignTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startLoopback());
    realtime.onConnect = [this](Service& service, const RealtimeConnection&) {
      if (!sendSnapshot) return;
      service.send(Service::snapshot(4, snapshot));
      service.send(Service::synced(4, "e1"));
    };
    // Each command is answered by `answer`, or left pending when it gives none.
    realtime.onCommand = [this](Service& service, const base::Json& command) {
      if (std::optional<base::Json> reply = answer(command)) service.send(*reply);
    };
    session = makeSession();
  }

  void TearDown() override { await(session->dispose()); }

  void goLive() {
    session->start();
    ASSERT_TRUE(waitUntil([&] { return session->state().value().loaded(); }));
  }

  std::shared_ptr<std::optional<CommandOutcome>> outcomeOf(PendingOutcome pending) {
    auto outcome = std::make_shared<std::optional<CommandOutcome>>();
    EXPECT_TRUE(pending.has_value());
    if (pending) keepOutcome(std::move(*pending), outcome);
    return outcome;
  }

  std::vector<base::Json> commandsOf(const std::string& type) const {
    std::vector<base::Json> found;
    for (const base::Json& command : realtime.commands()) {
      if (command["type"] == type) found.push_back(command);
    }
    return found;
  }

  bool sendSnapshot = true;
  base::Json snapshot = base::Json::object();
  std::function<std::optional<base::Json>(const base::Json&)> answer = [](const base::Json& command) {
    return Service::ack(command["cmdId"].get<std::string>(), std::nullopt);
  };
  std::unique_ptr<CampaignSession> session;
  SceneStore store{scene("s1")};
};

TEST_F(DomainSyncTest, WithoutSceneNothingIsShownOrSent) {
  goLive();
  store.unload();
  TokenSync tokens(*session, store);
  WallSync walls(*session, store);
  FogSync fog(true, *session, store);
  LightSync lights(*session, store);
  DrawingSync drawings(*session, store);
  VisionSync vision(*session, store);
  const tabletop::TokenModel goblin("t1", "Goblin", {5, 5});
  EXPECT_FALSE(tokens.send(tabletop::TokenCommit::create(goblin)));
  EXPECT_FALSE(walls.send(tabletop::WallAdd({wall("w1")})));
  EXPECT_FALSE(walls.setDoor(wall("w1", {.door = tabletop::DoorType::door}), DoorState::open));
  EXPECT_FALSE(fog.send(tabletop::FogEnable(true)));
  EXPECT_FALSE(lights.send(tabletop::LightRemove({"l1"})));
  EXPECT_FALSE(drawings.send(tabletop::DrawingClear()));
  EXPECT_FALSE(vision.send(tabletop::SceneVision()));
  EXPECT_FALSE(vision.resetExplored());
  EXPECT_FALSE(store.value().has_value());
  EXPECT_TRUE(realtime.commands().empty());
}

TEST_F(DomainSyncTest, StateDomainsReachTheStoreAndOtherWritesAreUndone) {
  snapshot = {{"walls", {{"s1", base::Json::array({protocol::WallWire::toDto(wall("w1")).toJson()})}}},
              {"tokens",
               {{"s2", base::Json::array(
                           {protocol::TokenWire::toDto(tabletop::TokenModel("t1", "Goblin", {5, 5})).toJson()})}}},
              {"mapView", {{"s1", {{"assetId", "m1"}, {"rev", 3}, {"tiles", {{"0_0", 3}}}}}}}};
  goLive();
  TokenSync tokens(*session, store);
  WallSync walls(*session, store);
  MapViewSync mapView(*session, store);
  ASSERT_EQ(store.value()->walls()->size(), 1u);
  EXPECT_EQ(store.value()->mapView()->map(), "m1");
  EXPECT_TRUE(store.value()->tokens().empty());

  // A direct write of walls is replaced at once.
  store.update([](const tabletop::SceneModel& s) { return s.copyWith({.walls = tabletop::WallList()}); });
  EXPECT_EQ(store.value()->walls()->size(), 1u);

  // A scene switch fills in the new scene's domains.
  store.set(scene("s2"));
  EXPECT_EQ(store.value()->tokens().size(), 1u);
  EXPECT_TRUE(store.value()->walls()->empty());
  EXPECT_FALSE(store.value()->mapView().has_value());

  // An unchanged domain builds no new model.
  const tabletop::SceneModel before = *store.value();
  store.update([](const tabletop::SceneModel& s) { return s; });
  EXPECT_TRUE(store.value()->isSameAs(before));
}

TEST_F(DomainSyncTest, LargeWallAddGoesInPartsAndAnswersTheFirstFailure) {
  goLive();
  WallSync walls(*session, store);
  int seen = 0;
  // Part 1 refused, parts 2 and 3 acknowledged; nothing answered until all three arrived.
  std::vector<base::Json> held;
  answer = [&](const base::Json& command) -> std::optional<base::Json> {
    held.push_back(command);
    return std::nullopt;
  };
  auto outcome = outcomeOf(walls.send(tabletop::WallAdd(manyWalls(2500))));
  // Every part shows at once through its own fold.
  EXPECT_EQ(store.value()->walls()->size(), 2500u);
  ASSERT_TRUE(waitUntil([&] { return held.size() == 3; }));
  for (const base::Json& command : held) {
    EXPECT_EQ(command["type"], "WALL_ADD");
    seen += static_cast<int>(command["payload"]["walls"].size());
  }
  EXPECT_EQ(held[0]["payload"]["walls"].size(), 1000u);
  EXPECT_EQ(held[2]["payload"]["walls"].size(), 500u);
  EXPECT_EQ(seen, 2500);
  realtime.send(Service::reject(held[0]["cmdId"].get<std::string>(), "FORBIDDEN", "Not yours"));
  realtime.send(Service::ack(held[1]["cmdId"].get<std::string>(), std::nullopt));
  realtime.send(Service::ack(held[2]["cmdId"].get<std::string>(), std::nullopt));
  ASSERT_TRUE(waitUntil([&] { return outcome->has_value(); }));
  EXPECT_TRUE(std::holds_alternative<CommandRejected>(**outcome)) << toString(**outcome).toStdString();
  // No events came: every fold is gone and the store is back at the confirmed walls.
  EXPECT_TRUE(store.value()->walls()->empty());
}

TEST_F(DomainSyncTest, SplitSendsAnswerTheLastOutcomeWhenAllAreAcknowledged) {
  goLive();
  DrawingSync drawings(*session, store);
  std::vector<tabletop::Drawing> list;
  for (int i = 0; i < 201; ++i) list.push_back(drawing("d" + std::to_string(i)));
  auto outcome = outcomeOf(drawings.send(tabletop::DrawingUpdate(list)));
  ASSERT_TRUE(waitUntil([&] { return outcome->has_value(); }));
  EXPECT_TRUE(std::holds_alternative<CommandAcked>(**outcome));
  const auto updates = commandsOf("DRAWING_UPDATE");
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[0]["payload"]["drawings"].size(), 200u);
  EXPECT_EQ(updates[1]["payload"]["drawings"].size(), 1u);

  list.pop_back();
  auto exact = outcomeOf(drawings.send(tabletop::DrawingUpdate(list)));
  ASSERT_TRUE(waitUntil([&] { return exact->has_value(); }));
  EXPECT_EQ(commandsOf("DRAWING_UPDATE").size(), 3u);
}

TEST_F(DomainSyncTest, DoorsSendOnlyAChange) {
  const Wall door = wall("w1", {.door = tabletop::DoorType::door, .doorState = DoorState::closed});
  snapshot = {{"walls", {{"s1", base::Json::array({protocol::WallWire::toDto(door).toJson()})}}}};
  goLive();
  WallSync walls(*session, store);
  EXPECT_FALSE(walls.setDoor(door, DoorState::closed));
  answer = [](const base::Json&) -> std::optional<base::Json> { return std::nullopt; };
  auto outcome = outcomeOf(walls.setDoor(door, DoorState::open));
  EXPECT_EQ(store.value()->walls()->front().doorState(), DoorState::open);
  ASSERT_TRUE(waitUntil([&] { return realtime.commands().size() == 1; }));
  const base::Json command = realtime.commands().front();
  EXPECT_EQ(command["type"], "DOOR_SET");
  EXPECT_EQ(command["payload"], base::Json({{"id", "w1"}, {"state", "OPEN"}}));
  // Refused: the door closes again by itself.
  realtime.send(Service::reject(command["cmdId"].get<std::string>(), "FORBIDDEN", "No"));
  ASSERT_TRUE(waitUntil([&] { return outcome->has_value(); }));
  EXPECT_EQ(store.value()->walls()->front().doorState(), DoorState::closed);
}

TEST_F(DomainSyncTest, TokenCommitsShowAtOnceAndUnchangedOnesSendNothing) {
  const tabletop::TokenModel goblin("t1", "Goblin", {5, 5});
  snapshot = {{"tokens", {{"s1", base::Json::array({protocol::TokenWire::toDto(goblin).toJson()})}}}};
  goLive();
  TokenSync tokens(*session, store);
  EXPECT_FALSE(tokens.send(tabletop::TokenCommit(tabletop::TokenCommitKind::move, {{goblin, goblin}})));
  const tabletop::TokenModel moved = goblin.copyWith({.position = tabletop::WorldPoint{50, 5}});
  answer = [](const base::Json& command) {
    return Service::reject(command["cmdId"].get<std::string>(), "FORBIDDEN", "No");
  };
  auto outcome = outcomeOf(tokens.send(tabletop::TokenCommit(tabletop::TokenCommitKind::move, {{goblin, moved}})));
  EXPECT_EQ(store.value()->tokens().find("t1")->position().x(), 50);
  ASSERT_TRUE(waitUntil([&] { return outcome->has_value(); }));
  EXPECT_EQ(commandsOf("TOKEN_MOVE").size(), 1u);
  EXPECT_EQ(store.value()->tokens().find("t1")->position().x(), 5);
}

TEST_F(DomainSyncTest, PlayersSeeTheWholeSceneFoggedUntilTheSnapshot) {
  sendSnapshot = false;
  session->start();
  FogSync player(true, *session, store);
  EXPECT_EQ(store.value()->fog(), FogSync::placeholderFog());
  player.dispose();
  FogSync gm(false, *session, store);
  EXPECT_EQ(store.value()->fog(), tabletop::FogModel::none());
  gm.dispose();

  FogSync again(true, *session, store);
  EXPECT_EQ(store.value()->fog(), FogSync::placeholderFog());
  ASSERT_TRUE(waitUntil([&] { return realtime.openConnections() == 1; }));
  realtime.send(Service::snapshot(4, {{"fog", {{"s1", {{"enabled", false}}}}}}));
  realtime.send(Service::synced(4, "e1"));
  ASSERT_TRUE(waitUntil([&] { return session->state().value().loaded(); }));
  EXPECT_EQ(store.value()->fog(), tabletop::FogModel::none());
}

TEST_F(DomainSyncTest, VisionIsFoldedButTheExploredResetWaitsForTheEvent) {
  goLive();
  VisionSync vision(*session, store);
  answer = [](const base::Json&) -> std::optional<base::Json> { return std::nullopt; };
  const auto dynamic = tabletop::SceneVision().copyWith({.mode = tabletop::VisionMode::dynamic});
  outcomeOf(vision.send(dynamic));
  EXPECT_EQ(store.value()->vision(), dynamic);
  outcomeOf(vision.resetExplored());
  EXPECT_EQ(session->state().pendingCount(), 1u);
  ASSERT_TRUE(waitUntil([&] { return commandsOf("EXPLORED_RESET").size() == 1; }));
  EXPECT_EQ(commandsOf("EXPLORED_RESET").front()["payload"], base::Json::object());
  EXPECT_EQ(commandsOf("SCENE_VISION_SET").front()["payload"]["mode"], "DYNAMIC");
}

base::Json areaRecord(const std::string& id, std::optional<std::string> name = std::nullopt) {
  return protocol::SpawnAreaDto(id, 0, 0, 10, 20, std::move(name)).toJson();
}

std::vector<std::string> shownIds(const TableSpawns& spawns) {
  std::vector<std::string> ids;
  for (const tabletop::SpawnArea& area : *spawns.areas().value()) ids.push_back(area.id());
  return ids;
}

TEST_F(DomainSyncTest, SpawnAreasMirrorTheSceneOnShow) {
  snapshot = {{"spawnAreas", {{"s1", base::Json::array({areaRecord("a", "Gate"), areaRecord("b")})}}}};
  goLive();
  TableSpawns spawns;
  store.unload();
  SpawnSync sync(*session, spawns, store);
  EXPECT_TRUE(spawns.areas().value()->empty());
  EXPECT_FALSE(sync.send(tabletop::SpawnAreaRemove({"a"})));
  EXPECT_TRUE(realtime.commands().empty());

  store.set(scene("s1"));
  ASSERT_EQ(shownIds(spawns), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(spawns.areas().value()->front(),
            tabletop::SpawnArea("a", tabletop::WorldRect::fromLTRB(0, 0, 10, 20), "Gate"));

  // Changes of the state that leave the spawn areas as they were tell nobody.
  int told = 0;
  auto listening = spawns.areas().listen([&](const tabletop::SpawnAreaList&) { ++told; });
  WallSync walls(*session, store);
  auto wallAdded = outcomeOf(walls.send(tabletop::WallAdd({wall("w1")})));
  ASSERT_TRUE(waitUntil([&] { return wallAdded->has_value(); }));
  EXPECT_EQ(told, 0);
}

TEST_F(DomainSyncTest, SpawnEditsShowAtOnceAndRevertWhenRefused) {
  snapshot = {{"spawnAreas", {{"s1", base::Json::array({areaRecord("a"), areaRecord("b")})}}}};
  goLive();
  TableSpawns spawns;
  SpawnSync sync(*session, spawns, store);
  answer = [](const base::Json& command) {
    return Service::reject(command["cmdId"].get<std::string>(), "FORBIDDEN", "No");
  };
  auto added = outcomeOf(
      sync.send(tabletop::SpawnAreaAdd({tabletop::SpawnArea("a", tabletop::WorldRect::fromLTRB(5, 5, 30, 30))})));
  // The re-added area moves to the end at once.
  EXPECT_EQ(shownIds(spawns), (std::vector<std::string>{"b", "a"}));
  ASSERT_TRUE(waitUntil([&] { return added->has_value(); }));
  EXPECT_EQ(shownIds(spawns), (std::vector<std::string>{"a", "b"}));
  const base::Json command = commandsOf("SPAWN_AREA_ADD").front();
  EXPECT_EQ(
      command["payload"],
      base::Json({{"areas",
                   base::Json::array({{{"id", "a"}, {"minX", 5.0}, {"minY", 5.0}, {"maxX", 30.0}, {"maxY", 30.0}}})}}));
  EXPECT_EQ(command["sceneId"], "s1");

  // A remove of absent ids is sent and shows nothing.
  int told = 0;
  auto listening = spawns.areas().listen([&](const tabletop::SpawnAreaList&) { ++told; });
  auto removed = outcomeOf(sync.send(tabletop::SpawnAreaRemove({"x"})));
  ASSERT_TRUE(waitUntil([&] { return removed->has_value(); }));
  EXPECT_EQ(told, 0);
  EXPECT_EQ(commandsOf("SPAWN_AREA_REMOVE").front()["payload"], base::Json({{"ids", {"x"}}}));
}

}  // namespace
}  // namespace app
