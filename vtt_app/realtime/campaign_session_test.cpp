/*
 * Runs a session with its client against a loopback realtime service and a fake clock, and
 * compares what the session shows with what the service said. The fixture scripts the service's
 * answer to a new connection, builds the session without starting it, and copies its signals into
 * vectors. A test that needs a connection first sets any script of its own, then goes live, then
 * sends commands or direct messages. Answers arrive through the event loop, so the tests wait for
 * them, while timeouts and reconnects are reached by advancing the clock.
 */
#include "vtt_app/realtime/campaign_session.h"

#include <gtest/gtest.h>

#include "platform/state/detached_task.h"
#include "platform/state/fake_clock.h"
#include "testing/await.h"
#include "testing/loopback_session.h"
#include "testing/test_realtime_service.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/realtime/realtime_ticket.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::RealtimeConnection;
using testing_support::waitUntil;
using Service = testing_support::TestRealtimeService;

// A spawn area on scene "s1": what the test commands add, optimistically and through their events.
base::Json area(const std::string& id) { return protocol::SpawnAreaDto(id, 0, 0, 10, 10).toJson(); }

// The fold may run again over a later confirmed state, so it keeps its own copy of the id and
// builds its result only from the state it is given.
CampaignSession::Fold addArea(const std::string& id) {
  return [id](const table_state::CampaignState& state) {
    return state.applySpawnAreas("s1", [id](const std::vector<protocol::SpawnAreaDto>& areas) {
      // As the service will: the area replaces one of its id, so replaying it over its own event is no change.
      std::vector<protocol::SpawnAreaDto> next;
      for (const auto& area : areas) {
        if (area.id() != id) next.push_back(area);
      }
      // The same rectangle that `area` puts in the payload. With another one, replaying the fold
      // over the event's area would alter it and listeners would see an extra change.
      next.emplace_back(id, 0, 0, 10, 10);
      return next;
    });
  };
}

std::vector<std::string> areaIds(const table_state::CampaignState& state) {
  std::vector<std::string> ids;
  for (const auto& area : state.spawnAreasOn("s1")) ids.push_back(area.id());
  return ids;
}

class CampaignSessionTest : public LoopbackCampaignTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startLoopback());
    // A fresh connection gets an empty snapshot at 4 and is live; a resumed one only the synced message.
    realtime.onConnect = [](Service& service, const RealtimeConnection& connection) {
      // A reconnecting client names the last sequence number it has seen. Echoing it, for example
      // 4 for a `lastSeq` of 4, says that nothing was missed, so the session goes on with the
      // state it holds.
      if (const auto resumed = connection.queryValue("lastSeq")) {
        service.send(Service::synced(resumed->toLongLong(), "e1"));
        return;
      }
      // Starting at 4 makes 5 the next number in the sequence, which is why the tests number their
      // first event 5.
      service.send(Service::snapshot(4, base::Json::object()));
      service.send(Service::synced(4, "e1"));
    };
    session = makeSession();
    QObject::connect(session.get(), &CampaignSession::notices, [this](const protocol::Problem& problem) {
      notices.push_back(problem.code() + ": " + problem.detail());
    });
    QObject::connect(session.get(), &CampaignSession::pulls, [this](const std::optional<QString>& scene) {
      pulls.push_back(scene ? scene->toStdString() : "none");
    });
    QObject::connect(session.get(), &CampaignSession::changes,
                     [this](CampaignChange change) { changes.push_back(toString(change).toStdString()); });
    QObject::connect(session.get(), &CampaignSession::wentLive, [this] { ++wentLive; });
    QObject::connect(session.get(), &CampaignSession::memberProfiles, [this](const protocol::MemberProfileChanged& p) {
      profiles.push_back(p.userId() + " " + p.displayName());
    });
    // Book changes go into the same list as the other changes, with the user id after "book", so
    // one comparison covers the order across both signals.
    QObject::connect(session.get(), &CampaignSession::bookChanges,
                     [this](const QString& userId) { changes.push_back("book " + userId.toStdString()); });
  }

  void TearDown() override {
    // Null when SetUp stopped before making the session or when a test gave it away. A session
    // that the test has already disposed is disposed a second time here, so `dispose` has to bear
    // being repeated.
    if (session) await(session->dispose());
  }

  void goLive() {
    session->start();
    ASSERT_TRUE(waitUntil([&] { return session->status()->value() == RealtimeStatus::live; }));
  }

  // Starts a command and returns a holder that stays empty until the outcome is in, so a test can
  // look at the optimistic state first and wait for the outcome later.
  std::shared_ptr<std::optional<CommandOutcome>> command(const std::string& id, bool quiet = false) {
    auto outcome = std::make_shared<std::optional<CommandOutcome>>();
    auto start = [&] { return session->command("SPAWN_AREA_ADD", {{"area", area(id)}}, addArea(id), QString("s1")); };
    // A quiet command is started inside `quietly`, where its flag is taken. The wait for its
    // outcome comes after that section has ended.
    keepOutcome(quiet ? session->quietly(start) : start(), outcome);
    return outcome;
  }

  // Sends a direct message and waits until the session has read it and every frame before it.
  void direct(const std::string& type, base::Json payload = base::Json::object()) {
    realtime.send(Service::direct(type, std::move(payload)));
    // `flushes` is a running total that no call resets, so the wait is for a rise above its
    // present value, say from 2 to 3.
    const int before = flushes;
    QMetaObject::Connection counting = QObject::connect(session->client(), &RealtimeClient::directReceived,
                                                        [this](const protocol::Envelope& envelope) {
                                                          if (envelope.type() == "FLUSH") ++flushes;
                                                        });
    realtime.send(Service::direct("FLUSH"));
    EXPECT_TRUE(waitUntil([&] { return flushes > before; }));
    QObject::disconnect(counting);
  }

  std::shared_ptr<CampaignSession> session;
  std::vector<std::string> notices;
  std::vector<std::string> pulls;
  std::vector<std::string> changes;
  std::vector<std::string> profiles;
  int wentLive = 0;
  int flushes = 0;
};

