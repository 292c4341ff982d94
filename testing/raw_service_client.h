#pragma once
// For tests of the server: a client that speaks its REST and realtime wire as it stands, one call at a time,
// independent of the app's own clients, so a test reads what went over the wire.
//
//   testing_support::RawServiceClient gm(service.url());
//   gm.signIn("Gail");
//   RawServiceClient::Answer made = gm.call("POST", "api/campaigns", {{"name", "Saltmarsh"}});
//   gm.sit(campaignId);                                          // seated once "synced" came
//   base::Json ack = gm.command("CHAT_SEND", "m1", {{"body", "Hello"}});  // its ack or reject
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>
#include <QWebSocket>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "testing/await.h"

namespace testing_support {

class RawServiceClient {
 public:
  explicit RawServiceClient(QUrl url) : _url(std::move(url)) {}

  struct Answer {
    int status = 0;
    base::Json body;
  };
  Answer call(const QByteArray& method, const QString& path, const base::Json& body = nullptr) {
    QNetworkRequest request(_url.resolved(QUrl(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply* reply =
        _http.sendCustomRequest(request, method, body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()));
    waitUntil([&] { return reply->isFinished(); });
    Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                  base::Json::parse(reply->readAll().toStdString(), nullptr, false)};
    reply->deleteLater();
    return answer;
  }
  void signIn(const QString& name) {
    token = QString::fromStdString(call("POST", "api/auth/dev-login", {{"displayName", name.toStdString()}})
                                       .body.value("accessToken", std::string()));
  }
  // Seats this client at the campaign's table (as one that last saw `lastSeq`); true once "synced" came.
  // Frames of an earlier seat are forgotten.
  bool sit(const QString& campaignId, std::optional<std::int64_t> lastSeq = std::nullopt) {
    const Answer ticket = call("POST", "api/realtime/ticket", {{"campaignId", campaignId.toStdString()}});
    if (ticket.status != 200) return false;
    frames.clear();
    _socket = std::make_unique<QWebSocket>();
    QObject::connect(_socket.get(), &QWebSocket::textMessageReceived, [this](const QString& text) {
      frames.push_back(base::Json::parse(text.toStdString(), nullptr, false));
      if (onFrame) onFrame(frames.back());
    });
    QUrl address = _url;
    address.setScheme(QStringLiteral("ws"));
    address.setPath(QStringLiteral("/ws"));
    address.setQuery(QStringLiteral("ticket=") + QString::fromStdString(ticket.body["ticket"].get<std::string>()) +
                     (lastSeq ? QStringLiteral("&lastSeq=%1").arg(*lastSeq) : QString()));
    _socket->open(address);
    return waitUntil([&] { return frameOf("synced") != nullptr; });
  }
  // Sends a command without waiting for its answer.
  void send(const std::string& type, const std::string& cmdId, base::Json payload,
            std::optional<std::string> sceneId = std::nullopt) {
    base::Json frame = {{"v", 9}, {"kind", "command"}, {"type", type}, {"cmdId", cmdId}, {"payload", std::move(payload)}};
    if (sceneId) frame["sceneId"] = *sceneId;
    _socket->sendTextMessage(QString::fromStdString(frame.dump()));
  }
  // Sends a command and waits for its ack or reject; that frame.
  base::Json command(const std::string& type, const std::string& cmdId, base::Json payload,
                     std::optional<std::string> sceneId = std::nullopt) {
    send(type, cmdId, std::move(payload), std::move(sceneId));
    const base::Json* answer = nullptr;
    waitUntil([&] {
      for (const base::Json& seen : frames) {
        if (seen.is_object() && seen.value("cmdId", std::string()) == cmdId &&
            (seen.value("kind", std::string()) == "ack" || seen.value("kind", std::string()) == "reject"))
          answer = &seen;
      }
      return answer != nullptr;
    });
    return answer ? *answer : base::Json(nullptr);
  }
  // The first frame of that kind this seat received, or null.
  const base::Json* frameOf(const std::string& kind) const {
    for (const base::Json& frame : frames) {
      if (frame.is_object() && frame.value("kind", std::string()) == kind) return &frame;
    }
    return nullptr;
  }

  QString token;
  std::vector<base::Json> frames;  // what this seat received, oldest first
  std::function<void(const base::Json&)> onFrame;

 private:
  QUrl _url;
  QNetworkAccessManager _http;
  std::unique_ptr<QWebSocket> _socket;
};

}  // namespace testing_support
