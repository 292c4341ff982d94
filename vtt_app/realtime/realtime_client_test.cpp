/*
 * Runs a RealtimeClient against a loopback REST service, which answers its ticket requests, and a
 * loopback socket service whose onConnect script speaks first on a new connection. A test takes
 * the client live, sends frames or breaks the connection, moves the clock by hand and then
 * compares the recorded snapshots, outcomes, statuses and log lines. Frames and coroutines need
 * the event loop, so results are awaited before they are checked, and a time-out has to be pending
 * before the clock moves past it. The last test needs no service and looks only at how the socket
 * address is built.
 */
#include "vtt_app/realtime/realtime_client.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QRegularExpression>

#include "platform/state/fake_clock.h"
#include "testing/await.h"
#include "testing/loopback_session.h"
#include "testing/test_realtime_service.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/realtime/realtime_ticket.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::RealtimeConnection;
using testing_support::Reply;
using testing_support::TestRealtimeService;
using testing_support::waitUntil;
using Service = TestRealtimeService;

// What the session would see: snapshots and events in order. An event of type "BAD" fails to read.
struct ListenerRecorder final : RealtimeListener {
  std::vector<std::string> seen;
  // While true, snapshot() throws before it records anything, so a failed snapshot leaves no trace
  // in `seen`.
  bool failSnapshots = false;

  void snapshot(const base::Json& payload) override {
    if (failSnapshots) throw base::TypeError("snapshot unreadable");
    seen.push_back("snapshot " + payload.dump());
  }
  void event(const protocol::Envelope& envelope) override {
    // Throws ahead of the recording, so `seen` holds only what was applied. The next line reads
    // the sequence number unchecked and relies on the client passing on sequenced events alone.
    if (envelope.type() == "BAD") throw base::FormatError("bad event");
    seen.push_back("event " + std::to_string(*envelope.seq()));
  }
};

// A fresh connection gets a snapshot at `seq` and the synced message; a resumed one (lastSeq given) is up to
// date already and gets only the synced message at that number.
Service::ConnectScript liveAt(std::int64_t seq, std::string epoch = "e1") {
  // Captures by value: the script runs on later connections too, long after liveAt() has returned.
  return [seq, epoch](Service& service, const RealtimeConnection& connection) {
    if (const auto resumed = connection.queryValue("lastSeq")) {
      service.send(Service::synced(resumed->toLongLong(), epoch));
      return;
    }
    // The snapshot has to come first. A synced message goes live only when its number matches the
    // last one applied, and a fresh client has none until the snapshot sets it.
    service.send(Service::snapshot(seq, {{"scenes", 1}}));
    service.send(Service::synced(seq, epoch));
  };
}

class RealtimeClientTest : public LoopbackCampaignTest {
 protected:
  void SetUp() override { ASSERT_TRUE(startLoopback()); }

  // Stops the client while the fixture's members still exist, since the client holds pointers to
  // the recorder and the log. Tests that destroyed the client themselves leave nothing to stop.
  void TearDown() override {
    if (client) await(client->stop());
  }

  // Builds a client that is not started yet, so that the listeners below hear its first status
  // change. `jitter` is the constant the random source returns: 0 makes the delays exactly 500 ms,
  // 1000 ms and so on, and a negative value passes an empty function, which selects the client's
  // own engine.
  RealtimeClient& makeClient(double jitter = 0.0) {
    std::shared_ptr<const ApiClient> ticketApi = api;
    client = std::make_unique<RealtimeClient>(RealtimeClientOptions{
        .serviceAddress = rest.url(),
        .ticket = [ticketApi] { return realtimeTicket(ticketApi, "c1", std::nullopt); },
        .listener = &recorder,
        .transport = std::make_shared<IoRealtimeTransport>(clock, IoRealtimeTransportOptions{.log = &log}),
        .clock = clock,
        .random = jitter < 0 ? std::function<double()>() : [jitter] { return jitter; },
        .log = &log});
    statusListening =
        client->statusValue()->listen([this](RealtimeStatus status) { statuses.push_back(toString(status)); });
    QObject::connect(client.get(), &RealtimeClient::directReceived, [this](const protocol::Envelope& envelope) {
      // Counts the marker that flush() sends; other directs are ignored here.
      if (envelope.type() == "FLUSH") ++flushes;
    });
    return *client;
  }

  bool waitForStatus(RealtimeStatus status) {
    return waitUntil([&] { return client->status() == status; });
  }

