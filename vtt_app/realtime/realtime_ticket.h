#pragma once
// The one-time ticket that opens a campaign's realtime socket, asked for over the REST client.
//
//   QString ticket = co_await app::realtimeTicket(api, campaignId, std::nullopt);
//
// The body is {"campaignId": id}, plus "as" only when the caller names a user to act as (a test player's
// own container does); the app's own tables never send it. Error answers fail with ApiProblem, no answer
// with ApiUnreachable, and an answer without a text "ticket" with base::TypeError.
#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "vtt_app/api/api_client.h"

namespace app {

inline const QString realtimeTicketPath = QStringLiteral("api/realtime/ticket");

// `api` is kept alive until the answer has come.
QCoro::Task<QString> realtimeTicket(std::shared_ptr<const ApiClient> api, QString campaignId,
                                    std::optional<QString> actingAs);

}  // namespace app
