/*
 * Drives a real table undo from edit to recorded entry and back, for one or two users, over a
 * loopback service the tests script. An edit goes through a user's undo and adapter to the
 * service, which turns the command into an event, applies it to its own copy, broadcasts it and
 * then acknowledges the sender; only then can the history be checked, so the tests wait on labels
 * or entries. Starting data must be set before the first table is opened. Two switches shape the
 * answers: one holds commands back, the other refuses those a predicate picks.
 */
#include "vtt_app/scenes/table_undo/table_undo.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "testing/await.h"
#include "testing/loopback_session.h"
#include "testing/test_realtime_service.h"
#include "vtt_protocol/adapters/fog_wire.h"
#include "vtt_protocol/adapters/token_wire.h"
#include "vtt_protocol/adapters/wall_wire.h"
#include "vtt_protocol/token_dto.h"

namespace app {
namespace {

using table_state::CampaignState;
using tabletop::DoorState;
using tabletop::DoorType;
using tabletop::TokenModel;
using tabletop::Wall;
using tabletop::WorldPoint;
using testing_support::await;
using ::testing::ElementsAre;
using testing_support::waitUntil;
using Service = testing_support::TestRealtimeService;
using Json = base::Json;

// The id has to be s1: the service stamps its events with that scene, and the history lookups and
// snapshots here use the same id.
tabletop::SceneModel undoScene() {
  return tabletop::SceneModel("s1", "Crypt", tabletop::WorldRect::fromLTRB(0, 0, 1000, 1000), {});
}

Wall doorWall(const std::string& id, DoorState state = DoorState::closed) {
  return Wall(id, {0, 0}, {70, 0}, {.door = DoorType::door, .doorState = state});
}

// The area is 100 wide from `left`, so `left` decides the overlaps: regions at 500 and 520 cover
// 500 to 600 and 520 to 620 and share 520 to 600, while one at 0 touches neither.
tabletop::FogRegion fogArea(const std::string& id, tabletop::FogOperation operation, double left) {
  return tabletop::FogRegion(id, operation,
                             tabletop::FogRect(tabletop::WorldRect::fromLTRB(left, 0, left + 100, 100)));
}

// The event the service sends for a command, from what it holds.
std::optional<std::pair<std::string, Json>> eventOf(const CampaignState& served, const Json& command) {
  const std::string type = command["type"].get<std::string>();
  const std::string sceneId = command.value("sceneId", std::string("s1"));
  const Json& payload = command["payload"];
  // For these types the event carries the command's payload unchanged, so the service confirms
  // exactly what was sent. The types handled further down are those whose event has to be built
  // from what the service holds.
  static const std::map<std::string, std::string> same = {
      {"TOKEN_CREATE", "TOKEN_CREATED"},     {"TOKEN_DELETE", "TOKEN_DELETED"},
      {"WALL_ADD", "WALLS_ADDED"},           {"WALL_UPDATE", "WALLS_UPDATED"},
      {"WALL_REMOVE", "WALLS_REMOVED"},      {"FOG_ADD", "FOG_ADDED"},
      {"FOG_REMOVE", "FOG_REMOVED"},         {"FOG_CLEAR", "FOG_CLEARED"},
      {"FOG_ENABLE", "FOG_ENABLED"},         {"LIGHT_ADD", "LIGHTS_ADDED"},
      {"LIGHT_UPDATE", "LIGHTS_UPDATED"},    {"LIGHT_REMOVE", "LIGHTS_REMOVED"},
      {"DRAWING_CREATE", "DRAWING_CREATED"}, {"DRAWING_UPDATE", "DRAWING_UPDATED"},
      {"DRAWING_DELETE", "DRAWING_DELETED"}, {"DRAWING_CLEAR", "DRAWING_CLEARED"},
      {"SPAWN_AREA_ADD", "SPAWN_AREAS_ADDED"}, {"SPAWN_AREA_UPDATE", "SPAWN_AREAS_UPDATED"},
      {"SPAWN_AREA_REMOVE", "SPAWN_AREAS_REMOVED"}};
  if (const auto found = same.find(type); found != same.end()) return std::pair(found->second, payload);
  const tabletop::TokenMap& tokens = served.tokensOn(sceneId);
  if (type == "TOKEN_MOVE") {
    Json moved = Json::array();
    for (const Json& move : payload["moves"]) {
      const TokenModel* token = tokens.find(move["id"].get<std::string>());
      // A token deleted in the meantime is left out, so the event can come back with fewer tokens
      // than the command named, or with an empty list.
      if (!token) continue;
      // The service snaps a move to whole tens.
      const WorldPoint to(std::round(move["x"].get<double>() / 10) * 10, std::round(move["y"].get<double>() / 10) * 10);
      moved.push_back(protocol::TokenWire::toDto(token->copyWith({.position = to})).toJson());
    }
    return std::pair("TOKEN_MOVED", Json{{"tokens", moved}});
  }
  // Only the fields named in the command are copied onto the service's own token. The rest of the
  // sent token may be stale, and taking it whole would wipe out what another user changed since.
  if (type == "TOKEN_UPDATE") {
    Json updated = Json::array();
    for (const Json& update : payload["updates"]) {
      const TokenModel sent = protocol::TokenWire::toModel(protocol::TokenDto::fromJson(update["token"]));
      const TokenModel* token = tokens.find(sent.id());
      if (!token) continue;
      std::vector<tabletop::TokenField> fields;
      for (const Json& name : update["fields"]) fields.push_back(*tabletop::tokenFieldNamed(name.get<std::string>()));
      updated.push_back(protocol::TokenWire::toDto(tabletop::copyTokenFields(fields, sent, *token)).toJson());
    }
    return std::pair("TOKEN_UPDATED", Json{{"tokens", updated}});
  }
  // The new id comes from the command's id, so it is unique per command and never the id of the
  // token that was deleted. The tests recognise a placed token by the "placed-" prefix, and the
  // fixed name is what the "Place Hero" label shows.
  if (type == "TOKEN_PLACE") {
    // The character's token, made by the service.
    const TokenModel placed("placed-" + command["cmdId"].get<std::string>(), "Hero",
                            WorldPoint(payload["x"].get<double>(), payload["y"].get<double>()),
                            {.characterId = payload["characterId"].get<std::string>()});
    return std::pair("TOKEN_CREATED", Json{{"tokens", Json::array({protocol::TokenWire::toDto(placed).toJson()})}});
  }
  // The held wall is sent back whole with only its door state replaced, so a door command cannot
  // disturb the wall's ends. If the wall is gone the loop falls through to no event, which
  // `answer` turns into a rejection.
  if (type == "DOOR_SET") {
    for (const Wall& wall : *served.wallsOn(sceneId)) {
      if (wall.id() != payload["id"]) continue;
      Json record = protocol::WallWire::toDto(wall).toJson();
      record["doorState"] = payload["state"];
      return std::pair("WALLS_UPDATED", Json{{"walls", Json::array({record})}});
    }
  }
  return std::nullopt;
}

// One user's open table: its store, adapters and undo, and the notices it gave.
struct UndoTable {
  // Wires the adapters to one session and one store and hands them to the undo. The notice
  // callback keeps the text and whether a redo action came with it, at the same index of two
  // lists, so a test can check both for the latest notice.
  UndoTable(CampaignSession& session, bool isGm, std::shared_ptr<platform::Clock> clock)
      : placeAt([&session](const std::string& characterId, WorldPoint at, const std::string& sceneId) {
          return PendingOutcome(session.command(
              "TOKEN_PLACE", Json{{"characterId", characterId}, {"x", at.x()}, {"y", at.y()}}, {},
              QString::fromStdString(sceneId)));
        }),
        tokens(session, store),
        fog(false, session, store),
        drawings(session, store),
        walls(session, store),
        lights(session, store),
        spawnSync(session, spawns, store),
        undo(store, session, {tokens, fog, drawings, walls, lights, spawnSync, placeAt}, isGm,
             [this](const std::string& message, std::function<void()> redo) {
               notices.push_back(message);
               redoActions.push_back(static_cast<bool>(redo));
             },
             std::move(clock)) {}

