/*
 * Keeps a table of scripted handlers and puts requests without a route of their own through
 * answer(), which records the request, looks up a handler by method and path, and gets back a
 * Reply. The Reply's flags decide the way out: written at once, after a timer, byte by byte, or
 * not at all. Responders left open are kept in _held until stop(). WebSocket upgrades take a
 * separate path, through the /ws route and the newWebSocketConnection signal.
 */
#include "server/http_service.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace server {

namespace {

// The names must be upper case, as on() stores its keys that way and answer() looks them up with
// this result.
QByteArray methodName(QHttpServerRequest::Method method) {
  switch (method) {
    case QHttpServerRequest::Method::Get:
      return "GET";
    case QHttpServerRequest::Method::Put:
      return "PUT";
    case QHttpServerRequest::Method::Delete:
      return "DELETE";
    case QHttpServerRequest::Method::Post:
      return "POST";
    case QHttpServerRequest::Method::Head:
      return "HEAD";
    case QHttpServerRequest::Method::Options:
      return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
      return "PATCH";
    case QHttpServerRequest::Method::Connect:
      return "CONNECT";
    case QHttpServerRequest::Method::Trace:
      return "TRACE";
    default:
      return "UNKNOWN";
  }
}

// The flags are tried in order, so a dropped connection wins over raw bytes and both win over an
// ordinary answer. Raw bytes bypass the responder, so the Reply's status and headers are ignored
// for them.
void send(const Reply& reply, QHttpServerResponder& responder) {
  if (reply.dropConnection) {
    if (QTcpSocket* socket = responder.socket()) socket->abort();
    return;
  }
  if (reply.rawAnswer) {
    if (QTcpSocket* socket = responder.socket()) {
      socket->write(*reply.rawAnswer);
      socket->flush();
      if (reply.closeAfterRaw) socket->disconnectFromHost();
    }
    return;
  }
  responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
  if (!reply.contentType.isEmpty()) responder.writeHeader("Content-Type", reply.contentType);
  for (const auto& [name, value] : reply.headers) responder.writeHeader(name, value);
  responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
  responder.writeBody(reply.body);
}

}  // namespace

std::optional<QByteArray> RecordedRequest::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return std::nullopt;
}

base::Json RecordedRequest::json() const {
  if (body.isEmpty()) return nullptr;
  return base::Json::parse(body.begin(), body.end());
}

Reply Reply::json(const base::Json& body, int status) {
  Reply reply;
  reply.status = status;
  reply.body = QByteArray::fromStdString(body.dump());
  return reply;
}

Reply Reply::problem(int status, const QString& code, const QString& detail) {
  base::Json body = {{"code", code.toStdString()}};
  if (!detail.isEmpty()) body["detail"] = detail.toStdString();
  Reply reply = json(body, status);
  reply.contentType = "application/problem+json";
  return reply;
}

Reply Reply::empty(int status) {
  Reply reply;
  reply.status = status;
  // Clearing the default JSON type makes send() leave the Content-Type header out.
  reply.contentType.clear();
  return reply;
}

Reply Reply::text(int status, const QByteArray& body, const QByteArray& contentType) {
  Reply reply;
  reply.status = status;
  reply.body = body;
  reply.contentType = contentType;
  return reply;
}

Reply Reply::drop() {
  Reply reply;
  reply.dropConnection = true;
  return reply;
}

Reply Reply::silent() {
  Reply reply;
  reply.neverAnswer = true;
  return reply;
}

Reply Reply::raw(QByteArray bytes, bool close) {
  Reply reply;
  reply.rawAnswer = std::move(bytes);
  reply.closeAfterRaw = close;
  return reply;
}

// The body goes out only when `every` is above 0; at 0 answer() writes the head, holds the
// connection open and never sends the body.
Reply Reply::trickle(QByteArray head, QByteArray body, std::chrono::milliseconds every) {
  Reply reply = raw(std::move(head), false);
  reply.trickleEvery = every;
  reply.trickledBody = std::move(body);
  return reply;
}

// Works on a copy, so the original keeps its own delay. Silent, trickled and kept-open raw replies
// ignore the wait, as answer() handles them before it looks at the delay.
Reply Reply::after(std::chrono::milliseconds wait) const {
  Reply reply = *this;
  reply.delay = wait;
  return reply;
}

HttpService::HttpService(QObject* parent) : QObject(parent) {}

HttpService::~HttpService() = default;

bool HttpService::start(quint16 port) {
  if (_server) return true;
  _server = std::make_unique<QHttpServer>();
  _server->setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    answer(request, std::move(responder));
  });
  connectWebSockets();
  _port = _server->listen(QHostAddress::LocalHost, port);
  if (_port == 0) {
    _server.reset();
    return false;
  }
  return true;
}

// Held responders go before the server their connections belong to. The route flag is cleared
// because the route went with the server. Handlers, recorded requests and _port stay.
void HttpService::stop() {
  _held.clear();
  _server.reset();
  _webSocketRoute = false;
}

void HttpService::acceptWebSockets(std::function<void(std::unique_ptr<QWebSocket>)> accept) {
  _acceptWebSockets = std::move(accept);
  if (_server) connectWebSockets();
}

