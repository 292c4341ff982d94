/*
 * Bridges a campaign session and the chat: pushed envelopes become messages signals, and send
 * turns its arguments into a payload, awaits the reply and reads the stored message from it. A
 * sent message is returned to the caller and not emitted here.
 */
#include "vtt_app/chat/session_chat.h"

#include <utility>

#include "base/errors.h"
#include "vtt_app/realtime/session_records.h"

namespace app {

const std::string SessionChat::unknownDetail =
    "No answer from the server; if the message was sent, it will show in the chat";

SessionChat::SessionChat(std::shared_ptr<CampaignSession> session) : _session(std::move(session)) {
  if (!_session) throw base::ArgumentError("session", "must not be null");
  connect(_session.get(), &CampaignSession::wentLive, this, &ChatFeed::wentLive);
  // Without a client no pushes are connected, though wentLive is still passed on.
  if (RealtimeClient* client = _session->client()) {
    connect(client, &RealtimeClient::directReceived, this, [this](const protocol::Envelope& envelope) {
      // An envelope that yields no chat message is passed over without a signal.
      if (auto pushed = directRecord<protocol::ChatMessage>(envelope, "CHAT_MESSAGE")) emit messages(*pushed);
    });
  }
}

QCoro::Task<protocol::ChatMessage> SessionChat::send(QString body, std::optional<protocol::TextCard> card,
                                                     std::optional<QString> contentId,
                                                     std::vector<QString> whisperTo) {
  std::vector<std::string> recipients;
  recipients.reserve(whisperTo.size());
  for (const QString& id : whisperTo) recipients.push_back(id.toStdString());
  const std::optional<std::string> content = contentId ? std::optional(contentId->toStdString()) : std::nullopt;
  // The session is handed over as a shared pointer, and after the await only the reply is used.
  const base::Json reply = co_await sendForRecord(
      _session, QStringLiteral("CHAT_SEND"), protocol::ChatMessages::sendPayload(body.toStdString(), card, content, recipients),
      unknownDetail);
  co_return protocol::ChatMessage::fromJson(reply);
}

}  // namespace app