// The fold adds a1 at once, the ack names event 5, and the event brings a1 in confirmed form. The
// fold has to hold until that event is confirmed: dropped at the ack, the list would go from a1 to
// empty and back, and `seen` would hold three entries instead of one.
TEST_F(CampaignSessionTest, AnAckedCommandKeepsItsChangeThroughItsEventAndAddsNoNotice) {
  realtime.onCommand = [](Service& service, const base::Json& command) {
    const std::string id = command["cmdId"];
    service.send(Service::ack(id, 5, base::Json{{"ok", true}}));
    service.send(Service::event(5, "SPAWN_AREAS_ADDED", {{"areas", {command["payload"]["area"]}}}, id, "s1"));
  };
  goLive();
  EXPECT_TRUE(session->state().value().loaded());
  std::vector<std::vector<std::string>> seen;
  auto listening =
      session->state().listen([&](const table_state::CampaignState& state) { seen.push_back(areaIds(state)); });

  auto outcome = command("a1");
  EXPECT_EQ(areaIds(session->state().value()), std::vector<std::string>{"a1"});  // at once
  ASSERT_TRUE(waitUntil([&] { return outcome->has_value(); }));

  EXPECT_EQ(toString(**outcome), R"(CommandAcked(5, {"ok":true}))");
  EXPECT_EQ(areaIds(session->state().confirmed()), std::vector<std::string>{"a1"});
  EXPECT_EQ(session->state().pendingCount(), 0u);
  // The change showed once and never jumped back when its fold went.
  EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"a1"}}));
  EXPECT_TRUE(notices.empty());
  const auto sent = realtime.commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["type"], "SPAWN_AREA_ADD");
  EXPECT_EQ(sent[0]["sceneId"], "s1");
  EXPECT_EQ(sent[0]["cmdId"].get<std::string>().size(), 36u);
}

