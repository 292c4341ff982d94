/*
 * Sends a command through the session's client and turns the outcome into the stored record or a
 * thrown problem.
 */
#include "vtt_app/realtime/session_records.h"

#include <utility>

namespace app {

QCoro::Task<base::Json> sendForRecord(std::shared_ptr<CampaignSession> session, QString type, base::Json payload,
                                      std::string unknownDetail) {
  // A null session counts as not connected.
  RealtimeClient* client = session ? session->client() : nullptr;
  if (!client) throw notConnectedProblem();
  const CommandOutcome outcome = co_await client->send(std::move(type), std::move(payload));
  co_return replyOrThrow(outcome, unknownDetail);
}

}  // namespace app
