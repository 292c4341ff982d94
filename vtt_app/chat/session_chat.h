#pragma once
// Chat over a campaign's realtime session: `send` sends "CHAT_SEND" and gives the message as the service
// stored it, and `messages` emits each "CHAT_MESSAGE" the service pushes to this user (a direct envelope:
// a whisper reaches only its author and recipients, and nothing missed while offline is replayed, so the
// chat log reads its newest page again on `wentLive`). A SessionChat keeps nothing but the session, so one
// may be made per message.
//
//   app::SessionChat chat(session);
//   protocol::ChatMessage stored = co_await chat.send("Hello", std::nullopt, std::nullopt, {});
//
// Messages go through the session's client, not `CampaignSession::command`: they publish no session
// notice; the caller shows the failure.
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vtt_app/realtime/campaign_session.h"
#include "vtt_protocol/chat_message.h"

namespace app {

// A live source of the messages the service pushes to this user for one campaign.
class ChatFeed : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 signals:
  void messages(const protocol::ChatMessage& message);
  // Each time the campaign's realtime connection becomes live.
  void wentLive();
};

class SessionChat final : public ChatFeed {
  Q_OBJECT

 public:
  // "No answer from the server; if the message was sent, it will show in the chat"
  static const std::string unknownDetail;

  // Throws base::ArgumentError for a null session.
  explicit SessionChat(std::shared_ptr<CampaignSession> session);

  // The message as the service stored it. Fails with a protocol::Problem: the service's rejection,
  // "NOT_CONNECTED" at once while not live (nothing is sent), or "UNKNOWN" when the answer never came or
  // had no message; a reader error when the answer does not read. Never retried.
  QCoro::Task<protocol::ChatMessage> send(QString body, std::optional<protocol::TextCard> card,
                                          std::optional<QString> contentId, std::vector<QString> whisperTo);

 private:
  std::shared_ptr<CampaignSession> _session;
};

}  // namespace app