TEST_F(CampaignSessionTest, ARejectedCommandRevertsItsChangeAndIsANoticeUnlessQuiet) {
  realtime.onCommand = [](Service& service, const base::Json& command) {
    service.send(Service::reject(command["cmdId"], "OVERLAP", "Spawn areas may not overlap"));
  };
  goLive();

  auto loud = command("a1");
  // The rejection arrives after `quietly` has returned, so this command stays silent only because
  // its flag was taken when it started.
  auto quiet = command("a2", /*quiet=*/true);
  // Folds stack in the order of their commands: a1's runs over the empty list, then a2's over that
  // result.
  EXPECT_EQ(areaIds(session->state().value()), (std::vector<std::string>{"a1", "a2"}));
  ASSERT_TRUE(waitUntil([&] { return loud->has_value() && quiet->has_value(); }));

  EXPECT_EQ(toString(**loud), "CommandRejected(Problem(OVERLAP: Spawn areas may not overlap))");
  EXPECT_EQ(toString(**quiet), "CommandRejected(Problem(OVERLAP: Spawn areas may not overlap))");
  EXPECT_TRUE(areaIds(session->state().value()).empty());
  EXPECT_EQ(notices, std::vector<std::string>{"OVERLAP: Spawn areas may not overlap"});
}

TEST_F(CampaignSessionTest, QuietOnlyCoversCommandsStartedInsideAndPassesOnWhatTheActionThrows) {
  goLive();
  // The throw must still bring the quiet count from 1 back to 0. Left at 1, it would silence the
  // command below and the expected notice would not come.
  EXPECT_THROW(session->quietly([]() -> int { throw base::StateError("inside"); }), base::StateError);
  EXPECT_EQ(session->quietly([] { return 7; }), 7);
  // Neither section is still running: this command is loud.
  auto outcome = command("a1");
  // No script answers the command, so the clock has to end it. The command is started first
  // because its time limit runs from then.
  clock->advance(RealtimeClient::commandTimeout);
  ASSERT_TRUE(waitUntil([&] { return outcome->has_value(); }));
  EXPECT_EQ(toString(**outcome), "CommandTimedOut()");
  EXPECT_EQ(notices,
            std::vector<std::string>{"TIMED_OUT: No answer from the server; that change may not have been saved"});
  EXPECT_TRUE(areaIds(session->state().value()).empty());
}

// The session is never started here, so the command is refused without reaching the service. Its
// fold is still shown and taken back as two separate changes, which is why listeners see a1 and
// then an empty list.
TEST_F(CampaignSessionTest, ACommandWhileNotLiveIsRejectedAtOnceAndItsFoldGoesAgain) {
  std::vector<std::vector<std::string>> seen;
  auto listening =
      session->state().listen([&](const table_state::CampaignState& state) { seen.push_back(areaIds(state)); });
  auto outcome = command("a1");
  ASSERT_TRUE(waitUntil([&] { return outcome->has_value(); }));
  EXPECT_EQ(toString(**outcome), "CommandRejected(Problem(NOT_CONNECTED: Not connected to the server))");
  EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"a1"}, {}}));
  EXPECT_EQ(notices, std::vector<std::string>{"NOT_CONNECTED: Not connected to the server"});
}

TEST(CommandNoticeTest, EachFailedOutcomeHasItsNotice) {
  struct Case {
    CommandOutcome outcome;
    std::optional<std::string> notice;
  };
  const std::vector<Case> cases = {
      {CommandAcked{5, std::nullopt}, std::nullopt},
      {CommandRejected{protocol::Problem("NOPE", "Not allowed")}, "Problem(NOPE: Not allowed)"},
      {CommandLost{}, "Problem(LOST: The connection dropped; that change was not saved)"},
      {CommandUnknown{}, "Problem(UNKNOWN: The connection dropped; that change may or may not have been saved)"},
      {CommandTimedOut{}, "Problem(TIMED_OUT: No answer from the server; that change may not have been saved)"},
  };
  for (const Case& c : cases) {
    const auto notice = noticeOf(c.outcome);
    SCOPED_TRACE(toString(c.outcome).toStdString());
    ASSERT_EQ(notice.has_value(), c.notice.has_value());
    if (notice) {
      EXPECT_EQ(notice->toString(), *c.notice);
      EXPECT_TRUE(notice->fields().empty());
    }
  }
}