  // Starts the client and waits for it to go live on its first connection.
  void goLive(std::int64_t seq = 4) {
    // The script must be in place before start(), because the first connection runs it. A client
    // made earlier by the test is kept. A failing ASSERT here returns from goLive() only, and the
    // test body carries on.
    realtime.onConnect = liveAt(seq);
    if (!client) makeClient();
    client->start();
    ASSERT_TRUE(waitForStatus(RealtimeStatus::live));
  }

  // Starts a command without waiting for it. The returned slot stays empty while the command is
  // pending and is shared, so the test and the waiting coroutine both hold it.
  std::shared_ptr<std::optional<CommandOutcome>> send(const QString& cmdId, const QString& type = "WALL_ADD") {
    auto outcome = std::make_shared<std::optional<CommandOutcome>>();
    keepOutcome(client->send(type, base::Json::object(), cmdId, QString("s1")), outcome);
    return outcome;
  }

  // Waits until the client has read every frame sent before.
  bool flush() {
    // Frames are read in order, so once this direct has been counted, everything sent before it on
    // the same connection has been handled. The count is taken before sending and compared, which
    // lets a test flush repeatedly.
    const int before = flushes;
    realtime.send(Service::direct("FLUSH"));
    return waitUntil([&] { return flushes > before; });
  }

  // The count runs over the whole test and all its connections, not just the latest one.
  bool waitForCommands(std::size_t count) {
    return waitUntil([&] { return realtime.commands().size() >= count; });
  }

  // Counts connections ever made, closed ones included: after one drop and one reconnect the
  // number is 2.
  bool waitForConnections(std::size_t count) {
    return waitUntil([&] { return realtime.connections().size() >= count; });
  }

  // Matches by substring, so "connected" also finds "connected (attempt 2)".
  QStringList logLines(const QString& containing) const { return log.tail().filter(containing); }

  // Declared before `client` and therefore destroyed after it: the listener must outlive the
  // client's run.
  ListenerRecorder recorder;
  std::unique_ptr<RealtimeClient> client;
  // Every status change since makeClient(), in order. The initial offline is not in it, as only
  // changes are heard.
  std::vector<QString> statuses;
  platform::Subscription statusListening;
  int flushes = 0;
};

TEST_F(RealtimeClientTest, GoesLiveAppliesEventsOnceAndResumesFromTheLastOneWithTheEpoch) {
  goLive(4);
  const RealtimeConnection& first = *realtime.connections().front();
  EXPECT_EQ(first.path, "/ws");
  EXPECT_EQ(first.query.toString(), "ticket=ticket-1");
  EXPECT_EQ(rest.requests("POST", "/api/realtime/ticket").front().json().dump(), R"({"campaignId":"c1"})");

  // With 4 as the last number, the first 5 is applied, the second 5 is a duplicate and is skipped,
  // and 6 follows on. Each number is therefore recorded once.
  for (int seq : {5, 5, 6}) realtime.send(Service::event(seq, "TOKEN_MOVED"));
  ASSERT_TRUE(waitUntil([&] { return client->lastSeq() == 6; }));
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{R"(snapshot {"scenes":1})", "event 5", "event 6"}));
  EXPECT_EQ(client->epoch(), "e1");

  realtime.drop();
  ASSERT_TRUE(waitForStatus(RealtimeStatus::connecting));
  // The status changes before the back-off wait is known to have begun. Waiting for the log line
  // keeps the clock from moving ahead of the timer it is meant to fire.
  ASSERT_TRUE(waitUntil([&] { return !logLines("reconnect attempt 1 in 500ms").isEmpty(); }));
  // With jitter 0 the first delay is exactly 500 ms: at 499 ms there must still be one connection,
  // and the last millisecond opens the second.
  clock->advance(499ms);
  QCoreApplication::processEvents();
  EXPECT_EQ(realtime.connections().size(), 1u);
  clock->advance(1ms);
  ASSERT_TRUE(waitForStatus(RealtimeStatus::live));
  // A ticket is good for one connection, so the reconnect fetches a second one. It resumes from 6,
  // the last event applied, not from 4, the number of the snapshot.
  EXPECT_EQ(realtime.latest()->query.toString(), "ticket=ticket-2&lastSeq=6&epoch=e1");
  EXPECT_EQ(recorder.seen.size(), 3u);  // resumed: no second snapshot
  EXPECT_EQ(statuses, (std::vector<QString>{"connecting", "syncing", "live", "connecting", "syncing", "live"}));
  EXPECT_EQ(logLines("connected").size(), 2);
  EXPECT_EQ(logLines("connected (attempt 2)").size(), 1);
  // Ticket texts start with "ticket-", so an empty result shows that no log line gave one away.
  EXPECT_TRUE(logLines("ticket-").isEmpty());
}

