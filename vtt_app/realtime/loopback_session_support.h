#pragma once
// For tests: a campaign session's realtime clients made the way the app makes them, against the loopback
// service at `address`, with tickets from `api`, a fixed jitter and the given clock and log.
#include <qcoro/qcorotask.h>

#include <QUrl>
#include <memory>
#include <optional>

#include "platform/state/clock.h"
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

// Keeps a command's outcome once it settles, for a test to look at later.
inline QCoro::Task<> keepOutcome(QCoro::Task<CommandOutcome> task,
                                 std::shared_ptr<std::optional<CommandOutcome>> outcome) {
  outcome->emplace(co_await std::move(task));
}

}  // namespace app