// Called from start() and acceptWebSockets(), so it can run twice on one server: the route is
// added once, the signal connection is replaced.
void HttpService::connectWebSockets() {
  if (!_acceptWebSockets) return;
  if (!_webSocketRoute) {
    // Qt upgrades only a request that a route handled without answering it.
    _webSocketRoute = true;
    _server->route("/ws", [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
      if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) != 0)
        answer(request, std::move(responder));
    });
  }
  QObject::disconnect(_server.get(), &QAbstractHttpServer::newWebSocketConnection, this, nullptr);
  QObject::connect(_server.get(), &QAbstractHttpServer::newWebSocketConnection, this, [this] {
    // One signal may stand for several waiting sockets, so all are taken. _server is tested each
    // round because the callback may call stop().
    while (_server && _server->hasPendingWebSocketConnections()) {
      std::unique_ptr<QWebSocket> socket = _server->nextPendingWebSocketConnection();
      if (_acceptWebSockets) _acceptWebSockets(std::move(socket));
    }
  });
}

QUrl HttpService::url() const {
  QUrl url;
  url.setScheme("http");
  url.setHost("127.0.0.1");
  url.setPort(_port);
  url.setPath("/");
  return url;
}

void HttpService::on(const QByteArray& method, const QString& path, Handler handler) {
  _handlers[{method.toUpper(), path}] = std::move(handler);
}

void HttpService::on(const QByteArray& method, const QString& path, Reply reply) {
  on(method, path, [reply = std::move(reply)](const RecordedRequest&) { return reply; });
}

// The position sits behind a shared pointer, so the const lambda can advance it and copies of the
// handler share it. With two replies the index runs 0, 1, then min(2, 1) = 1; an empty list
// answers 204.
void HttpService::on(const QByteArray& method, const QString& path, std::vector<Reply> replies) {
  auto script = std::make_shared<std::vector<Reply>>(std::move(replies));
  auto next = std::make_shared<std::size_t>(0);
  on(method, path, [script, next](const RecordedRequest&) {
    if (script->empty()) return Reply::empty(204);
    const Reply& reply = (*script)[std::min(*next, script->size() - 1)];
    ++*next;
    return reply;
  });
}

void HttpService::onOther(Handler handler) { _other = std::move(handler); }

// The method is compared as given, without the upper-casing on() does, so "get" finds nothing. The
// result is a copy that later requests don't change.
std::vector<RecordedRequest> HttpService::requests(const QByteArray& method, const QString& path) const {
  std::vector<RecordedRequest> found;
  for (const RecordedRequest& request : _requests) {
    if (request.method == method && request.path == path) found.push_back(request);
  }
  return found;
}

void HttpService::answer(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
  RecordedRequest recorded;
  recorded.method = methodName(request.method());
  recorded.path = request.url().path(QUrl::FullyEncoded);
  recorded.query = request.url().query(QUrl::FullyEncoded);
  recorded.headers = request.headers();
  recorded.body = request.body();
  // Stored before the handler runs, so a handler that asks for requests() finds its own request
  // there.
  if (keepRequests) _requests.push_back(recorded);

  Reply reply;
  const auto handler = _handlers.find({recorded.method, recorded.path});
  if (handler != _handlers.end()) {
    reply = handler->second(recorded);
  } else if (_other) {
    reply = _other(recorded);
  } else {
    reply = Reply::problem(404, "NOT_FOUND", "No answer scripted for " + recorded.method + " " + recorded.path);
  }

  // Has to come before the next test: trickled replies are also raw with closeAfterRaw false, and
  // would be held there after their head alone.
  if (reply.rawAnswer && reply.trickleEvery.count() > 0) {
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    _held.push_back(held);
    trickle(reply, held);
    return;
  }
  if (reply.neverAnswer || (reply.rawAnswer && !reply.closeAfterRaw)) {
    if (reply.rawAnswer) send(reply, responder);
    _held.push_back(std::make_shared<QHttpServerResponder>(std::move(responder)));
    return;
  }
  if (reply.delay.count() <= 0) {
    send(reply, responder);
    return;
  }
  // The responder outlives this call; the socket may not (a client that gave up closes it).
  auto pending = std::make_shared<QHttpServerResponder>(std::move(responder));
  QPointer<QTcpSocket> socket = pending->socket();
  // The timer holds its own copy of the reply and a share of the responder, and is dropped unfired
  // if the service is destroyed first.
  QTimer::singleShot(reply.delay, this, [pending, socket, reply] {
    if (socket && socket->isOpen()) send(reply, *pending);
  });
}

// Writes the head at once, then one body byte per tick. Three bytes go out on ticks one to three;
// the fourth tick finds none left and ends the timer, while _held keeps the responder.
void HttpService::trickle(const Reply& reply, std::shared_ptr<QHttpServerResponder> responder) {
  QPointer<QTcpSocket> socket = responder->socket();
  if (!socket) return;
  socket->write(*reply.rawAnswer);
  socket->flush();
  auto* timer = new QTimer(this);
  auto next = std::make_shared<qsizetype>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [this, timer, socket, next, bytes = reply.trickledBody] {
    if (!socket || !socket->isOpen() || *next >= bytes.size()) {
      timer->stop();
      timer->deleteLater();
      return;
    }
    socket->write(bytes.mid((*next)++, 1));
    socket->flush();
    ++_trickled;
  });
  timer->start(reply.trickleEvery);
}

}  // namespace server
