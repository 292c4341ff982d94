#pragma once
// For the app's tests: a campaign session's realtime clients made the way the app makes them, against the
// loopback service at `address`, with tickets from `api`, a fixed jitter and the given clock and log; and a
// fixture that runs that service for the clients and sessions of campaign "c1". Header-only: only the app's
// test binary, which links the app, includes it.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QNetworkAccessManager>
#include <QUrl>
#include <memory>
#include <optional>

#include "platform/state/clock.h"
#include "platform/state/fake_clock.h"
#include "testing/await.h"
#include "testing/test_realtime_service.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_ticket.h"
#include "vtt_app/realtime/realtime_transport.h"

namespace app {

inline CampaignSession::ClientFactory loopbackClients(std::shared_ptr<const ApiClient> api, QUrl address,
                                                      std::shared_ptr<platform::Clock> clock, AppLog* log) {
  return
      [api = std::move(api), address = std::move(address), clock = std::move(clock), log](CampaignSession& listener) {
        return std::make_unique<RealtimeClient>(RealtimeClientOptions{
            .serviceAddress = address,
            .ticket = [api] { return realtimeTicket(api, "c1", std::nullopt); },
            .listener = &listener,
            .transport = std::make_shared<IoRealtimeTransport>(clock, IoRealtimeTransportOptions{.log = log}),
            .clock = clock,
            .random = [] { return 0.0; },
            .log = log});
      };
}

// The loopback service, REST and realtime, and what a client or session of campaign "c1" needs to reach it. A
// test fixture calls `startLoopback` first in its SetUp (a ticket handler of its own may replace the one it
// sets) and keeps its client or session as its own member, so that ends before the service, the HTTP client
// and the log.
class LoopbackCampaignTest : public ::testing::Test {
 protected:
  // Starts the service, hands out realtime tickets and makes the API client; false when it could not start.
  [[nodiscard]] bool startLoopback() {
    if (!rest.start()) return false;
    realtime.handOutTickets();
    api = std::make_shared<ApiClient>(http, ApiClientOptions{.serviceAddress = rest.url(), .log = &log});
    return true;
  }

  std::unique_ptr<CampaignSession> makeSession() {
    return std::make_unique<CampaignSession>("c1", loopbackClients(api, rest.url(), clock, &log), &log);
  }

  // First, so it outlives the calls that the HTTP client ends when it goes.
  AppLog log;
  testing_support::EventDrain drain;
  QNetworkAccessManager http;
  testing_support::TestService rest;
  testing_support::TestRealtimeService realtime{rest};
  std::shared_ptr<ApiClient> api;
  std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
};

// Keeps a command's outcome once it settles, for a test to look at later.
inline QCoro::Task<> keepOutcome(QCoro::Task<CommandOutcome> task,
                                 std::shared_ptr<std::optional<CommandOutcome>> outcome) {
  outcome->emplace(co_await std::move(task));
}

}  // namespace app