  // Label of the entry the next undo would take on s1, or an empty string when there is none.
  // Tests poll it to learn that an edit was acknowledged and recorded.
  std::string label() const {
    const auto entry = undo.history().nextUndo("s1");
    return entry ? entry->label() : "";
  }

  // Members are initialised in this order, whatever the constructor's list says. The store has to
  // come before the adapters built on it, `spawns` before `spawnSync`, and all of them before
  // `undo`, which keeps references to the store and the adapters.
  SceneStore store{undoScene()};
  TableUndo::PlaceAt placeAt;
  TokenSync tokens;
  FogSync fog;
  DrawingSync drawings;
  WallSync walls;
  LightSync lights;
  TableSpawns spawns;
  SpawnSync spawnSync;
  // Mutable because `history()` is not const, while `label()` is.
  mutable TableUndo undo;
  std::vector<std::string> notices;
  std::vector<bool> redoActions;
};

// Tracking reads only what lies between the parts both lists share: the entry is the one of the whole kind.
TEST(TableUndoEntryOf, TrimmedSnapshotsGiveTheWholeKindsEntry) {
  std::vector<Wall> walls;
  for (int i = 0; i < 6; ++i) walls.emplace_back("w" + std::to_string(i), WorldPoint(0, i), WorldPoint(10, i));
  const CampaignState state = CampaignState().applyEdit("s1", tabletop::WallAdd(walls));
  std::vector<Wall> swapped = walls;
  // With w1 and w4 swapped, the two lists share only w0 at the front and w5 at the back, so the
  // run to snapshot is w1 to w4. This case shows that a change of order alone survives the
  // trimming.
  std::swap(swapped[1], swapped[4]);
  const std::vector<std::pair<std::string, std::function<CampaignState(const CampaignState&)>>> cases = {
      {"add at the end", [](const CampaignState& s) { return s.applyEdit("s1", tabletop::WallAdd({Wall("n", {1, 1}, {2, 2})})); }},
      {"remove in the middle", [](const CampaignState& s) { return s.applyEdit("s1", tabletop::WallRemove({"w2", "w3"})); }},
      {"remove the first", [](const CampaignState& s) { return s.applyEdit("s1", tabletop::WallRemove({"w0"})); }},
      {"update two apart",
       [&](const CampaignState& s) {
         // The changed walls are w1 and w4, with w2 and w3 untouched between them. The trimmed run
         // still spans all four, and the unchanged two must not make the entry differ from the one
         // built from whole lists.
         return s.applyEdit("s1", tabletop::WallUpdate({walls[1].copyWith({.b = WorldPoint(5, 5)}),
                                                        walls[4].copyWith({.door = DoorType::door})}));
       }},
      {"reorder", [&](const CampaignState&) { return CampaignState().applyEdit("s1", tabletop::WallAdd(swapped)); }},
      {"nothing", [](const CampaignState& s) { return s; }},
  };
  for (const auto& changeCase : cases) {
    const std::string& name = changeCase.first;
    const auto& change = changeCase.second;
    const auto apply = [&change](const CampaignState& s, const std::string&) { return change(s); };
    const UndoEntry trimmed = TableUndo::entryOf(state, "s1", apply, {.walls = true}, "Change walls", {});
    // The reference result: the same change taken from complete wall lists before and after.
    // Equality covers the pairs and their order, so trimming may save work but not alter an entry.
    const UndoEntry whole = UndoEntry::between(TableThings({.walls = *state.wallsOn("s1")}),
                                               TableThings({.walls = *change(state).wallsOn("s1")}), "Change walls");
    EXPECT_EQ(trimmed, whole) << name;
  }
}

// Plays the service for one or more users. `served` is its authoritative state, moved on by each
// committed event, and later answers are built from it, so the order in which commands are
// answered decides what each event contains.
class TableUndoTest : public LoopbackCampaignTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startLoopback());
    // Runs for each connection, a reconnect after a drop included: the client gets the starting
    // snapshot at the current sequence number and is then told it is in sync.
    realtime.onConnect = [this](Service& service, const testing_support::RealtimeConnection&) {
      service.send(Service::snapshot(seq, snapshot));
      service.send(Service::synced(seq, "e1"));
    };
    realtime.onCommand = [this](Service& service, const Json& command) {
      // Recorded before the command is held or refused, so counts from `commandsOf` cover what
      // clients sent and not just what was accepted.
      commands.push_back(command);
      if (hold) {
        held.push_back(command);
        return;
      }
      answer(service, command);
    };
  }

  void TearDown() override {
    // The tables go first because their adapters and undo hold references to the sessions, which
    // must outlive them. Each session is then disposed and waited for.
    tables.clear();
    for (auto& session : sessions) await(session->dispose());
  }

  // A session on the service with its table; sessions open in order.
  UndoTable& open(bool isGm) {
    // Only the first table loads `served` from the snapshot. A second user joins the running state
    // and must not reset it. The returned reference stays valid when more tables open, since the
    // vector holds pointers and not the tables themselves.
    if (sessions.empty()) served = CampaignState::fromSnapshot(snapshot);
    sessions.push_back(makeSession());
    sessions.back()->start();
    EXPECT_TRUE(waitUntil([&] { return sessions.back()->state().value().loaded(); }));
    tables.push_back(std::make_unique<UndoTable>(*sessions.back(), isGm, clock));
    return *tables.back();
  }

  // Commits a command (its event to everyone, then the ack to the sender), or refuses it.
  void answer(Service& service, const Json& command) {
    const std::string cmdId = command["cmdId"].get<std::string>();
    // An empty `refuse` accepts everything. A refused command takes no sequence number, leaves
    // `served` untouched and sends no event, so other users never hear of it.
    if (refuse && refuse(command)) {
      service.reply(Service::reject(cmdId, refusedCode, "Not now"));
      return;
    }
    const auto event = eventOf(served, command);
    if (!event) {
      service.reply(Service::reject(cmdId, "UNKNOWN_TYPE", "no such command"));
      return;
    }
    // The sequence number grows by one for each committed event: the snapshot is at 4, so the
    // first event is 5, and its acknowledgement names the same number.
    ++seq;
    const Json envelope = Service::event(seq, event->first, event->second, cmdId, "s1");
    // Applied before the broadcast, so the next command is answered from a state that already
    // holds this one.
    served = served.apply(protocol::Envelope::fromJson(envelope));
    // The event goes out ahead of the acknowledgement, so the sender has been sent the confirmed
    // values by the time its command settles. That is how an entry can end at the snapped 150 and
    // not at the 152 that was asked for.
    service.broadcast(envelope);
    service.reply(Service::ack(cmdId, seq));
  }

  void release() {
    hold = false;
    // The list is swapped out before the loop, so commands that arrive while it runs cannot change
    // what is being walked. Held commands are answered in the order they came.
    for (const Json& command : std::exchange(held, {})) answer(realtime, command);
  }

  std::vector<Json> commandsOf(const std::string& type) const {
    std::vector<Json> found;
    for (const Json& command : commands) {
      if (command["type"] == type) found.push_back(command);
    }
    return found;
  }

  // Lets every command in flight settle and what follows from it run.
  void settle() {
    EXPECT_TRUE(waitUntil([&] {
      return std::all_of(sessions.begin(), sessions.end(),
                         [](const auto& session) { return session->state().pendingCount() == 0; });
    }));
    // No pending command does not mean that the work after it has run: recording an entry or
    // sending a take-back can need further passes of the event loop. The extra 50 ms matter most
    // before a check that nothing was recorded, as there is no event to wait for then.
    QDeadlineTimer deadline(std::chrono::milliseconds(50));
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }

  Json snapshot = Json::object();
  CampaignState served;
  std::int64_t seq = 4;
  bool hold = false;
  std::vector<Json> held;
  std::vector<Json> commands;
  std::function<bool(const Json&)> refuse;
  // The code picks the wording of the notice. BLOCKED becomes "a wall is in the way", while with
  // the default code the notice repeats the service's own message, "Not now", in lower case.
  std::string refusedCode = "FORBIDDEN";
  std::vector<std::unique_ptr<CampaignSession>> sessions;
  std::vector<std::unique_ptr<UndoTable>> tables;
};

