/*
 * Builds the default transport and the per-campaign session for the provider container. Making a
 * session gathers its dependencies, starts it and registers its connection with the
 * ActiveConnection notifier. Release runs the two dispose callbacks, which unregister that
 * connection and dispose the session. The container's clock goes to both the default transport and
 * the client, so one override of the clock provider reaches both.
 */
#include "vtt_app/realtime/realtime_providers.h"

#include "platform/state/detached_task.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/realtime/active_connection.h"
#include "vtt_app/realtime/realtime_ticket.h"

namespace app {

const platform::Provider<std::shared_ptr<RealtimeTransport>> realtimeTransportProvider{
    [](platform::Ref& ref) -> std::shared_ptr<RealtimeTransport> {
      return std::make_shared<IoRealtimeTransport>(ref.read(platform::clockProvider));
    }};

const platform::Family<std::shared_ptr<CampaignSession>, QString> campaignSessionProvider{
    platform::autoDispose, [](platform::Ref& ref, const QString& campaignId) {
      // Read, not watched, and all before anything waits, so a test player's container makes its own.
      std::shared_ptr<const ApiClient> api = ref.read(apiClientProvider);
      const std::optional<QString> actingAs = ref.read(actingAsProvider);
      const QUrl serviceAddress = ref.read(serverUrlProvider);
      std::shared_ptr<RealtimeTransport> transport = ref.read(realtimeTransportProvider);
      std::shared_ptr<platform::Clock> clock = ref.read(platform::clockProvider);

      // This factory captures the function's locals by reference, so it must not be called after
      // the function returns. The ticket callback inside it can run later than that, so it holds
      // its own copies.
      auto session = std::make_shared<CampaignSession>(campaignId, [&](CampaignSession& listener) {
        return std::make_unique<RealtimeClient>(RealtimeClientOptions{
            .serviceAddress = serviceAddress,
            .ticket = [api, campaignId, actingAs] { return realtimeTicket(api, campaignId, actingAs); },
            .listener = &listener,
            .transport = transport,
            .clock = clock});
      });
      session->start();
      // The open table's connection follows the sessions themselves: one is open while a page watches it.
      ActiveConnection& active = ref.read(activeConnectionProvider.notifier());
      std::shared_ptr<const TableConnection> connection = TableConnection::of(*session);
      active.registerConnection(connection);
      // Held weakly because the notifier may be gone before this session is released; the callback
      // then skips the unregistering.
      std::weak_ptr<platform::detail::NotifierBase> following = active.weak_from_this();
      ref.onDispose([following, connection] {
        if (auto notifier = following.lock())
          static_cast<ActiveConnection&>(*notifier).unregisterConnection(connection);
      });
      ref.onDispose([session] {
        // The callback does not wait for the session to finish: the work is detached, and a
        // failure goes to the log since no caller is left to receive it.
        platform::detach(
            session->dispose(), "disposing a campaign session", [](std::string_view what, std::exception_ptr error) {
              AppLog::shared().add(
                  LogLevel::error, QStringLiteral("ws"),
                  QString::fromUtf8(what.data(), static_cast<qsizetype>(what.size())) + QStringLiteral(" failed"),
                  error);
            });
      });
      return session;
    }};

}  // namespace app
