/*
 * Trades a campaign id, and optionally a user to act as, for the text under "ticket" in the
 * answer.
 */
#include "vtt_app/realtime/realtime_ticket.h"

#include "base/json_read.h"

namespace app {

QCoro::Task<QString> realtimeTicket(std::shared_ptr<const ApiClient> api, QString campaignId,
                                    std::optional<QString> actingAs) {
  base::Json body = base::Json::object();
  body["campaignId"] = campaignId.toStdString();
  if (actingAs) body["as"] = actingAs->toStdString();
  const base::Json answer = co_await api->post(realtimeTicketPath, std::move(body));
  // An answer that is no object fails here, before its member is read.
  base::requireObject(answer, "ticket answer");
  co_return QString::fromStdString(base::readString(answer, "ticket"));
}

}  // namespace app