Json tokensSnapshot(const std::vector<TokenModel>& tokens) {
  Json list = Json::array();
  for (const TokenModel& token : tokens) list.push_back(protocol::TokenWire::toDto(token).toJson());
  return {{"tokens", {{"s1", list}}}};
}

// Builds the commit a drag or, with `step`, an arrow key would make: each token shifted by `by`,
// with a straight path from its old to its new point. The tokens passed in must be at their
// current positions, as they become the "before" side of the change.
tabletop::TokenCommit moveOf(const std::vector<TokenModel>& tokens, WorldPoint by, bool step = false) {
  std::vector<tabletop::TokenChange> changes;
  tabletop::TokenCommitDetails details{.step = step};
  for (const TokenModel& token : tokens) {
    const WorldPoint to(token.position().x() + by.x(), token.position().y() + by.y());
    changes.emplace_back(token, token.copyWith({.position = to}));
    details.paths[token.id()] = {token.position(), to};
  }
  return tabletop::TokenCommit(tabletop::TokenCommitKind::move, std::move(changes), std::move(details));
}

TEST_F(TableUndoTest, EachRunOfAcknowledgedEditsIsOneEntrySettledAtTheConfirmedValues) {
  // The third token has a blank name, so moving it alone later falls back to "Move token", where a
  // named one gives "Move Hero".
  const TokenModel a("a", "Goblin", {100, 100}), b("b", "Orc", {200, 100}), c("c", " ", {300, 100});
  snapshot = tokensSnapshot({a, b, c});
  UndoTable& gm = open(true);

  gm.undo.token(moveOf({a, b, c}, {52, 0}));
  ASSERT_TRUE(waitUntil([&] { return gm.undo.history().nextUndo("s1").has_value(); }));
  const UndoEntry moved = *gm.undo.history().nextUndo("s1");
  EXPECT_EQ(moved.label(), "Move 3 tokens");
  // The service snapped 152 to 150: the entry ends there.
  EXPECT_EQ(moved.tokens().find("a")->after()->position(), WorldPoint(150, 100));

  // The token is read again from the session because the first move has shifted it: 300 + 52 =
  // 352, snapped to 350. The old value would give a "before" that no longer holds.
  gm.undo.token(moveOf({sessions[0]->state().value().tokensOn("s1").find("c")[0]}, {10, 0}));
  ASSERT_TRUE(waitUntil([&] { return gm.label() == "Move token"; }));

  // A wall and a light from one handler are one entry with the wall's label; from two events, two.
  gm.undo.wallEdit(tabletop::WallAdd({Wall("w1", {0, 0}, {10, 0})}));
  // Called with no return to the event loop since the wall edit, which is what puts both in one
  // run. The label comes from the first edit.
  gm.undo.lightEdit(tabletop::LightAdd({tabletop::PlacedLight("l1", {5, 5}, 10, 10)}));
  ASSERT_TRUE(waitUntil([&] { return gm.label() == "Add walls"; }));
  EXPECT_EQ(gm.undo.history().nextUndo("s1")->lights().size(), 1u);
  gm.undo.wallEdit(tabletop::WallAdd({Wall("w2", {0, 0}, {10, 0})}));
  // Going back to the event loop ends the run of w2. Without this wait the light l2 would join the
  // wall's entry.
  settle();
  gm.undo.lightEdit(tabletop::LightAdd({tabletop::PlacedLight("l2", {5, 5}, 10, 10)}));
  ASSERT_TRUE(waitUntil([&] { return gm.label() == "Add light"; }));
  EXPECT_TRUE(gm.undo.history().nextUndo("s1")->walls().empty());
  // An edit from an event that was already waiting when the run began is a run of its own.
  QTimer::singleShot(0, [&] { gm.undo.lightEdit(tabletop::LightAdd({tabletop::PlacedLight("l9", {5, 5}, 10, 10)})); });
  gm.undo.wallEdit(tabletop::WallAdd({Wall("w9", {0, 0}, {10, 0})}));
  ASSERT_TRUE(waitUntil([&] { return gm.undo.history().nextUndo("s1")->lights().contains("l9"); }));
  EXPECT_TRUE(gm.undo.history().nextUndo("s1")->walls().empty());

  // Of a refused wall and an acknowledged light only the light is recorded; both refused, nothing.
  refuse = [](const Json& command) { return command["type"] == "WALL_ADD"; };
  gm.undo.wallEdit(tabletop::WallAdd({Wall("w3", {0, 0}, {10, 0})}));
  gm.undo.lightEdit(tabletop::LightAdd({tabletop::PlacedLight("l3", {5, 5}, 10, 10)}));
  // Waits for l3 itself and not for the label, because "Add light" is already the newest label
  // from l9 and would match too early.
  ASSERT_TRUE(waitUntil([&] { return gm.undo.history().nextUndo("s1")->lights().contains("l3"); }));
  EXPECT_EQ(gm.label(), "Add light");
  EXPECT_TRUE(gm.undo.history().nextUndo("s1")->walls().empty());
  refuse = [](const Json&) { return true; };
  const std::size_t before = commands.size();
  gm.undo.wallEdit(tabletop::WallAdd({Wall("w4", {0, 0}, {10, 0})}));
  gm.undo.fogEdit(tabletop::FogClear());
  // Both commands must have reached the service before `settle`, or its check for pending commands
  // could pass with nothing refused yet. The newest entry must then still be the one with l3.
  ASSERT_TRUE(waitUntil([&] { return commands.size() == before + 2; }));
  settle();
  EXPECT_TRUE(gm.undo.history().nextUndo("s1")->lights().contains("l3"));
}