TEST_F(RealtimeClientTest, ASequenceGapOrAnEventBeforeAnySnapshotReconnectsToResume) {
  goLive(4);
  realtime.send(Service::event(5, "TOKEN_MOVED"));
  // 7 after 5 leaves 6 missing. Applying it would lose an event for good, so the client drops the
  // connection and keeps 5 as the point to resume from.
  realtime.send(Service::event(7, "TOKEN_MOVED"));
  realtime.send(Service::event(6, "TOKEN_MOVED"));  // after the gap, on a connection being closed: unheard
  ASSERT_TRUE(waitForStatus(RealtimeStatus::connecting));
  EXPECT_EQ(recorder.seen.back(), "event 5");

  // The resumed connection sends an event before its synced message: 6 follows 5 and is applied.
  realtime.onConnect = [](Service& service, const RealtimeConnection&) {
    service.send(Service::event(6, "TOKEN_MOVED"));
    // The number matches because event 6 was applied just before; the new epoch replaces "e1" in
    // the client.
    service.send(Service::synced(6, "e2"));
  };
  clock->advance(500ms);
  ASSERT_TRUE(waitForStatus(RealtimeStatus::live));
  EXPECT_EQ(realtime.latest()->queryValue("lastSeq"), "5");
  EXPECT_EQ(recorder.seen.back(), "event 6");
  EXPECT_EQ(client->epoch(), "e2");

  // A synced message that does not match the last event resumes again.
  realtime.onConnect = [](Service& service, const RealtimeConnection&) { service.send(Service::synced(9, "e2")); };
  // The script is replaced before the drop so that the next connection gets it. Its synced message
  // says 9 while the client stands at 6, so events 7 to 9 are missing and the client closes
  // instead of going live.
  realtime.drop();
  ASSERT_TRUE(waitForStatus(RealtimeStatus::connecting));
  clock->advance(500ms);
  ASSERT_TRUE(waitForConnections(3));
  ASSERT_TRUE(waitUntil([&] { return realtime.openConnections() == 0; }));
  EXPECT_EQ(realtime.latest()->queryValue("lastSeq"), "6");
  EXPECT_NE(client->status(), RealtimeStatus::live);
}

TEST_F(RealtimeClientTest, AnEventBeforeTheFirstSnapshotAsksForASnapshot) {
  // Event 1 has no known number to follow, so it is not applied even though it would be the first.
  // lastSeq stays unset, the next address carries none, and liveAt(3) then answers with a full
  // snapshot.
  realtime.onConnect = [](Service& service, const RealtimeConnection&) { service.send(Service::event(1, "X")); };
  makeClient();
  client->start();
  ASSERT_TRUE(waitForConnections(1));
  ASSERT_TRUE(waitUntil([&] { return !logLines("closed before going live").isEmpty(); }));
  realtime.onConnect = liveAt(3);
  clock->advance(500ms);
  ASSERT_TRUE(waitForStatus(RealtimeStatus::live));
  EXPECT_FALSE(realtime.latest()->queryValue("lastSeq"));
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{R"(snapshot {"scenes":1})"}));
}

