/*
 * Runs the real transport against a WebSocket service on this machine. Network events are waited
 * for with `waitUntil`, while time-outs run on a fake clock that a test advances by hand, so ten
 * seconds pass at once.
 */
#include "vtt_app/realtime/realtime_transport.h"

#include <gtest/gtest.h>

#include <QTcpServer>

#include "platform/state/fake_clock.h"
#include "testing/await.h"
#include "testing/test_realtime_service.h"
#include "vtt_app/diagnostics/app_log.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::TestRealtimeService;
using testing_support::waitUntil;

// The handlers capture `this`, so a `Heard` must stay in place for as long as the socket can
// deliver to it.
struct Heard {
  std::vector<QString> messages;
  bool closed = false;
  std::exception_ptr error;

  RealtimeSocketHandlers handlers() {
    return {.onMessage = [this](const QString& text) { messages.push_back(text); },
            .onError = [this](std::exception_ptr e) { error = e; },
            .onClosed = [this] { closed = true; }};
  }
};

class RealtimeTransportTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rest.start()); }

  // The ticket in the query lets a test check both that it reaches the service and that it stays
  // out of the log.
  QUrl socketAddress() const {
    QUrl address = rest.url().resolved(QUrl("ws?ticket=t1"));
    address.setScheme("ws");
    return address;
  }

  IoRealtimeTransport transport(std::size_t maxFrameBytes = 1024) {
    return IoRealtimeTransport(clock, {.maxFrameBytes = maxFrameBytes, .log = &log});
  }

  testing_support::TestService rest;
  TestRealtimeService realtime{rest};
  std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
  AppLog log;
};

TEST_F(RealtimeTransportTest, DeliversTextFramesInOrderAndDropsBinaryAndOversizedOnes) {
  realtime.onConnect = [](TestRealtimeService& service, const testing_support::RealtimeConnection&) {
    service.sendText("{}");  // sent before the client listens: kept for it
    service.sendBinary("binary");
    // One character over the limit of 1024.
    service.sendText(QString(1025, 'x'));
    service.sendText(QString(400, QChar(0x20AC)));  // 400 UTF-16 units, 1200 UTF-8 bytes
    service.sendText("[1]");
  };
  // The temporary transport lives until `await` returns; the socket has its own copy of the
  // options and its own share of the clock.
  std::shared_ptr<RealtimeSocket> socket = await(transport().connect(socketAddress()));
  ASSERT_EQ(realtime.connections().size(), 1u);
  EXPECT_EQ(realtime.latest()->path, "/ws");
  EXPECT_EQ(realtime.latest()->queryValue("ticket"), "t1");

  Heard heard;
  socket->listen(heard.handlers());
  // "[1]" was sent last, so once it is here the frames before it have been dealt with and the
  // exact comparison is fair.
  ASSERT_TRUE(waitUntil([&] { return heard.messages.size() >= 2; }));
  EXPECT_EQ(heard.messages, (std::vector<QString>{"{}", "[1]"}));
  const QStringList lines = log.tail();
  // One line for the 1025 characters, one for the 1200 bytes. The binary frame leaves none, as the
  // socket connects no handler to binary messages.
  EXPECT_EQ(lines.filter("dropped a frame over 1024 bytes").size(), 2);
  EXPECT_TRUE(lines.filter("ticket").isEmpty());

  socket->send(R"({"kind":"transient"})");
  ASSERT_TRUE(waitUntil([&] { return !realtime.latest()->frames.empty(); }));
  EXPECT_EQ(realtime.latest()->frames.front(), base::Json({{"kind", "transient"}}));

  realtime.close();
  ASSERT_TRUE(waitUntil([&] { return heard.closed || heard.error; }));
  EXPECT_THROW(socket->send("{}"), RealtimeSocketError);
  await(socket->close());  // already closed: completes at once
}

TEST_F(RealtimeTransportTest, ClosingWaitsForTheCloseAndReportsTheEnd) {
  std::shared_ptr<RealtimeSocket> socket = await(transport().connect(socketAddress()));
  Heard heard;
  socket->listen(heard.handlers());
  // The fake clock stands still here, so it is the disconnect and not the time limit that
  // completes the close.
  await(socket->close());
  ASSERT_TRUE(waitUntil([&] { return !realtime.latest()->open; }));
  ASSERT_TRUE(waitUntil([&] { return heard.closed || heard.error; }));
}

TEST_F(RealtimeTransportTest, ARefusedConnectionFails) {
  // Built while the service still runs; after the stop nothing answers there.
  QUrl address = socketAddress();
  rest.stop();
  EXPECT_THROW(await(transport().connect(address)), RealtimeSocketError);
}

TEST_F(RealtimeTransportTest, AConnectionThatNeverOpensTimesOutOnTheClock) {
  QTcpServer silent;  // accepts, never answers the upgrade
  // Port 0 lets the system pick a free one, read back below.
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  QUrl address(QStringLiteral("ws://127.0.0.1:%1/ws?ticket=t1").arg(silent.serverPort()));
  // Three states: empty while connecting, a null pointer once connected, and an exception once
  // failed.
  auto connecting = std::make_shared<std::optional<std::exception_ptr>>();
  // The transport is taken by value, so the coroutine frame keeps it alive while its `connect` is
  // suspended.
  auto run = [](IoRealtimeTransport transport, QUrl address,
                std::shared_ptr<std::optional<std::exception_ptr>> outcome) -> QCoro::Task<> {
    try {
      co_await transport.connect(address);
      *outcome = nullptr;
    } catch (...) {
      *outcome = std::current_exception();
    }
  };
  run(transport(), address, connecting);
  ASSERT_TRUE(waitUntil([&] { return silent.hasPendingConnections(); }));
  // One millisecond short of the default limit of 10000 ms.
  clock->advance(9999ms);
  // Gives a failure that came too early the chance to show before the check.
  QCoreApplication::processEvents();
  EXPECT_FALSE(connecting->has_value());
  clock->advance(1ms);
  ASSERT_TRUE(waitUntil([&] { return connecting->has_value(); }));
  // The first star reaches the optional and the second the exception pointer, which is null if the
  // connection had opened.
  ASSERT_TRUE(**connecting);
  try {
    std::rethrow_exception(**connecting);
  } catch (const RealtimeTimeout& timeout) {
    EXPECT_EQ(timeout.limit(), 10s);
    EXPECT_STREQ(timeout.what(), "Timed out after 10000 ms");
  }
}

}  // namespace
}  // namespace app