TEST_F(TableUndoTest, ASplitIsOneEntryAndAPartRefusalTakesBackTheOtherPart) {
  const Wall whole("long", {0, 0}, {100, 0});
  snapshot = {{"walls", {{"s1", Json::array({protocol::WallWire::toDto(whole).toJson()})}}}};
  UndoTable& gm = open(true);
  // Cuts the wall from 0 to 100 at 50: the new piece covers 50 to 100 and the old wall keeps its
  // id and shrinks to 0 to 50. So one action sends a WALL_ADD and a WALL_UPDATE, which the service
  // can accept or refuse separately.
  const auto split = [] {
    return std::vector<std::shared_ptr<const tabletop::WallEdit>>{
        std::make_shared<const tabletop::WallAdd>(std::vector<Wall>{Wall("piece", {50, 0}, {100, 0})}),
        std::make_shared<const tabletop::WallUpdate>(std::vector<Wall>{Wall("long", {0, 0}, {50, 0})})};
  };
  // The add is accepted and only the shortening refused. Left alone, the scene would hold the full
  // wall with the new piece lying on half of it, so a WALL_REMOVE has to follow and no entry may
  // remain.
  refuse = [](const Json& command) { return command["type"] == "WALL_UPDATE"; };
  gm.undo.wallEdits(split());
  ASSERT_TRUE(waitUntil([&] { return !commandsOf("WALL_REMOVE").empty(); }));
  settle();
  EXPECT_THAT(*served.wallsOn("s1"), ElementsAre(whole)) << "the new piece is taken back";
  EXPECT_FALSE(gm.undo.history().nextUndo("s1"));

  refuse = nullptr;
  gm.undo.wallEdits(split());
  ASSERT_TRUE(waitUntil([&] { return gm.undo.history().nextUndo("s1").has_value(); }));
  EXPECT_EQ(gm.undo.history().nextUndo("s1")->walls().size(), 2u) << "both halves in one entry";
  await(gm.undo.undo());
  settle();
  EXPECT_THAT(*served.wallsOn("s1"), ElementsAre(whole));
}

