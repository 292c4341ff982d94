/*
 * Connects a campaign's realtime session to the dice feed. The constructor passes the session's
 * `wentLive` on and turns "DICE_ROLLED" envelopes into `rolls`; `roll` sends a request and reads
 * the reply as the finished roll.
 */
#include "vtt_app/dice/session_dice.h"

#include <utility>

#include "base/errors.h"
#include "vtt_app/realtime/session_records.h"

namespace app {

const std::string SessionDice::unknownDetail =
    "No answer from the server; if the roll was made, it will show in the history";

SessionDice::SessionDice(std::shared_ptr<CampaignSession> session) : _session(std::move(session)) {
  if (!_session) throw base::ArgumentError("session", "must not be null");
  connect(_session.get(), &CampaignSession::wentLive, this, &DiceFeed::wentLive);
  // A session without a client still gives a feed that relays `wentLive`, but its `rolls` never
  // fires.
  if (RealtimeClient* client = _session->client()) {
    connect(client, &RealtimeClient::directReceived, this, [this](const protocol::Envelope& envelope) {
      if (auto announced = directRecord<protocol::DiceRoll>(envelope, "DICE_ROLLED")) emit rolls(*announced);
    });
  }
}

QCoro::Task<protocol::DiceRoll> SessionDice::roll(QString expression, protocol::RollVisibility visibility,
                                                  std::optional<protocol::RollLabel> label) {
  // `unknownDetail` goes along because a missing answer does not prove that no roll was made.
  const base::Json reply =
      co_await sendForRecord(_session, QStringLiteral("DICE_ROLL"),
                             protocol::DiceMessages::rollPayload(expression.toStdString(), visibility, label),
                             unknownDetail);
  co_return protocol::DiceRoll::fromJson(reply);
}

}  // namespace app
