#pragma once
// A scripted stand-in for the service, for tests of network code: an HTTP server on 127.0.0.1 with a port
// the system picks, that answers what each test tells it to and records every request it received.
//
//   server::HttpService service;
//   ASSERT_TRUE(service.start());
//   service.on("GET", "/api/me", Reply::json({{"id", "u1"}}));              // every GET /api/me
//   service.on("POST", "/api/rolls", {Reply::problem(401, "UNAUTHORIZED"),  // the first POST gets 401,
//                                     Reply::json({{"ok", true}})});        // later ones the last answer
//   service.on("GET", "/api/slow", Reply::json(nullptr).after(200ms));      // answered after a delay
//   service.on("GET", "/api/gone", Reply::drop());                          // connection reset, no answer
//   service.on("GET", "/api/mute", Reply::silent());                        // taken, never answered
//   service.on("GET", "/api/odd", Reply::raw("HTTP/1.1 200 OK\r\n..."));    // these bytes, then closed
//   service.on("GET", "/api/drip", Reply::trickle("HTTP/1.1 200 OK\r\n...", body, 10ms));  // the head, then
//                                                                          // the body a byte every 10 ms
//   service.on("GET", "/api/echo", [](const RecordedRequest& r) { return Reply::json(r.json()); });
//   app::ApiClient api(http, {.serviceAddress = service.url()});
//   ...
//   EXPECT_EQ(service.requests("GET", "/api/me").size(), 1u);
//
// Paths are matched exactly, on the percent-encoded path without the query; a later `on` for the same method
// and path replaces the earlier one. A request nobody scripted is answered 404 with a "NOT_FOUND" problem body
// naming it. `url()` ends in "/", ready to serve as a service address; `stop()` closes the port, so a client
// pointed at it is refused. WebSocket upgrades on "/ws" go to `acceptWebSockets` once it is set (the
// realtime side, server/realtime_service.h), so one address serves both; a plain request to "/ws" is
// answered as any other.
#include <QByteArray>
#include <QHttpServer>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QWebSocket>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/json.h"

namespace server {

// One request as the service received it.
struct RecordedRequest {
  QByteArray method;                                 // upper case: "GET", "POST", ...
  QString path;                                      // percent-encoded, without the query
  QString query;                                     // percent-encoded, without the "?"
  QList<std::pair<QByteArray, QByteArray>> headers;  // as sent, in order
  QByteArray body;

  // The value of a header (name in any case), or none when it was not sent.
  std::optional<QByteArray> header(const QByteArray& name) const;
  // The body parsed as JSON; null for an empty body. Throws when it is not JSON.
  base::Json json() const;
};

// One scripted answer.
struct Reply {
  int status = 200;
  QByteArray body;
  QByteArray contentType = "application/json";  // empty: no Content-Type header
  QList<std::pair<QByteArray, QByteArray>> headers;
  std::chrono::milliseconds delay{0};
  bool dropConnection = false;          // close the connection instead of answering
  bool neverAnswer = false;             // hold the connection open and never answer
  std::optional<QByteArray> rawAnswer;  // written as it stands instead of an answer
  bool closeAfterRaw = true;            // false: the connection stays open after the raw bytes
  std::chrono::milliseconds trickleEvery{0};  // above 0: the raw bytes, then these go one at a time
  QByteArray trickledBody;

  static Reply json(const base::Json& body, int status = 200);
  // A problem body {"code", "detail"}; an empty detail is left out.
  static Reply problem(int status, const QString& code, const QString& detail = {});
  static Reply empty(int status = 204);
  static Reply text(int status, const QByteArray& body, const QByteArray& contentType = "text/html");
  static Reply drop();
  static Reply silent();
  // `bytes` written to the socket as the whole answer (status line, headers and body as given), then the
  // connection is closed, unless `close` is false.
  static Reply raw(QByteArray bytes, bool close = true);
  // `head` written at once and then `body` one byte at a time, `every` apart, as a peer that keeps a call
  // alive without finishing its answer; the connection stays open after the last byte.
  static Reply trickle(QByteArray head, QByteArray body, std::chrono::milliseconds every);

  Reply after(std::chrono::milliseconds wait) const;
};

using Handler = std::function<Reply(const RecordedRequest&)>;

class HttpService : public QObject {
 public:
  explicit HttpService(QObject* parent = nullptr);
  ~HttpService() override;

  // Listens on 127.0.0.1 on `port`, or a free port when it is 0; false when that failed.
  bool start(quint16 port = 0);
  void stop();
  // "http://127.0.0.1:<port>/".
  QUrl url() const;

  void on(const QByteArray& method, const QString& path, Handler handler);
  void on(const QByteArray& method, const QString& path, Reply reply);
  // Answers in turn; once they are used up, the last one answers every further request.
  void on(const QByteArray& method, const QString& path, std::vector<Reply> replies);
  // Answers every request that no `on` matches, in place of the 404: for resources whose paths hold ids.
  void onOther(Handler handler);

  // Hands every WebSocket connection, whatever its path, to `accept`; set before or after `start`.
  void acceptWebSockets(std::function<void(std::unique_ptr<QWebSocket>)> accept);

  // False: requests are answered but not kept (a long-running service, whose uploads would pile up).
  bool keepRequests = true;
  // Every request received so far, oldest first; or only those of one method and path.
  const std::vector<RecordedRequest>& requests() const { return _requests; }
  std::vector<RecordedRequest> requests(const QByteArray& method, const QString& path) const;
  // How many body bytes the trickling answers have written so far.
  std::size_t trickled() const { return _trickled; }

 private:
  void answer(const QHttpServerRequest& request, QHttpServerResponder&& responder);
  void connectWebSockets();
  void trickle(const Reply& reply, std::shared_ptr<QHttpServerResponder> responder);

  std::unique_ptr<QHttpServer> _server;
  quint16 _port = 0;
  std::map<std::pair<QByteArray, QString>, Handler> _handlers;
  Handler _other;
  std::vector<RecordedRequest> _requests;
  std::vector<std::shared_ptr<QHttpServerResponder>> _held;  // requests that are never answered
  std::function<void(std::unique_ptr<QWebSocket>)> _acceptWebSockets;
  bool _webSocketRoute = false;
  std::size_t _trickled = 0;
};

}  // namespace server