TEST_F(TableUndoTest, EditsAreLabelledByWhatTheyChange) {
  const Wall locked = doorWall("d1", DoorState::locked);
  const Wall closed = doorWall("d2");
  Json walls = Json::array({protocol::WallWire::toDto(locked).toJson(), protocol::WallWire::toDto(closed).toJson()});
  snapshot = {{"walls", {{"s1", walls}}},
              {"spawnAreas", {{"s1", Json::array({{{"id", "sp1"}, {"minX", 0}, {"minY", 0}, {"maxX", 50},
                                                   {"maxY", 50}, {"name", "Gate"}}})}}},
              {"fog", {{"s1", {{"enabled", false}, {"regions", Json::array({protocol::FogWire::toDto(
                                                       fogArea("f1", tabletop::FogOperation::reveal, 0)).toJson()})}}}}}};
  UndoTable& gm = open(true);
  ASSERT_EQ(gm.store.value()->walls()->size(), 2u);

  const tabletop::Drawing note("n1", tabletop::DrawingKind::text, {{0, 0}}, 0xFF112233, 12, "u1",
                               tabletop::DrawingVisibility::everyone, {.text = "Trap"});
  // The cases run in order on one scene and build on each other: the second door is opened, made
  // secret and closed in one edit, then made a plain door again. The edits are lambdas so that
  // they read the store when they run. Neighbouring labels differ, so a wait cannot be met by the
  // entry before.
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[&] { gm.undo.door(locked, DoorState::closed); }, "Unlock door"},
      {[&] { gm.undo.door(closed, DoorState::open); }, "Open door"},
      {[&] {
         gm.undo.wallEdit(tabletop::WallUpdate({gm.store.value()->walls()->at(1).copyWith(
             {.door = DoorType::secret, .doorState = DoorState::closed})}));
       },
       "Change walls"},
      {[&] {
         gm.undo.wallEdit(tabletop::WallUpdate({gm.store.value()->walls()->at(1).copyWith({.door = DoorType::door})}));
       },
       "Make door not secret"},
      {[&] { gm.undo.fogEdit(tabletop::FogEnable(true)); }, "Turn fog on"},
      {[&] { gm.undo.fogEdit(tabletop::FogClear()); }, "Clear fog"},
      {[&] { gm.undo.drawingEdit(tabletop::DrawingAdd({note})); }, "Add note"},
      {[&] {
         // The rectangle equals the stored one and only the name differs, which is what makes this
         // a rename.
         gm.undo.spawnEdit(tabletop::SpawnAreaUpdate(
             {tabletop::SpawnArea("sp1", tabletop::WorldRect::fromLTRB(0, 0, 50, 50), "Back gate")}));
       },
       "Rename spawn area"},
  };
  for (const auto& labelCase : cases) {
    const auto& edit = std::get<0>(labelCase);
    const auto& label = std::get<1>(labelCase);
    edit();
    EXPECT_TRUE(waitUntil([&] { return gm.label() == label; })) << label << ", got " << gm.label();
  }
  // The kind and the state of one door changed together fall back to the general label.
  EXPECT_EQ(commandsOf("DOOR_SET").size(), 2u);
}

// Covers edits that go to the service but must leave no entry: a door used by a player who is not
// the GM, and a token light whose source is an item. A refused arrow-key step leaves none either,
// and calls `stopStep` once.
TEST_F(TableUndoTest, PlayersDoorsAndItemLightsAreSentButNotRecordedAndARefusedStepStopsTheKeys) {
  const Wall door = doorWall("d1");
  TokenModel hero("h", "Hero", {100, 100});
  snapshot = tokensSnapshot({hero});
  snapshot["walls"] = {{"s1", Json::array({protocol::WallWire::toDto(door).toJson()})}};
  UndoTable& player = open(false);
  int stops = 0;
  player.undo.stopStep = [&] { ++stops; };

  player.undo.door(door, DoorState::open);
  tabletop::TokenLight torch({.bright = 20, .dim = 20, .source = tabletop::LightSource(tabletop::LightSourceKind::item, "torch-1")});
  player.undo.token(tabletop::TokenCommit(tabletop::TokenCommitKind::edit,
                                          {tabletop::TokenChange(hero, hero.copyWith({.light = torch}))}));
  ASSERT_TRUE(waitUntil([&] { return commands.size() == 2; }));
  settle();
  EXPECT_FALSE(player.undo.history().nextUndo("s1"));
  EXPECT_EQ(player.store.value()->walls()->front().doorState(), DoorState::open);

  refuse = [](const Json& command) { return command["type"] == "TOKEN_MOVE"; };
  player.undo.token(moveOf({player.store.value()->tokens().values().front()}, {70, 0}, true));
  ASSERT_TRUE(waitUntil([&] { return stops == 1; }));
  EXPECT_FALSE(player.undo.history().nextUndo("s1"));
}