TEST_F(RealtimeClientTest, AcksCompleteOnlyOnceTheirEventIsApplied) {
  goLive(8);
  auto waiting = send("c1");
  auto atOnce = send("c2");
  auto eventFirst = send("c3");
  ASSERT_TRUE(waitForCommands(3));

  // The last event applied is 8, so an ack naming 9 has to wait for event 9. The ack for c2 names
  // no number, has nothing to wait for and completes at once with 0.
  realtime.send(Service::ack("c1", 9, base::Json{{"id", "w1"}}));
  realtime.send(Service::ack("c2", std::nullopt));
  ASSERT_TRUE(waitUntil([&] { return atOnce->has_value(); }));
  EXPECT_EQ(**atOnce, CommandOutcome(CommandAcked{0, std::nullopt}));
  // The ack for c1 was sent before the one for c2, so it has been read by now: c1 is pending
  // because of its event, not because its ack is still on the way.
  EXPECT_FALSE(waiting->has_value());

  // Event 9 releases c1 with the result its ack brought. Event 10 carries the id c3 and settles
  // that command before any ack, so the outcome has no result and the ack that follows changes
  // nothing.
  realtime.send(Service::event(9, "WALLS_ADDED", base::Json::object(), "c1"));
  realtime.send(Service::event(10, "WALLS_ADDED", base::Json::object(), "c3"));
  realtime.send(Service::ack("c3", 10, base::Json{{"late", true}}));
  ASSERT_TRUE(waitUntil([&] { return waiting->has_value() && eventFirst->has_value(); }));
  EXPECT_EQ(**waiting, CommandOutcome(CommandAcked{9, base::Json{{"id", "w1"}}}));
  EXPECT_EQ(**eventFirst, CommandOutcome(CommandAcked{10, std::nullopt}));
  EXPECT_EQ(toString(**waiting), R"(CommandAcked(9, {"id":"w1"}))");

  // A second command under an id still pending takes its answers; the first can no longer be told apart.
  auto replaced = send("c5");
  auto replacing = send("c5");
  ASSERT_TRUE(waitUntil([&] { return replaced->has_value(); }));
  EXPECT_EQ(**replaced, CommandOutcome(CommandUnknown{}));
  EXPECT_FALSE(replacing->has_value());

  auto rejected = send("c4");
  // Six in all: c1, c2, c3, c5 twice and c4. The replaced c5 was sent as well.
  ASSERT_TRUE(waitForCommands(6));
  realtime.send(Service::reject("c4", "WALL_INVALID", "Too short"));
  ASSERT_TRUE(waitUntil([&] { return rejected->has_value(); }));
  ASSERT_TRUE(std::holds_alternative<CommandRejected>(**rejected));
  EXPECT_EQ(std::get<CommandRejected>(**rejected).problem.code(), "WALL_INVALID");
  EXPECT_EQ(toString(**rejected), "CommandRejected(Problem(WALL_INVALID: Too short))");
}

TEST_F(RealtimeClientTest, WritesCommandAndTransientEnvelopesAndPassesDirectsAndTransientsOn) {
  goLive(4);
  std::vector<std::string> directs;
  std::vector<std::string> transients;
  QObject::connect(client.get(), &RealtimeClient::directReceived,
                   [&](const protocol::Envelope& envelope) { directs.push_back(*envelope.type()); });
  QObject::connect(client.get(), &RealtimeClient::transientReceived,
                   [&](const protocol::Envelope& envelope) { transients.push_back(*envelope.type()); });

  auto outcome = send("c1");
  EXPECT_TRUE(client->sendTransient("PING", {{"x", 1.5}}, "s1"));
  const double notANumber = std::numeric_limits<double>::quiet_NaN();
  // JSON has no NaN, so this transient is not handed to the socket. That is why three frames are
  // awaited below and not four.
  EXPECT_FALSE(client->sendTransient("PING", {{"x", notANumber}}, "s1"));
  auto automatic = std::make_shared<std::optional<CommandOutcome>>();
  keepOutcome(client->send("FOG_CLEAR", base::Json::object()), automatic);
  ASSERT_TRUE(waitUntil([&] { return realtime.latest()->frames.size() == 3; }));
  const auto& frames = realtime.latest()->frames;
  EXPECT_EQ(frames[0].dump(), R"({"v":9,"kind":"command","type":"WALL_ADD","cmdId":"c1","sceneId":"s1","payload":{}})");
  EXPECT_EQ(frames[1].dump(), R"({"v":9,"kind":"transient","type":"PING","sceneId":"s1","payload":{"x":1.5}})");
  const std::string generated = frames[2]["cmdId"];
  // A UUID as text without braces: 32 hexadecimal digits and 4 hyphens.
  EXPECT_EQ(generated.size(), 36u);
  EXPECT_FALSE(frames[2].contains("sceneId"));

  realtime.send(Service::direct("SESSION", {{"role", "GM"}}));
  // Only a transient that the service stamped with its sender is passed on.
  realtime.send(Service::transient("PING", "s1", {{"x", 1.0}, {"y", 2.0}}));
  // The sender is absent in the transient above, empty here and not a string in the next; these
  // are the three dropped. The last PING names "u2" and is passed on. As it comes after them, its
  // arrival shows that the others were handled.
  realtime.send(Service::transient("RULER", "s1", {{"userId", ""}}));
  realtime.send(Service::transient("TOKEN_DRAGGING", "s1", {{"userId", 7}}));
  realtime.send(Service::transient("PING", "s1", {{"x", 1.0}, {"y", 2.0}, {"userId", "u2"}}));
  realtime.send(Service::heartbeat());
  ASSERT_TRUE(waitUntil([&] { return !directs.empty() && !transients.empty(); }));
  EXPECT_EQ(directs, (std::vector<std::string>{"SESSION"}));
  EXPECT_EQ(transients, (std::vector<std::string>{"PING"}));
  EXPECT_EQ(logLines("dropped a transient without a sender").size(), 3);
  EXPECT_EQ(client->status(), RealtimeStatus::live);
}