TEST_F(CampaignSessionTest, SessionAndSceneMessagesSetRoleOnlineAndTheActiveSceneWithPullsOnlyForLaterMoves) {
  goLive();
  std::vector<std::set<QString>> onlineSeen;
  auto listening = session->online()->listen([&](const std::set<QString>& now) { onlineSeen.push_back(now); });

  direct("SESSION", {{"role", "GM"}, {"activeSceneId", "s1"}, {"online", {"u1", "u2"}}});
  EXPECT_EQ(session->role()->value(), CampaignRole::gm);
  EXPECT_EQ(session->online()->value(), (std::set<QString>{"u1", "u2"}));
  EXPECT_EQ(session->activeSceneId()->value(), QString("s1"));
  EXPECT_TRUE(pulls.empty());  // the first scene is no move

  direct("ACTIVE_SCENE_CHANGED", {{"sceneId", "s1"}});
  EXPECT_TRUE(pulls.empty());
  // Leaving for no scene is a move as well, so this message and the next give two pulls, while the
  // repeated s1 above gave none.
  direct("ACTIVE_SCENE_CHANGED", {{"sceneId", "s2"}});
  direct("ACTIVE_SCENE_CHANGED", {{"sceneId", nullptr}});
  EXPECT_EQ(pulls, (std::vector<std::string>{"s2", "none"}));
  EXPECT_EQ(session->activeSceneId()->value(), std::nullopt);

  direct("PLAYER_CONNECTED", {{"userId", "u1"}});  // already online: the same set
  direct("PLAYER_CONNECTED", {{"userId", "u3"}});
  direct("PLAYER_DISCONNECTED", {{"userId", "u2"}});
  EXPECT_EQ(session->online()->value(), (std::set<QString>{"u1", "u3"}));
  // The three sets are {u1, u2} from the session message, {u1, u2, u3} when u3 joins and {u1, u3}
  // when u2 leaves. The repeated u1 leaves the set equal, so listeners are not called.
  EXPECT_EQ(onlineSeen.size(), 3u);
}

// Scene "s1"'s order of a shown and a hidden entry in `round`, the hidden one's turn.
base::Json sessionEncounter(int round) {
  return {{"id", "enc-1"},
          {"sceneId", "s1"},
          {"round", round},
          {"started", true},
          {"activeEntryId", "e-amb"},
          {"entries", base::Json::array({{{"id", "e-gob"}, {"tokenId", "t-gob"}, {"name", "Goblin"}, {"initiative", 12}},
                                         {{"id", "e-amb"}, {"tokenId", "t-amb"}, {"name", "Ambusher"}, {"initiative", 15},
                                          {"hidden", true}}})}};
}

// For a player, hidden entries have to go at two points: from the state already held when the role
// becomes known, and from an event that arrives later. Sending the snapshot first, then the role,
// then an event covers both.
TEST_F(CampaignSessionTest, APlayersStateDropsTheHiddenEntriesTheServiceSentAndAGmsKeepsThem) {
  realtime.onConnect = [](Service& service, const RealtimeConnection&) {
    service.send(Service::snapshot(4, {{"encounters", {{"s1", sessionEncounter(1)}}}}));
    service.send(Service::synced(4, "e1"));
  };
  const auto names = [&] {
    std::vector<std::string> held;
    if (const protocol::EncounterDto* encounter = session->state().value().encounterOn("s1")) {
      for (const protocol::EncounterEntryDto& entry : encounter->entries()) held.push_back(entry.name());
    }
    return held;
  };
  const std::vector<std::string> both{"Goblin", "Ambusher"};
  for (const bool player : {false, true}) {
    SCOPED_TRACE(player ? "player" : "GM");
    if (player) {
      await(session->dispose());
      // The new session has none of the connections made in SetUp, so only its state is looked at.
      // It begins with its own snapshot at 4, so event 5 fits again.
      session = makeSession();
    }
    goLive();
    EXPECT_EQ(names(), both) << "nothing is dropped before the role is known";
    direct("SESSION", {{"role", player ? "PLAYER" : "GM"}, {"activeSceneId", "s1"}, {"online", base::Json::array()}});
    const std::vector<std::string> seen = player ? std::vector<std::string>{"Goblin"} : both;
    EXPECT_EQ(names(), seen) << "the snapshot came before the role";
    realtime.send(Service::event(5, "TURN_CHANGED", {{"encounter", sessionEncounter(2)}}, std::nullopt, "s1"));
    ASSERT_TRUE(waitUntil([&] { return session->state().value().encounterOn("s1")->round() == 2; }));
    EXPECT_EQ(names(), seen);
    EXPECT_EQ(session->state().value().encounterOn("s1")->activeEntryId(), "e-amb")
        << "the round goes on; for a player the turn names no entry";
  }
}