TEST_F(TableUndoTest, GridChangesBecomeOneEntryAfterAPause) {
  UndoTable& gm = open(true);
  gm.undo.watchGrid();
  auto setCell = [&](double size) {
    // Writes the scene in the store directly, as grid changes have no command. The watch is the
    // only way they can reach the history.
    gm.store.update([&](const tabletop::SceneModel& scene) {
      return scene.copyWith({.grid = scene.grid().copyWith({.cellSize = size})});
    });
  };
  const tabletop::GridConfiguration first = gm.store.value()->grid();
  setCell(60);
  // Each change restarts the pause: 300 ms twice is 600 ms in all, yet never 500 ms without a
  // change, so nothing is recorded until the last wait. The one entry then runs from the first
  // size straight to 40, with 60 and 50 left out.
  clock->advance(std::chrono::milliseconds(300));
  setCell(50);
  clock->advance(std::chrono::milliseconds(300));
  setCell(40);
  EXPECT_FALSE(gm.undo.history().nextUndo("s1"));
  clock->advance(std::chrono::milliseconds(500));
  ASSERT_EQ(gm.label(), "Change grid");
  EXPECT_EQ(gm.undo.history().nextUndo("s1")->grid()->before()->cellSize(), first.cellSize());
  EXPECT_EQ(gm.undo.history().nextUndo("s1")->grid()->after()->cellSize(), 40);

  // Back by hand within the pause, or visibility alone: nothing.
  setCell(30);
  // 40 is the size the last entry ended at, so once the pause is over there is no difference to
  // record.
  setCell(40);
  gm.store.update([](const tabletop::SceneModel& scene) {
    return scene.copyWith({.grid = scene.grid().copyWith({.visible = false})});
  });
  clock->advance(std::chrono::milliseconds(600));
  EXPECT_EQ(gm.undo.history().nextUndo("s1")->grid()->after()->cellSize(), 40);

  // An undo settles a waiting change first, undoes it, and keeps the grid hidden.
  setCell(20);
  // The change to 20 is still waiting, so the undo first records it as 40 to 20 and then takes it
  // back to 40. The grid was hidden separately and stays hidden, because visibility is no part of
  // the entry.
  await(gm.undo.undo());
  EXPECT_EQ(gm.store.value()->grid().cellSize(), 40);
  EXPECT_FALSE(gm.store.value()->grid().visible());
  EXPECT_EQ(gm.notices.back(), "Undid: Change grid");
  // The undo wrote the grid to the same store that is being watched. Waiting out the pause shows
  // that its own write does not come back as a new entry.
  clock->advance(std::chrono::milliseconds(600));
  EXPECT_EQ(gm.undo.history().nextUndo("s1")->grid()->after()->cellSize(), 40);

  // Switching scenes records a waiting change at once, under the scene it was made on.
  setCell(10);
  // The clock is not moved here: the change of scene alone must record the step from 40 to 10.
  // Waiting for the pause would file it under s2, where it was not made.
  gm.store.set(tabletop::SceneModel("s2", "Vault", tabletop::WorldRect::fromLTRB(0, 0, 500, 500), {}));
  EXPECT_EQ(gm.undo.history().nextUndo("s1")->grid()->after()->cellSize(), 10);
  EXPECT_FALSE(gm.undo.history().nextUndo("s2"));
}

TEST_F(TableUndoTest, UndoingAMoveKeepsTheConditionAPlayerMarkedMeanwhile) {
  const TokenModel hero("h", "Hero", {100, 100}, {.ownerIds = {"p1"}});
  snapshot = tokensSnapshot({hero});
  UndoTable& gm = open(true);
  UndoTable& player = open(false);

  // Holds back only the GM's move. With holding off again, the player's mark is committed first,
  // and the move is answered later from a state that already has it.
  hold = true;
  gm.undo.token(moveOf({hero}, {100, 0}));
  ASSERT_TRUE(waitUntil([&] { return held.size() == 1; }));
  hold = false;
  const TokenModel seen = player.store.value()->tokens().values().front();
  player.undo.token(tabletop::TokenCommit(
      tabletop::TokenCommitKind::edit,
      {tabletop::TokenChange(seen, seen.copyWith({.conditions = std::vector{tabletop::TokenCondition("prone")}}))}));
  ASSERT_TRUE(waitUntil([&] { return commandsOf("TOKEN_UPDATE").size() == 1; }));
  // The event for the move now carries the whole token, "prone" included. The entry must still
  // take only the position from it, or undoing the move would also remove the player's mark.
  release();
  ASSERT_TRUE(waitUntil([&] { return gm.label() == "Move Hero"; }));
  // The player's mark landed first: the GM's entry holds the move alone.
  EXPECT_FALSE(gm.undo.history().nextUndo("s1")->tokens().find("h")->after()->has("prone"));

  await(gm.undo.undo());
  ASSERT_EQ(gm.notices, std::vector<std::string>{"Undid: Move Hero"});
  EXPECT_TRUE(gm.redoActions.back());
  ASSERT_EQ(commandsOf("TOKEN_MOVE").size(), 2u);
  const Json back = commandsOf("TOKEN_MOVE").back()["payload"]["moves"][0];
  EXPECT_EQ(back["x"], 100);
  // The move went from 100 to 200, so the undo walks the same path backwards, from (200, 100) to
  // (100, 100).
  EXPECT_EQ(back["path"], Json::array({200, 100, 100, 100}));
  ASSERT_TRUE(waitUntil([&] { return player.store.value()->tokens().values().front().position() == WorldPoint(100, 100); }));
  EXPECT_TRUE(player.store.value()->tokens().values().front().has("prone"));
}