TEST_F(RealtimeClientTest, FramesThatAreNotEnvelopesAreSkippedWithoutEndingTheSession) {
  goLive(4);
  realtime.sendText("[]");
  realtime.sendText(R"({"kind":"Event"})");
  // Event 5 still follows 4: a skipped frame does not touch the sequence, so no reconnect is
  // needed.
  realtime.send(Service::event(5, "TOKEN_MOVED"));
  ASSERT_TRUE(waitUntil([&] { return client->lastSeq() == 5; }));
  EXPECT_EQ(recorder.seen.back(), "event 5");
  EXPECT_EQ(realtime.connections().size(), 1u);
  EXPECT_EQ(client->status(), RealtimeStatus::live);
  EXPECT_EQ(logLines("dropped a frame that is not an envelope").size(), 2);
  // The reader's error stays visible although the status is live, because no synced message has
  // come since to clear it.
  ASSERT_TRUE(client->lastError());
  EXPECT_THROW(std::rethrow_exception(client->lastError()), base::FormatError);
}

TEST_F(RealtimeClientTest, AnUnreadableEventDropsTheConnectionAndTheNextOneAsksForASnapshot) {
  goLive(4);
  realtime.send(Service::event(5, "BAD"));
  ASSERT_TRUE(waitForStatus(RealtimeStatus::connecting));
  // The listener failed on event 5, so its state may be half changed. Forgetting the number makes
  // the next connection ask for a snapshot rather than resume on top of that state.
  EXPECT_FALSE(client->lastSeq());
  EXPECT_THROW(std::rethrow_exception(client->lastError()), base::FormatError);
  EXPECT_EQ(logLines("couldn't apply a event message, resyncing: bad event").size(), 1);
  ASSERT_TRUE(waitUntil([&] { return logLines("reconnect attempt 1 in 500ms").size() == 1; }));

  // The snapshot brings the table to the service's state; a second bad event right after going live
  // keeps the back-off growing instead of starting it over.
  realtime.onConnect = [](Service& service, const RealtimeConnection&) {
    service.send(Service::snapshot(5, {{"scenes", 2}}));
    service.send(Service::synced(5, "e1"));
    service.send(Service::event(6, "BAD"));
  };
  clock->advance(500ms);
  // The connection in between did go live, yet this is attempt 2 and the delay is 500 ms doubled.
  // Starting over would retry every 500 ms for as long as the event stays unreadable.
  ASSERT_TRUE(waitUntil([&] { return logLines("reconnect attempt 2 in 1000ms").size() == 1; }));
  EXPECT_FALSE(realtime.latest()->queryValue("lastSeq"));

  realtime.onConnect = liveAt(6);
  clock->advance(1000ms);
  ASSERT_TRUE(waitForStatus(RealtimeStatus::live));
  EXPECT_FALSE(realtime.latest()->queryValue("lastSeq"));
  EXPECT_EQ(client->lastSeq(), 6);
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{R"(snapshot {"scenes":1})", R"(snapshot {"scenes":2})",
                                                     R"(snapshot {"scenes":1})"}));
}

TEST_F(RealtimeClientTest, ASnapshotThatCannotBeAppliedForgetsTheSequenceAndReconnects) {
  goLive(4);
  recorder.failSnapshots = true;
  realtime.send(Service::snapshot(10));
  ASSERT_TRUE(waitForStatus(RealtimeStatus::connecting));
  EXPECT_FALSE(client->lastSeq());
  EXPECT_THROW(std::rethrow_exception(client->lastError()), base::TypeError);
  // Must be cleared before the clock moves, or the snapshot of the next connection would fail as
  // well.
  recorder.failSnapshots = false;
  clock->advance(500ms);
  ASSERT_TRUE(waitForStatus(RealtimeStatus::live));
  EXPECT_FALSE(realtime.latest()->queryValue("lastSeq"));
  EXPECT_FALSE(client->lastError());  // synced clears it
}

// One way for the connection to come back after a drop, and what it makes of a command that was
// sent but not answered.
struct DropCase {
  const char* name;
  bool snapshot;
  // The `complete` mark of the synced message; nullopt leaves it out.
  std::optional<bool> complete;
  bool committed;
  CommandOutcome expected;
};

