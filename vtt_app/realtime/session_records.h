#pragma once
// Records that travel over a campaign's session outside its sequenced events (chat messages, rolls): a
// command answered with the stored record in its ack, and the record that a direct envelope carries. Both
// go through the session's client, not `CampaignSession::command`, so they publish no session notice.
//
//   base::Json stored = co_await app::sendForRecord(session, "CHAT_SEND", payload, unknownDetail);
//   if (auto roll = app::directRecord<protocol::DiceRoll>(envelope, "DICE_ROLLED")) emit rolls(*roll);
//
// Directs are outside input: a payload that does not read is skipped and never logged, since a whisper's
// text must not reach the app log.
#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/json.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_protocol/envelope.h"

namespace app {

// The reply of the acknowledged command (`replyOrThrow`, with `unknownDetail` for the "UNKNOWN" problem);
// "NOT_CONNECTED" at once while not live or once the session is disposed. The session is held throughout.
QCoro::Task<base::Json> sendForRecord(std::shared_ptr<CampaignSession> session, QString type, base::Json payload,
                                      std::string unknownDetail);

// None for another kind or type, without a payload, or when the payload does not read.
template <class T>
std::optional<T> directRecord(const protocol::Envelope& envelope, std::string_view type) {
  if (envelope.kind() != protocol::MessageKind::direct || envelope.type() != type || !envelope.payload()) {
    return std::nullopt;
  }
  try {
    return T::fromJson(*envelope.payload());
  } catch (const base::TypeError&) {
  } catch (const base::FormatError&) {
  }
  return std::nullopt;
}

}  // namespace app