TEST_F(TableUndoTest, UndoingAMovedWallLeavesTheDoorAPlayerOpenedSince) {
  const Wall door = doorWall("d1");
  snapshot = {{"walls", {{"s1", Json::array({protocol::WallWire::toDto(door).toJson()})}}}};
  UndoTable& gm = open(true);
  UndoTable& player = open(false);

  const Wall moved = door.copyWith({.b = WorldPoint(140, 0)});
  gm.undo.wallEdit(tabletop::WallUpdate({moved}));
  ASSERT_TRUE(waitUntil([&] { return gm.label() == "Change walls"; }));
  // The player has to see the moved wall before opening its door, so that the door is set on the
  // wall as the GM left it.
  ASSERT_TRUE(waitUntil([&] { return player.store.value()->walls()->front() == moved; }));
  player.undo.door(moved, DoorState::open);
  ASSERT_TRUE(waitUntil([&] { return gm.store.value()->walls()->front().isOpenDoor(); }));

  await(gm.undo.undo());
  // The player changed only the door state and the GM only the end point, yet the wall is left
  // alone as a whole. Tokens behave differently: there a move is undone next to another user's
  // condition. The one WALL_UPDATE is the original edit, so the undo sent none.
  EXPECT_EQ(gm.notices.back(), "Nothing to undo: it was all changed since");
  EXPECT_FALSE(gm.redoActions.back());
  EXPECT_TRUE(commandsOf("WALL_UPDATE").size() == 1u);
  EXPECT_TRUE(gm.store.value()->walls()->front().isOpenDoor());
}

TEST_F(TableUndoTest, UndoingClearFogNeverUncoversWhatAnotherDeviceHidSince) {
  using tabletop::FogOperation;
  const tabletop::FogRegion west = fogArea("f1", FogOperation::reveal, 0);
  const tabletop::FogRegion east = fogArea("f2", FogOperation::reveal, 500);
  snapshot = {{"fog",
               {{"s1",
                 {{"enabled", true},
                  {"regions", Json::array({protocol::FogWire::toDto(west).toJson(),
                                           protocol::FogWire::toDto(east).toJson()})}}}}}};
  UndoTable& gm = open(true);
  UndoTable& device = open(true);

  gm.undo.fogEdit(tabletop::FogClear());
  ASSERT_TRUE(waitUntil([&] { return gm.label() == "Clear fog"; }));
  ASSERT_TRUE(waitUntil([&] { return device.store.value()->fog().regions().empty(); }));
  // The other device hides an area over the east one.
  device.undo.fogEdit(tabletop::FogAdd({fogArea("f3", FogOperation::hide, 520)}));
  // The hidden area must have reached the GM's store first, since the undo is planned against the
  // scene as the GM's table sees it.
  ASSERT_TRUE(waitUntil([&] { return gm.store.value()->fog().regions().size() == 1; }));

  await(gm.undo.undo());
  EXPECT_EQ(gm.notices.back(), "Undid: Clear fog. Part of it was changed since");
  const Json added = commandsOf("FOG_ADD").back()["payload"]["regions"];
  // The area hidden since covers 520 to 620 and the east region 500 to 600, so bringing the east
  // one back would uncover 520 to 600. Only the west region, far from it, is sent, and it lands
  // behind the hidden one in the list.
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0]["id"], "f1");
  ASSERT_TRUE(waitUntil([&] { return gm.store.value()->fog().regions().size() == 2; }));
  EXPECT_EQ(gm.store.value()->fog().regions().back().id(), "f1");
}

TEST_F(TableUndoTest, NoticesSayWhatAStepCameTo) {
  snapshot = {{"fog", {{"s1", {{"enabled", true}}}}}};
  UndoTable& gm = open(true);
  await(gm.undo.undo());
  EXPECT_EQ(gm.notices.back(), "Nothing to undo");
  EXPECT_TRUE(commands.empty());

  gm.undo.fogEdit(tabletop::FogEnable(false));
  ASSERT_TRUE(waitUntil([&] { return gm.label() == "Turn fog off"; }));
  await(gm.undo.undo());
  EXPECT_EQ(gm.notices.back(), "Undid: Turn fog off");
  EXPECT_TRUE(gm.redoActions.back());
  await(gm.undo.redo());
  EXPECT_EQ(gm.notices.back(), "Redid: Turn fog off");
  EXPECT_FALSE(gm.redoActions.back());
  // Three so far: the edit, its undo and its redo each send one.
  EXPECT_EQ(commandsOf("FOG_ENABLE").size(), 3u);

  // A new edit after an undo ends the redo.
  await(gm.undo.undo());
  gm.undo.wallEdit(tabletop::WallAdd({Wall("w1", {0, 0}, {10, 0})}));
  ASSERT_TRUE(waitUntil([&] { return gm.label() == "Add walls"; }));
  await(gm.undo.redo());
  EXPECT_EQ(gm.notices.back(), "Nothing to redo");

  // A wall in the way: the entry leaves the undo list and the redo list stays.
  refuse = [](const Json&) { return true; };
  refusedCode = "BLOCKED";
  await(gm.undo.undo());
  EXPECT_EQ(gm.notices.back(), "Can't undo: a wall is in the way");
  EXPECT_FALSE(gm.redoActions.back());
  EXPECT_FALSE(gm.undo.history().nextRedo("s1"));
  EXPECT_FALSE(gm.undo.history().nextUndo("s1"));

  // The connection drops while the undo waits.
  refuse = {};
  gm.undo.fogEdit(tabletop::FogEnable(false));
  ASSERT_TRUE(waitUntil([&] { return gm.label() == "Turn fog off"; }));
  hold = true;
  // The task runs up to its first wait as soon as it is called, so the undo already counts as busy
  // when the second press comes. It has to be kept and awaited at the end.
  auto running = gm.undo.undo();
  // A second press meanwhile does nothing.
  await(gm.undo.undo());
  ASSERT_TRUE(waitUntil([&] { return held.size() == 1; }));
  realtime.drop();
  // The command's fate is known once the session is back.
  ASSERT_TRUE(waitUntil([&] {
    // The clock only moves when the test moves it, so each pass pushes it on until the session's
    // timed waits have run out and the undo gets its outcome.
    clock->advance(std::chrono::milliseconds(500));
    return !gm.undo.busy();
  }));
  await(std::move(running));
  EXPECT_EQ(gm.notices.back(), "Can't undo: the connection dropped");
  EXPECT_FALSE(gm.redoActions.back());
  // Three from the first round, one more undo, the new edit and the undo cut off by the drop make
  // six. The second press added none.
  EXPECT_EQ(commandsOf("FOG_ENABLE").size(), 6u);
}