// A command named in the committed list is acked. Otherwise, after a resume or with a list marked
// complete, its absence means it was lost. After a snapshot without that mark the absence proves
// nothing, so the outcome is unknown.
TEST_F(RealtimeClientTest, SyncedSettlesTheCommandsThatADropLeftOpen) {
  const std::vector<DropCase> cases = {
      {"resumed, not committed", false, std::nullopt, false, CommandLost{}},
      {"snapshot, complete absent", true, std::nullopt, false, CommandUnknown{}},
      {"snapshot, complete", true, true, false, CommandLost{}},
      {"committed", false, std::nullopt, true, CommandAcked{4, std::nullopt}},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new client has no lastSeq, so each case starts from the snapshot at 4 and not from where
    // the case before ended.
    client.reset();
    realtime.onConnect = liveAt(4);
    makeClient();
    client->start();
    ASSERT_TRUE(waitForStatus(RealtimeStatus::live));
    // The service keeps counting commands across the cases, so the wait below is relative to this
    // number.
    const std::size_t before = realtime.commands().size();
    auto open = send("open");
    auto acked = send("acked");
    ASSERT_TRUE(waitForCommands(before + 2));
    realtime.send(Service::ack("acked", 5));  // its event has not come: stays pending over the drop
    // The ack must have been read before the drop. Otherwise "acked" would be just another
    // unanswered command, and the synced message would settle it like "open".
    ASSERT_TRUE(flush());

    realtime.onConnect = [c](Service& service, const RealtimeConnection&) {
      if (c.snapshot) service.send(Service::snapshot(4));
      std::vector<std::string> committed;
      if (c.committed) committed.push_back("open");
      service.send(Service::synced(4, "e1", committed, c.complete));
    };
    realtime.drop();
    ASSERT_TRUE(waitForStatus(RealtimeStatus::connecting));
    clock->advance(500ms);
    ASSERT_TRUE(waitUntil([&] { return open->has_value(); }));
    EXPECT_EQ(**open, c.expected) << toString(**open).toStdString();
    EXPECT_FALSE(acked->has_value());
    // The event carries no command id. It settles "acked" by its number alone: the ack read before
    // the drop named 5, and that is kept across the reconnect.
    realtime.send(Service::event(5, "WALLS_ADDED"));
    ASSERT_TRUE(waitUntil([&] { return acked->has_value(); }));
    EXPECT_EQ(**acked, CommandOutcome(CommandAcked{5, std::nullopt}));
    await(client->stop());
  }
}

TEST_F(RealtimeClientTest, CommandsTimeOutConnectedOrNotAndAreRefusedWhileNotLive) {
  makeClient();
  // The client has not been started, so the answer comes at once without a timer or a frame.
  const CommandOutcome notConnected = await(client->send("WALL_ADD", base::Json::object()));
  EXPECT_EQ(notConnected, CommandOutcome(CommandRejected{notConnectedProblem()}));
  EXPECT_EQ(toString(notConnected), "CommandRejected(Problem(NOT_CONNECTED: Not connected to the server))");
  EXPECT_FALSE(client->sendTransient("PING", base::Json::object(), "s1"));

  goLive(4);
  auto silent = send("c1");
  ASSERT_TRUE(waitForCommands(1));
  realtime.onConnect = nullptr;  // the next connection never goes live
  realtime.drop();
  ASSERT_TRUE(waitForStatus(RealtimeStatus::connecting));
  // The clock has not moved since the command was sent, so 19,999 ms is one short of its 20 s. The
  // drop and the reconnects in between neither stop nor restart that timer.
  clock->advance(19'999ms);
  QCoreApplication::processEvents();
  EXPECT_FALSE(silent->has_value());
  clock->advance(1ms);
  ASSERT_TRUE(waitUntil([&] { return silent->has_value(); }));
  EXPECT_EQ(**silent, CommandOutcome(CommandTimedOut{}));
  // The command went out once; a reconnect does not send it again.
  EXPECT_EQ(realtime.commands().size(), 1u);
}

TEST_F(RealtimeClientTest, BacksOffWithDoublingJitteredDelaysUpToTheCap) {
  // A 500 counts as passing trouble and is retried, unlike the 404 in the next test.
  rest.on("POST", "/api/realtime/ticket", Reply::problem(500, "INTERNAL", "Down"));
  makeClient(-1);  // the client's own random source
  client->start();
  std::vector<std::int64_t> delays;
  const QRegularExpression pattern("reconnect attempt (\\d+) in (\\d+)ms");
  for (int attempt = 1; attempt <= 7; ++attempt) {
    // The line shows that the wait has begun and how long it is; the clock then moves by exactly
    // that delay, which starts the next attempt.
    ASSERT_TRUE(waitUntil([&] { return logLines(QString("reconnect attempt %1 in").arg(attempt)).size() == 1; }));
    const auto match = pattern.match(logLines(QString("reconnect attempt %1 in").arg(attempt)).front());
    delays.push_back(match.captured(2).toLongLong());
    clock->advance(std::chrono::milliseconds(delays.back()));
  }
  // Delay n lies between min(500 * 2^(n-1), 15000) ms and 1.5 times that. The sixth would be
  // 16000, is cut to 15000 and then stretched up to 22500: the cap comes before the jitter, so a
  // delay may exceed it.
  const std::vector<std::pair<std::int64_t, std::int64_t>> ranges = {
      {500, 750}, {1000, 1500}, {2000, 3000}, {4000, 6000}, {8000, 12000}, {15000, 22500}, {15000, 22500}};
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    EXPECT_GE(delays[i], ranges[i].first) << i;
    EXPECT_LE(delays[i], ranges[i].second) << i;
  }
  // Eight failures: the first try and the seven retries.
  ASSERT_TRUE(waitUntil([&] { return logLines(" INTERNAL").filter("no ticket: ").size() == 8; }));
  EXPECT_THROW(std::rethrow_exception(client->lastError()), ApiProblem);
  EXPECT_EQ(client->status(), RealtimeStatus::connecting);

  // retryNow cuts the wait short and starts counting again.
  client->retryNow();
  // The clock stands still here, so only retryNow() can have started this try. Attempt 1 appears a
  // second time because the count began again.
  ASSERT_TRUE(waitUntil([&] { return logLines("reconnect attempt 1 in").size() == 2; }));
}

