#pragma once
// The realtime side of the test service: it hands out tickets over the REST service, takes WebSocket
// connections on the same address (path "ws"), records every frame the app sends, and sends what each test
// scripts: snapshots, synced messages, acks and rejects, events (with gaps or repeats), directs, transients,
// heartbeats, errors, odd frames; it can drop a connection at any point.
//
//   server::HttpService rest;
//   server::RealtimeService realtime(rest);
//   ASSERT_TRUE(rest.start());
//   realtime.handOutTickets();                                   // "ticket-1", "ticket-2", ...
//   realtime.onConnect = [](RealtimeService& s, const RealtimeConnection&) {
//     s.send(RealtimeService::snapshot(4, {}));
//     s.send(RealtimeService::synced(4, "e1"));
//   };
//   realtime.onCommand = [](RealtimeService& s, const base::Json& command) {
//     s.send(RealtimeService::ack(command["cmdId"], 5));
//     s.send(RealtimeService::event(5, "WALLS_ADDED", {}, command["cmdId"]));
//   };
//   ... client.start() ...
//   ASSERT_TRUE(server::waitUntil([&] { return realtime.connections().size() == 1; }));
//   realtime.drop();
//
// Frames are written as raw JSON, the way the service writes them, independent of the app's own records.
// `send`, `drop` and the rest act on the newest connection that is still open.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrlQuery>
#include <QWebSocket>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "server/http_service.h"

namespace server {

// One socket connection as the service saw it.
struct RealtimeConnection {
  QString path;                    // "/ws"
  QUrlQuery query;                 // ticket, lastSeq, epoch
  std::vector<base::Json> frames;  // every text frame received, parsed (a frame that is not JSON as a string)
  bool open = true;

  std::optional<QString> queryValue(const QString& key) const;
  // The received frames of one kind ("command", "transient").
  std::vector<base::Json> framesOf(const std::string& kind) const;
};

class RealtimeService : public QObject {
 public:
  using ConnectScript = std::function<void(RealtimeService&, const RealtimeConnection&)>;
  using FrameScript = std::function<void(RealtimeService&, const base::Json& frame)>;

  // Takes the WebSocket connections of `rest` (started before or after).
  explicit RealtimeService(HttpService& rest);
  ~RealtimeService() override;

  // POST "/api/realtime/ticket" answers {"ticket": "ticket-<n>"}, n counting from 1.
  void handOutTickets();

  // Runs when a connection opens (after it is recorded), and for each command frame received.
  ConnectScript onConnect;
  FrameScript onCommand;
  // When set, every transient a connection sends is passed on to the other open connections with
  // "userId" in its payload set to this answer for the sender's connection, as the service stamps it.
  std::function<std::string(const RealtimeConnection&)> relayTransientsAs;
  // Runs for each transient frame received, and once when a connection has closed.
  FrameScript onTransient;
  ConnectScript onClose;
  // False: frames received are handed to the scripts but not kept (a long-running service).
  bool keepFrames = true;

  // To the newest open connection; false when there is none.
  bool send(const base::Json& envelope);
  // To the connection whose command `onCommand` is handling (else the newest open one), the way the
  // service answers an ack; false when it is closed.
  bool reply(const base::Json& envelope);
  // To every open connection, the way the service sends a command's event; how many it reached.
  std::size_t broadcast(const base::Json& envelope);
  // To one connection; false when it is closed.
  bool sendTo(const RealtimeConnection& connection, const base::Json& envelope);
  // Closes one connection properly.
  void close(const RealtimeConnection& connection);
  // While held, what `sendTo` gives the connection waits; let go, it all goes at once, in order: a reader
  // that stopped reading for a while and then catches up.
  void hold(const RealtimeConnection& connection, bool held);
  // While gathering, what `sendTo` gives any connection waits, in order, until `sendGathered` lets it go
  // (a held connection then queues it) or `dropGathered` drops it: the frames of a change leave only once
  // the change is stored. A connection closed meanwhile gets what was gathered for it first.
  void gather();
  void sendGathered();
  void dropGathered();
  // The connection whose command or transient a script is handling, else null.
  const RealtimeConnection* handling() const;
  bool sendText(const QString& text);
  bool sendBinary(const QByteArray& bytes);
  // Aborts the newest open connection (no close handshake) or closes it properly.
  void drop();
  void close();

  const std::vector<std::unique_ptr<RealtimeConnection>>& connections() const { return _connections; }
  // The newest connection, open or not; null before the first.
  const RealtimeConnection* latest() const;
  std::size_t openConnections() const;
  // Every command frame received so far, on every connection, in order.
  std::vector<base::Json> commands() const;

  // Envelopes as the service writes them.
  static base::Json snapshot(std::int64_t seq, base::Json payload = base::Json::object());
  static base::Json synced(std::int64_t seq, std::optional<std::string> epoch,
                           std::optional<std::vector<std::string>> committed = std::nullopt,
                           std::optional<bool> complete = std::nullopt);
  static base::Json event(std::int64_t seq, const std::string& type, base::Json payload = base::Json::object(),
                          std::optional<std::string> cmdId = std::nullopt,
                          std::optional<std::string> sceneId = std::nullopt);
  static base::Json ack(const std::string& cmdId, std::optional<std::int64_t> seq,
                        std::optional<base::Json> reply = std::nullopt);
  static base::Json reject(const std::string& cmdId, const std::string& code, const std::string& detail);
  static base::Json direct(const std::string& type, base::Json payload = base::Json::object());
  static base::Json transient(const std::string& type, const std::string& sceneId,
                              base::Json payload = base::Json::object());
  static base::Json heartbeat();
  static base::Json error(const std::string& code, const std::string& detail);

 private:
  struct Link;
  void accept(std::unique_ptr<QWebSocket> socket);
  Link* newestOpen() const;
  Link* linkOf(const RealtimeConnection& connection) const;
  static bool isOpen(const Link& link);
  void relay(const RealtimeConnection& from, base::Json frame);

  HttpService& _rest;
  std::vector<std::unique_ptr<RealtimeConnection>> _connections;
  std::vector<std::unique_ptr<Link>> _links;
  int _tickets = 0;
  Link* _handling = nullptr;
  bool _gathering = false;
  std::vector<std::pair<Link*, QString>> _gathered;
  // Sends what was gathered for `only` (none: for every connection) and forgets it.
  void flushGathered(const Link* only);
};

}  // namespace server