TEST_F(TableUndoTest, APlayersCharacterTokenComesBackByPlacement) {
  const TokenModel hero("h", "Hero", {140, 70}, {.characterId = "ch1", .ownerIds = {"p1"}});
  const TokenModel wolf("w", "Wolf", {210, 70});
  snapshot = tokensSnapshot({hero, wolf});
  UndoTable& player = open(false);

  player.undo.token(tabletop::TokenCommit::delete_({hero}));
  ASSERT_TRUE(waitUntil([&] { return player.label() == "Delete Hero"; }));
  await(player.undo.undo());
  EXPECT_EQ(player.notices.back(), "Undid: Delete Hero");
  ASSERT_EQ(commandsOf("TOKEN_PLACE").size(), 1u);
  // The placement carries only the character and the old position, as the service makes the token
  // itself and gives it a new id.
  EXPECT_EQ(commandsOf("TOKEN_PLACE")[0]["payload"], (Json{{"characterId", "ch1"}, {"x", 140.0}, {"y", 70.0}}));
  EXPECT_TRUE(commandsOf("TOKEN_CREATE").empty());
  // What the redo would remove is the placed token.
  const auto redo = player.undo.history().nextRedo("s1");
  ASSERT_TRUE(redo.has_value());
  ASSERT_EQ(redo->tokens().size(), 1u);
  // Zero from `rfind` starting at 0 means the id begins with "placed-". A redo entry that still
  // named the deleted token "h" would remove nothing.
  EXPECT_EQ(redo->tokens().begin()->first.rfind("placed-", 0), 0u);

  // A token of no character comes back by creation; so does a GM's.
  player.undo.token(tabletop::TokenCommit::delete_({wolf}));
  ASSERT_TRUE(waitUntil([&] { return player.label() == "Delete Wolf"; }));
  await(player.undo.undo());
  EXPECT_EQ(commandsOf("TOKEN_CREATE").size(), 1u);

  // Placing through the undo records it.
  const auto outcome = await(player.undo.place("ch1", [&] { return player.placeAt("ch1", {350, 70}, "s1"); }));
  ASSERT_TRUE(outcome.has_value());
  EXPECT_TRUE(std::holds_alternative<CommandAcked>(*outcome));
  EXPECT_EQ(player.label(), "Place Hero");
  // The token placed by the earlier undo belongs to the same character and is still on the scene,
  // so the entry must hold just the new one.
  EXPECT_EQ(player.undo.history().nextUndo("s1")->tokens().size(), 1u);
}

TEST_F(TableUndoTest, APartlyRefusedUndoKeepsWhatWasDoneForRedo) {
  const Wall door = doorWall("d1");
  const TokenModel goblin("g", "Goblin", {100, 100});
  snapshot = tokensSnapshot({goblin});
  snapshot["walls"] = {{"s1", Json::array({protocol::WallWire::toDto(door).toJson()})}};
  UndoTable& gm = open(true);

  // Undoing a door opened sets the door again, with no wall update.
  gm.undo.door(door, DoorState::open);
  ASSERT_TRUE(waitUntil([&] { return gm.label() == "Open door"; }));
  await(gm.undo.undo());
  ASSERT_EQ(commandsOf("DOOR_SET").size(), 2u);
  EXPECT_EQ(commandsOf("DOOR_SET")[1]["payload"]["state"], "CLOSED");
  EXPECT_TRUE(commandsOf("WALL_UPDATE").empty());

  gm.undo.wallEdit(tabletop::WallAdd({Wall("w1", {0, 0}, {10, 0})}));
  // Same run as the wall, so one entry holds both. The target of 170 is already a whole ten, so
  // the service confirms it unchanged.
  gm.undo.token(moveOf({goblin}, {70, 0}));
  ASSERT_TRUE(waitUntil([&] { return gm.label() == "Add walls"; }));
  ASSERT_EQ(gm.undo.history().nextUndo("s1")->tokens().size(), 1u);

  // The undo has to send two commands, and only the one for the wall is accepted. The redo entry
  // may therefore contain the wall alone: the goblin never moved back, so there is nothing of it
  // to redo.
  refuse = [](const Json& command) { return command["type"] == "TOKEN_MOVE"; };
  await(gm.undo.undo());
  EXPECT_EQ(gm.notices.back(), "Can't undo all of Add walls: not now");
  EXPECT_TRUE(gm.redoActions.back());
  const auto redo = gm.undo.history().nextRedo("s1");
  ASSERT_TRUE(redo.has_value());
  EXPECT_EQ(redo->walls().size(), 1u);
  EXPECT_TRUE(redo->tokens().empty());
  EXPECT_FALSE(gm.undo.history().nextUndo("s1"));
}

}  // namespace
}  // namespace app