TEST_F(RealtimeClientTest, ATicketAnswered404OrAnUnsupportedVersionRefusesForGood) {
  rest.on("POST", "/api/realtime/ticket", Reply::problem(404, "NOT_FOUND", "No such campaign"));
  makeClient();
  client->start();
  ASSERT_TRUE(waitForStatus(RealtimeStatus::refused));
  EXPECT_TRUE(logLines("reconnect attempt").isEmpty());
  EXPECT_EQ(logLines(" NOT_FOUND").filter("no ticket: ").size(), 1);
  client->retryNow();
  // Neither call brings a refused client back: the service has still seen one ticket request.
  client->start();
  QCoreApplication::processEvents();
  EXPECT_EQ(rest.requests("POST", "/api/realtime/ticket").size(), 1u);
  EXPECT_EQ(client->status(), RealtimeStatus::refused);

  // An error envelope refuses too, once its connection has ended.
  client.reset();
  realtime.handOutTickets();
  // The client was reset above, so goLive() makes a new one; the refused one would not start
  // again.
  goLive(4);
  realtime.send(Service::error("UNSUPPORTED_VERSION", "Update the app"));
  // The loop ends as soon as the error is read, but the status stays live until the connection is
  // gone. Hence isRunning() is awaited first and refused only after the close.
  ASSERT_TRUE(waitUntil([&] { return !client->isRunning(); }));
  EXPECT_EQ(client->status(), RealtimeStatus::live);
  realtime.close();
  ASSERT_TRUE(waitForStatus(RealtimeStatus::refused));
  EXPECT_THROW(std::rethrow_exception(client->lastError()), protocol::Problem);
}

TEST_F(RealtimeClientTest, TheWatchdogClosesASilentConnection) {
  goLive(4);
  clock->advance(44s);
  realtime.send(Service::heartbeat());
  // The heartbeat must be read while the clock still stands at 44 s, as the 45 s count again from
  // the moment a message is read. Unread, it would leave the watchdog to fire one second into the
  // next step.
  ASSERT_TRUE(flush());
  clock->advance(44s);  // 88 s since going live, 44 s since the heartbeat
  QCoreApplication::processEvents();
  EXPECT_EQ(realtime.openConnections(), 1u);
  clock->advance(1s);
  ASSERT_TRUE(waitUntil([&] { return realtime.openConnections() == 0; }));
  EXPECT_EQ(logLines("no message for 45 s").size(), 1);
  clock->advance(500ms);
  ASSERT_TRUE(waitForStatus(RealtimeStatus::live));
  EXPECT_EQ(realtime.connections().size(), 2u);
}

