/*
 * Takes over the WebSockets that the HTTP service accepts, records what arrives on them, hands
 * commands and transients to callbacks, and sends frames back. Each connection has a record and a
 * link, which stay after its socket is gone, so pointers to them remain good until the service is
 * destroyed. A frame for one connection goes out at once, waits in the common list while gathering
 * is on, or waits in its link while that is held. The static functions at the end only build the
 * JSON to send.
 */
#include "server/realtime_service.h"

#include <QUrl>
#include <utility>

namespace server {

// Tells a missing key from an empty one: for "?a=" the key a gives an empty string and b gives
// nullopt. Percent codes are decoded, so %20 comes back as a space.
std::optional<QString> RealtimeConnection::queryValue(const QString& key) const {
  if (!query.hasQueryItem(key)) return std::nullopt;
  return query.queryItemValue(key, QUrl::FullyDecoded);
}

// Returns copies in order of arrival. Frames that are not objects, such as text that did not
// parse, are passed over.
std::vector<base::Json> RealtimeConnection::framesOf(const std::string& kind) const {
  std::vector<base::Json> found;
  for (const base::Json& frame : frames) {
    if (frame.is_object() && frame.value("kind", std::string()) == kind) found.push_back(frame);
  }
  return found;
}

// Ties a socket to its record. The socket becomes null once disconnected, while the link stays,
// since the gathered list, the handlers and _handling point to it.
struct RealtimeService::Link {
  std::unique_ptr<QWebSocket> socket;
  RealtimeConnection* connection;
  // Only sendTo and the flushing of gathered frames heed this. reply, send, broadcast and relay
  // write to the socket directly and so overtake what is queued.
  bool held = false;
  std::vector<QString> queued{};  // what `sendTo` gave while held, in order
};

// The handler captures this, and the destructor uses the HTTP service again to clear it, so that
// service must outlive this one.
RealtimeService::RealtimeService(HttpService& rest) : _rest(rest) {
  _rest.acceptWebSockets([this](std::unique_ptr<QWebSocket> socket) { accept(std::move(socket)); });
}

RealtimeService::~RealtimeService() {
  _rest.acceptWebSockets({});
  for (auto& link : _links) {
    if (!link->socket) continue;
    // abort can emit disconnected, and its handler would call onClose on an object that is being
    // destroyed. The signals are therefore cut first.
    QObject::disconnect(link->socket.get(), nullptr, this, nullptr);
    link->socket->abort();
  }
}

void RealtimeService::handOutTickets() {
  _rest.on("POST", "/api/realtime/ticket", [this](const RecordedRequest&) {
    ++_tickets;
    return Reply::json({{"ticket", "ticket-" + std::to_string(_tickets)}});
  });
}

void RealtimeService::accept(std::unique_ptr<QWebSocket> socket) {
  auto connection = std::make_unique<RealtimeConnection>();
  const QUrl url = socket->requestUrl();
  connection->path = url.path();
  connection->query = QUrlQuery(url);
  // The records are held by pointer, so this address stays good when _connections grows.
  RealtimeConnection* record = connection.get();
  _connections.push_back(std::move(connection));

  // Read before the move into the link, which leaves the local pointer empty.
  QWebSocket* raw = socket.get();
  _links.push_back(std::make_unique<Link>(Link{std::move(socket), record, false, {}}));
  Link* link = _links.back().get();
  QObject::connect(raw, &QWebSocket::textMessageReceived, this, [this, record, link](const QString& text) {
    const std::string bytes = text.toStdString();
    // With exceptions turned off, bad JSON gives a discarded value. It is replaced by the raw text
    // as a JSON string, so the frame can still be recorded but has no kind.
    base::Json frame = base::Json::parse(bytes, nullptr, false);
    if (frame.is_discarded()) frame = bytes;
    // Recorded before the callbacks run, so they find the frame they are handling in the record.
    if (keepFrames) record->frames.push_back(frame);
    const std::string kind = frame.is_object() && frame.contains("kind") && frame["kind"].is_string()
                                 ? frame["kind"].get<std::string>()
                                 : std::string();
    if (onCommand && kind == "command") {
      // Marks the sender, so that reply and handling refer to it during the callback. The earlier
      // value is put back afterwards, which keeps it right if another frame is handled inside this
      // one.
      Link* outer = std::exchange(_handling, link);
      onCommand(*this, frame);
      _handling = outer;
    }
    if (onTransient && kind == "transient") {
      Link* outer = std::exchange(_handling, link);
      onTransient(*this, frame);
      _handling = outer;
    }
    if (relayTransientsAs && frame.is_object() && frame.value("kind", std::string()) == "transient") {
      relay(*record, frame);
    }
  });
  QObject::connect(raw, &QWebSocket::disconnected, this, [this, record, link] {
    // close and drop clear this flag and call onClose themselves, so the exchange keeps a close
    // from being reported twice.
    const bool wasOpen = std::exchange(record->open, false);
    // The socket goes now (its record stays): a long-running service sees thousands of reconnections.
    link->queued.clear();
    // The socket is emitting this very signal and must not be deleted inside it. release gives up
    // ownership, and the event loop deletes it later.
    if (link->socket) link->socket.release()->deleteLater();
    if (wasOpen && onClose) onClose(*this, *record);
  });
  // Comes last, when record, link and signals are in place, so the callback can already send to
  // the connection or close it.
  if (onConnect) onConnect(*this, *record);
}

// The flag turns false as soon as a close begins here, while the socket may still be connected, so
// both are asked.
bool RealtimeService::isOpen(const Link& link) {
  return link.connection->open && link.socket && link.socket->state() == QAbstractSocket::ConnectedState;
}

RealtimeService::Link* RealtimeService::newestOpen() const {
  for (auto link = _links.rbegin(); link != _links.rend(); ++link) {
    if (isOpen(**link)) return link->get();
  }
  return nullptr;
}

// Takes the frame by value because it changes it. A payload that is not an object is replaced by
// an empty one, and userId overwrites whatever the sender put there. The sender itself gets no
// copy.
void RealtimeService::relay(const RealtimeConnection& from, base::Json frame) {
  if (!frame["payload"].is_object()) frame["payload"] = base::Json::object();
  frame["payload"]["userId"] = relayTransientsAs(from);
  const QString text = QString::fromStdString(frame.dump());
  for (const auto& link : _links) {
    if (link->connection != &from && isOpen(*link)) link->socket->sendTextMessage(text);
  }
}

// Compares addresses, so callers must pass the record this service keeps; a copy of it is not
// found.
RealtimeService::Link* RealtimeService::linkOf(const RealtimeConnection& connection) const {
  for (const auto& link : _links) {
    if (link->connection == &connection) return link.get();
  }
  return nullptr;
}

// True means sent or waiting, not delivered: a gathered frame may still be dropped, and a held one
// is lost if the connection closes. False means unknown or not open.
bool RealtimeService::sendTo(const RealtimeConnection& connection, const base::Json& envelope) {
  Link* link = linkOf(connection);
  if (!link || !isOpen(*link)) return false;
  // Gathering comes before holding; whether the link is held is looked at when the gathered frames
  // are flushed.
  if (_gathering) {
    _gathered.emplace_back(link, QString::fromStdString(envelope.dump()));
    return true;
  }
  if (link->held) {
    link->queued.push_back(QString::fromStdString(envelope.dump()));
    return true;
  }
  link->socket->sendTextMessage(QString::fromStdString(envelope.dump()));
  return true;
}

void RealtimeService::hold(const RealtimeConnection& connection, bool held) {
  Link* link = linkOf(connection);
  if (!link) return;
  link->held = held;
  if (held) return;
  // A connection closed meanwhile loses what waited, as a socket that was never read does.
  std::vector<QString> queued = std::exchange(link->queued, {});
  if (!isOpen(*link)) return;
  for (const QString& text : queued) link->socket->sendTextMessage(text);
}

// Affects sendTo alone. Frames pile up until sendGathered or dropGathered is called, and calls do
// not nest: one of either ends it.
void RealtimeService::gather() { _gathering = true; }

void RealtimeService::sendGathered() {
  _gathering = false;
  flushGathered(nullptr);
}

void RealtimeService::dropGathered() {
  _gathering = false;
  _gathered.clear();
}

// With null every frame is dealt with, otherwise only those of that link. If A1, B1, A2 are
// gathered and only is A, then A1 and A2 go out in that order and B1 stays.
void RealtimeService::flushGathered(const Link* only) {
  std::vector<std::pair<Link*, QString>> kept;
  for (auto& [link, text] : std::exchange(_gathered, {})) {
    if (only && link != only) {
      kept.emplace_back(link, std::move(text));
    } else if (!isOpen(*link)) {
      continue;  // links live as long as the service, so the pointer is still good
    } else if (link->held) {
      // Goes behind what the link already has waiting, so the order of sending is kept.
      link->queued.push_back(std::move(text));
    } else {
      link->socket->sendTextMessage(text);
    }
  }
  _gathered = std::move(kept);
}

void RealtimeService::close(const RealtimeConnection& connection) {
  Link* link = linkOf(connection);
  if (!link || !link->socket || !link->connection->open) return;
  // A connection refused or closed while its frames were gathered gets them first, as it would have.
  if (_gathering) flushGathered(link);
  // Cleared before the socket closes, so the disconnected handler sees a close already reported
  // and leaves onClose to the call below.
  link->connection->open = false;
  link->socket->close();
  if (onClose) onClose(*this, *link->connection);
}

const RealtimeConnection* RealtimeService::handling() const { return _handling ? _handling->connection : nullptr; }

bool RealtimeService::send(const base::Json& envelope) { return sendText(QString::fromStdString(envelope.dump())); }

// Inside a callback it answers the sender, elsewhere the newest open connection. If the sender has
// closed meanwhile it returns false and does not turn to another.
bool RealtimeService::reply(const base::Json& envelope) {
  Link* link = _handling ? _handling : newestOpen();
  if (!link || !isOpen(*link)) return false;
  link->socket->sendTextMessage(QString::fromStdString(envelope.dump()));
  return true;
}

std::size_t RealtimeService::broadcast(const base::Json& envelope) {
  const QString text = QString::fromStdString(envelope.dump());
  std::size_t reached = 0;
  for (const auto& link : _links) {
    if (!isOpen(*link)) continue;
    link->socket->sendTextMessage(text);
    ++reached;
  }
  return reached;
}

// The text goes out as given, so it need not be valid JSON.
bool RealtimeService::sendText(const QString& text) {
  Link* link = newestOpen();
  if (!link) return false;
  link->socket->sendTextMessage(text);
  return true;
}

bool RealtimeService::sendBinary(const QByteArray& bytes) {
  Link* link = newestOpen();
  if (!link) return false;
  link->socket->sendBinaryMessage(bytes);
  return true;
}

// abort cuts the connection without a closing handshake, whereas close lets the peer see one.
void RealtimeService::drop() {
  if (Link* link = newestOpen()) {
    link->connection->open = false;
    link->socket->abort();
    if (onClose) onClose(*this, *link->connection);
  }
}

void RealtimeService::close() {
  if (Link* link = newestOpen()) {
    link->connection->open = false;
    link->socket->close();
    if (onClose) onClose(*this, *link->connection);
  }
}

// The newest record even if its connection has closed, unlike newestOpen.
const RealtimeConnection* RealtimeService::latest() const {
  return _connections.empty() ? nullptr : _connections.back().get();
}

std::size_t RealtimeService::openConnections() const {
  std::size_t count = 0;
  for (const auto& connection : _connections) count += connection->open ? 1 : 0;
  return count;
}

// Ordered by connection and then by arrival: a late command on the first connection comes before
// an early one on the second. Holds only what was recorded while keepFrames was on.
std::vector<base::Json> RealtimeService::commands() const {
  std::vector<base::Json> found;
  for (const auto& connection : _connections) {
    for (base::Json& frame : connection->framesOf("command")) found.push_back(std::move(frame));
  }
  return found;
}

namespace {

base::Json envelope(const char* kind) {
  base::Json json = base::Json::object();
  json["v"] = 9;
  json["kind"] = kind;
  return json;
}

}  // namespace

base::Json RealtimeService::snapshot(std::int64_t seq, base::Json payload) {
  base::Json json = envelope("snapshot");
  json["seq"] = seq;
  json["payload"] = std::move(payload);
  return json;
}

// Each absent option leaves its key out, yet payload is always an object. An empty committed list
// is still written, so it differs from none given.
base::Json RealtimeService::synced(std::int64_t seq, std::optional<std::string> epoch,
                                       std::optional<std::vector<std::string>> committed,
                                       std::optional<bool> complete) {
  base::Json json = envelope("synced");
  json["seq"] = seq;
  base::Json payload = base::Json::object();
  if (epoch) payload["epoch"] = *epoch;
  if (committed) payload["committed"] = *committed;
  if (complete) payload["complete"] = *complete;
  json["payload"] = std::move(payload);
  return json;
}

// Without cmdId or sceneId the key is missing rather than null.
base::Json RealtimeService::event(std::int64_t seq, const std::string& type, base::Json payload,
                                      std::optional<std::string> cmdId, std::optional<std::string> sceneId) {
  base::Json json = envelope("event");
  json["type"] = type;
  if (cmdId) json["cmdId"] = *cmdId;
  json["seq"] = seq;
  if (sceneId) json["sceneId"] = *sceneId;
  json["payload"] = std::move(payload);
  return json;
}

base::Json RealtimeService::ack(const std::string& cmdId, std::optional<std::int64_t> seq,
                                    std::optional<base::Json> reply) {
  base::Json json = envelope("ack");
  json["cmdId"] = cmdId;
  if (seq) json["seq"] = *seq;
  if (reply) json["payload"] = std::move(*reply);
  return json;
}

// Carries the id of the command it refuses; error has the same payload without one.
base::Json RealtimeService::reject(const std::string& cmdId, const std::string& code, const std::string& detail) {
  base::Json json = envelope("reject");
  json["cmdId"] = cmdId;
  json["payload"] = {{"code", code}, {"detail", detail}};
  return json;
}

base::Json RealtimeService::direct(const std::string& type, base::Json payload) {
  base::Json json = envelope("direct");
  json["type"] = type;
  json["payload"] = std::move(payload);
  return json;
}

base::Json RealtimeService::transient(const std::string& type, const std::string& sceneId, base::Json payload) {
  base::Json json = envelope("transient");
  json["type"] = type;
  json["sceneId"] = sceneId;
  json["payload"] = std::move(payload);
  return json;
}

base::Json RealtimeService::heartbeat() { return envelope("heartbeat"); }

base::Json RealtimeService::error(const std::string& code, const std::string& detail) {
  base::Json json = envelope("error");
  json["payload"] = {{"code", code}, {"detail", detail}};
  return json;
}

}  // namespace server