TEST_F(CampaignSessionTest, ChangeMessagesEmitTheirChangesAndTableRulesAddCharactersWhenPartyHitPointsChange) {
  goLive();
  direct("MEMBERS_CHANGED");
  direct("SCENES_CHANGED");
  direct("CHARACTERS_CHANGED");
  direct("CONTENT_CHANGED");
  direct("TABLE_IMAGES_CHANGED");
  direct("BOOK_CHANGED", {{"userId", "u2"}});
  direct("SOMETHING_NEW", {{"x", 1}});
  EXPECT_EQ(changes,
            (std::vector<std::string>{"members", "scenes", "characters", "content", "tableImages", "book u2"}));

  changes.clear();
  direct("TABLE_RULES_CHANGED", {{"rules", {{"partyHitPoints", "DESCRIBED"}}}});  // the first: both
  direct("TABLE_RULES_CHANGED", {{"rules", {{"partyHitPoints", "DESCRIBED"}, {"rolling", "IN_APP"}}}});
  direct("TABLE_RULES_CHANGED", {{"rules", {{"partyHitPoints", "SHOWN"}}}});
  // Three messages give 2 + 1 + 2 changes. The first has no earlier rules to compare with and
  // counts as a change of party hit points, the second alters only "rolling", and the third goes
  // from DESCRIBED to SHOWN.
  EXPECT_EQ(changes, (std::vector<std::string>{"tableRules", "characters", "tableRules", "tableRules", "characters"}));
  ASSERT_TRUE(session->tableRules().has_value());
  EXPECT_EQ(session->tableRules()->partyHitPoints(), rules::PartyHitPointRule::shown);

  changes.clear();
  direct("MEMBER_PROFILE_CHANGED", {{"userId", "u2"}, {"displayName", "Wren"}, {"tableColor", "#AA3355"}});
  EXPECT_EQ(profiles, std::vector<std::string>{"u2 Wren"});
  EXPECT_EQ(changes, std::vector<std::string>{"members"});
}

TEST_F(CampaignSessionTest, ADirectMessageThatDoesNotReadChangesNothingAndLaterOnesStillCount) {
  goLive();
  direct("SESSION", {{"role", "PLAYER"}, {"activeSceneId", "s1"}, {"online", {"u1"}}});
  changes.clear();

  // No readable message here carries s9, u9 or the GM role, so finding one of them afterwards
  // would mean that a bad message had been applied in part.
  direct("SESSION", {{"role", "OWNER"}, {"activeSceneId", "s9"}, {"online", {"u9"}}});
  direct("SESSION", {{"role", "GM"}, {"activeSceneId", "s9"}});  // no "online"
  direct("PLAYER_CONNECTED", {{"user", "u2"}});
  direct("TABLE_RULES_CHANGED", {{"rules", "all of them"}});
  direct("MEMBER_PROFILE_CHANGED", {{"userId", "u2"}});
  EXPECT_EQ(session->role()->value(), CampaignRole::player);
  EXPECT_EQ(session->online()->value(), std::set<QString>{"u1"});
  EXPECT_EQ(session->activeSceneId()->value(), QString("s1"));
  EXPECT_FALSE(session->tableRules().has_value());
  EXPECT_TRUE(changes.empty() && profiles.empty() && pulls.empty());
  EXPECT_EQ(log.tail().filter("Unknown campaign role: OWNER").size(), 1);
  // One entry for each of the five unreadable messages. The FLUSH markers that `direct` sends
  // after them add none.
  EXPECT_EQ(log.tail().filter("couldn't read the direct message").size(), 5);

  direct("PLAYER_CONNECTED", {{"userId", "u2"}});
  EXPECT_EQ(session->online()->value(), (std::set<QString>{"u1", "u2"}));
}

