#pragma once
// The realtime session in the provider container: one CampaignSession per campaign id, made and started
// when a page first watches it, with a RealtimeClient that asks for its ticket over the signed-in REST
// client, and disposed when nothing watches it any more.
//
//   auto session = container.read(app::campaignSessionProvider(campaignId));   // a shared CampaignSession
//   platform::ProviderContainer player(container, {platform::override(app::actingAsProvider, playerId),
//                                                  platform::override(app::realtimeTransportProvider, t)});
//
// A test player's own container overrides `actingAsProvider`, so its sessions ask for their tickets with
// "as"; the app's own tables never send it.
#include <QString>
#include <memory>
#include <optional>

#include "platform/state/state.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_transport.h"

namespace app {

// The user this app instance acts as: none in the normal app, the test player's id in a test player's table.
inline const platform::Provider<std::optional<QString>> actingAsProvider{
    [](platform::Ref&) { return std::optional<QString>(); }};

// The transport of every realtime client; a real WebSocket on the container's clock unless overridden.
extern const platform::Provider<std::shared_ptr<RealtimeTransport>> realtimeTransportProvider;

// The session of one campaign. The REST client, the acting-as user, the service address and the transport
// are read once when the session is made: a later change of them does not make a new session.
extern const platform::Family<std::shared_ptr<CampaignSession>, QString> campaignSessionProvider;

}  // namespace app