TEST_F(RealtimeClientTest, ALongGapBetweenSleepChecksReconnectsAtOnce) {
  goLive(4);
  clock->advance(20s);  // ticks 5 s apart: no sleep
  QCoreApplication::processEvents();
  EXPECT_EQ(realtime.connections().size(), 1u);
  // Moves the wall time without running timers, as when the machine sleeps. The next tick then
  // finds 20 + 5 = 25 s since the last one, over the 15 s limit.
  clock->advanceWallClock(20s);
  clock->advance(5s);  // this tick sees 25 s
  ASSERT_TRUE(waitForConnections(2));
  ASSERT_TRUE(waitForStatus(RealtimeStatus::live));
  // No back-off was logged: waking reconnects directly and resumes from the last number.
  EXPECT_TRUE(logLines("reconnect attempt").isEmpty());
  EXPECT_EQ(realtime.latest()->queryValue("lastSeq"), "4");
}

TEST_F(RealtimeClientTest, StopSettlesCommandsInFlightAsLostAndEndsOffline) {
  goLive(4);
  auto first = send("c1");
  auto second = send("c2");
  ASSERT_TRUE(waitForCommands(2));
  await(client->stop());
  EXPECT_EQ(client->status(), RealtimeStatus::offline);
  // Stopping settles the commands, but the coroutines waiting for them may resume later, so their
  // slots are awaited.
  ASSERT_TRUE(waitUntil([&] { return first->has_value() && second->has_value(); }));
  EXPECT_EQ(**first, CommandOutcome(CommandLost{}));
  EXPECT_EQ(**second, CommandOutcome(CommandLost{}));
  ASSERT_TRUE(waitUntil([&] { return realtime.openConnections() == 0; }));
  EXPECT_EQ(statuses.back(), "offline");
}

TEST_F(RealtimeClientTest, DestroyingTheClientEndsItsRunWithoutWaiting) {
  goLive(4);
  auto inFlight = send("c1");
  ASSERT_TRUE(waitForCommands(1));
  int told = 0;
  // Holds the observable beyond the client's life to show that destroying the client tells its
  // listeners nothing, not even offline.
  const platform::Subscription telling = client->statusValue()->listen([&](RealtimeStatus) { ++told; });
  client.reset();
  ASSERT_TRUE(waitUntil([&] { return inFlight->has_value() && realtime.openConnections() == 0; }));
  EXPECT_EQ(**inFlight, CommandOutcome(CommandLost{}));
  // A leftover reconnect would succeed with this script and show up as a second connection. One
  // minute is longer than the back-off, the command time-out and the watchdog.
  realtime.onConnect = liveAt(4);
  clock->advance(1min);  // no timer of the old client is left to reconnect
  QCoreApplication::processEvents();
  EXPECT_EQ(realtime.connections().size(), 1u);
  EXPECT_EQ(told, 0);
}

TEST(RealtimeClientAddressTest, ResolvesWsBelowTheServiceAddress) {
  struct Silent final : RealtimeListener {
    void snapshot(const base::Json&) override {}
    void event(const protocol::Envelope&) override {}
  } listener;
  struct Never final : RealtimeTransport {
    QCoro::Task<std::shared_ptr<RealtimeSocket>> connect(QUrl) override { throw RealtimeSocketError("no"); }
  };
  const auto address = [&](const QString& service) {
    RealtimeClient client({.serviceAddress = QUrl(service),
                           .ticket = []() -> QCoro::Task<QString> { co_return QString(); },
                           .listener = &listener,
                           .transport = std::make_shared<Never>(),
                           .clock = std::make_shared<platform::FakeClock>()});
    // The ticket holds characters with a meaning in a query. Unescaped, "&" would end the value
    // and "+" could be read as a space; they must come out as %26 and %2B, and "=" as %3D.
    return client.socketAddress("a+b&c=").toString(QUrl::FullyEncoded);
  };
  EXPECT_EQ(address("https://vtt.example/app/"), "wss://vtt.example/app/ws?ticket=a%2Bb%26c%3D");
  EXPECT_EQ(address("http://127.0.0.1:8080/"), "ws://127.0.0.1:8080/ws?ticket=a%2Bb%26c%3D");
  // Without the closing slash "app" is the last path segment, and resolving the relative "ws"
  // replaces it. The service address needs the slash to keep its path.
  EXPECT_EQ(address("https://vtt.example/app"), "wss://vtt.example/ws?ticket=a%2Bb%26c%3D");
}

}  // namespace
}  // namespace app