TEST_F(CampaignSessionTest, PresenceEmptiesWhenTheConnectionDropsAndTheNextSessionFillsItAgain) {
  goLive();
  direct("SESSION", {{"role", "PLAYER"}, {"activeSceneId", "s1"}, {"online", {"u1", "u2"}}});
  EXPECT_EQ(wentLive, 1);

  realtime.drop();
  // The wait comes before the clock moves, because the retry is timed from the drop. Advancing
  // sooner could use up the time before a retry is pending.
  ASSERT_TRUE(waitUntil([&] { return session->status()->value() == RealtimeStatus::connecting; }));
  EXPECT_TRUE(session->online()->value().empty());

  clock->advance(RealtimeClient::backoffBase);
  ASSERT_TRUE(waitUntil([&] { return session->status()->value() == RealtimeStatus::live; }));
  EXPECT_EQ(wentLive, 2);
  // After a reconnect the service names another scene: that one is a move.
  direct("SESSION", {{"role", "PLAYER"}, {"activeSceneId", "s2"}, {"online", {"u1"}}});
  EXPECT_EQ(session->online()->value(), std::set<QString>{"u1"});
  // The drop cleared presence but not the active scene, so s2 is compared with the s1 held from
  // before and counts as a move.
  EXPECT_EQ(pulls, std::vector<std::string>{"s2"});
}

TEST_F(CampaignSessionTest, DisposingWithACommandInFlightLosesItQuietlyEvenWhenTheSessionGoesAtOnce) {
  goLive();
  auto outcome = command("a1");
  ASSERT_TRUE(waitUntil([&] { return realtime.commands().size() == 1; }));
  std::weak_ptr<CampaignSession> gone = session;
  bool disposed = false;
  auto dispose = [](std::shared_ptr<CampaignSession> target, bool& done) -> QCoro::Task<> {
    QCoro::Task<> stopping = target->dispose();
    target.reset();  // the last reference: the session object goes while its client stops
    co_await std::move(stopping);
    done = true;
  };
  // `exchange` leaves the fixture's pointer null, so the coroutine's parameter is the last strong
  // reference and TearDown has nothing to dispose.
  platform::detach(dispose(std::exchange(session, nullptr), disposed), "dispose", {});
  // True before the event loop turns again, since the coroutine runs past its reset up to its
  // first wait. Neither the command in flight nor the running disposal may keep the session alive
  // or touch it afterwards.
  EXPECT_TRUE(gone.expired());
  ASSERT_TRUE(waitUntil([&] { return disposed && outcome->has_value(); }));
  EXPECT_EQ(toString(**outcome), "CommandLost()");
  EXPECT_TRUE(notices.empty());
  ASSERT_TRUE(waitUntil([&] { return realtime.openConnections() == 0; }));
}

TEST_F(CampaignSessionTest, DisposingWithACommandInFlightRemovesItsFold) {
  goLive();
  auto outcome = command("a1");
  EXPECT_EQ(session->state().pendingCount(), 1u);
  await(session->dispose());
  ASSERT_TRUE(waitUntil([&] { return outcome->has_value(); }));
  EXPECT_EQ(toString(**outcome), "CommandLost()");
  EXPECT_EQ(session->state().pendingCount(), 0u);
  EXPECT_TRUE(areaIds(session->state().value()).empty());
  EXPECT_TRUE(notices.empty());
  // The state stays readable after disposal but the client is gone, so `direct`, which connects to
  // the client, cannot be used from here on.
  EXPECT_EQ(session->client(), nullptr);
  // A disposed session sends nothing.
  auto late = command("a2");
  // This command was not started as quiet, so it is the disposal alone that withholds its notice.
  ASSERT_TRUE(waitUntil([&] { return late->has_value(); }));
  EXPECT_EQ(toString(**late), "CommandRejected(Problem(NOT_CONNECTED: Not connected to the server))");
  EXPECT_TRUE(notices.empty());
}

}  // namespace
}  // namespace app
