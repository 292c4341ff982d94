#pragma once
// The one realtime session of one open campaign. It fetches a one-time ticket, opens the socket through a
// RealtimeTransport and then runs until stopped: a 45 s watchdog, reconnection with back-off (500 ms doubling
// to 15 s, times 1 to 1.5), a sleep check every 5 s (a gap over 15 s reconnects at once), sequence checks
// with resume from the last event applied, commands settled with a CommandOutcome (20 s time-out), and
// transient activity. Snapshots and events go to the listener strictly in order; directs and transients are
// signals; the status and the last error are observable values.
//
//   app::RealtimeClient client({.serviceAddress = address, .ticket = [api, id] { return realtimeTicket(api, id, {}); },
//                               .listener = &session, .transport = transport, .clock = clock});
//   client.start();
//   CommandOutcome outcome = co_await client.send("WALL_ADD", payload, cmdId, sceneId);
//   co_await client.stop();   // commands still in flight end as CommandLost
//
// Every timer runs on the given clock, so tests drive them with a FakeClock. Log lines (tag "ws") never
// name the socket address, which carries the ticket. Everything runs on the UI thread.
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "base/json.h"
#include "platform/state/clock.h"
#include "platform/state/observable_value.h"
#include "vtt_app/realtime/command_outcome.h"
#include "vtt_app/realtime/realtime_transport.h"
#include "vtt_protocol/envelope.h"

namespace app {

class AppLog;

// In this order: views that colour the status rely on it.
enum class RealtimeStatus { offline, refused, connecting, syncing, live };

// "offline", "refused", "connecting", "syncing", "live".
QString toString(RealtimeStatus status);

// What the client feeds, in sequence order: the campaign session.
class RealtimeListener {
 public:
  virtual ~RealtimeListener() = default;
  // A full snapshot payload (an object); the state is replaced.
  virtual void snapshot(const base::Json& payload) = 0;
  // One sequenced event, each applied exactly once.
  virtual void event(const protocol::Envelope& envelope) = 0;
};

// Gives the ticket text, or fails (ApiProblem for an error answer).
using RealtimeTicketSource = std::function<QCoro::Task<QString>()>;

struct RealtimeClientOptions {
  QUrl serviceAddress{};  // the service's base address; the socket is "ws" below it
  RealtimeTicketSource ticket{};
  RealtimeListener* listener = nullptr;  // outlives the client's run
  std::shared_ptr<RealtimeTransport> transport{};
  std::shared_ptr<platform::Clock> clock{};
  std::function<double()> random{};  // uniform in [0, 1), for the back-off jitter only; empty: a seeded engine
  AppLog* log = nullptr;             // null: AppLog::shared()
};

class RealtimeClient final : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds watchdogTimeout{45'000};
  static constexpr std::chrono::milliseconds backoffBase{500};
  static constexpr std::chrono::milliseconds backoffCap{15'000};
  static constexpr std::chrono::milliseconds commandTimeout{20'000};
  static constexpr std::chrono::milliseconds ticketTimeout{10'000};
  static constexpr std::chrono::milliseconds sleepCheckInterval{5'000};
  static constexpr std::chrono::milliseconds sleepGap{15'000};

  // Throws base::ArgumentError when the ticket source, listener, transport or clock is missing.
  explicit RealtimeClient(RealtimeClientOptions options, QObject* parent = nullptr);
  // Ends the run without waiting for the socket to close; commands still in flight end as CommandLost.
  ~RealtimeClient() override;

  RealtimeStatus status() const;
  // The last error: a protocol::Problem, an ApiProblem, a transport, time-out or reader error; or none.
  std::exception_ptr lastError() const;
  // The status and the last error to watch; they stop changing once disposed.
  std::shared_ptr<const platform::ObservableValue<RealtimeStatus>> statusValue() const;
  std::shared_ptr<const platform::ObservableValue<std::exception_ptr>> lastErrorValue() const;
  std::optional<std::int64_t> lastSeq() const;
  std::optional<QString> epoch() const;
  bool isRunning() const;

  // Begins the connect loop; a second call while running does nothing.
  void start();
  // Ends the loop, closes the socket and settles every pending command as CommandLost.
  QCoro::Task<> stop();
  // From now on no signal is emitted and the observable values keep what they hold.
  void dispose();
  // When running and not connected, cuts the back-off wait short.
  void retryNow();

  // Sends a command and waits for its outcome. While not live it is CommandRejected "NOT_CONNECTED" at once,
  // and nothing is sent. Without `cmdId` a new UUID is used.
  QCoro::Task<CommandOutcome> send(QString type, base::Json payload, std::optional<QString> cmdId = std::nullopt,
                                   std::optional<QString> sceneId = std::nullopt);
  // True when the transient was handed to the socket.
  bool sendTransient(const QString& type, base::Json payload, const QString& sceneId);

  // The socket address for `ticket` as the next connection would use it: "ws" below the service address
  // ("wss" under https), with ticket, lastSeq (once known) and epoch (with lastSeq, once known).
  QUrl socketAddress(const QString& ticket) const;

 signals:
  void directReceived(const protocol::Envelope& envelope);
  void transientReceived(const protocol::Envelope& envelope);

 private:
  struct Engine;
  std::shared_ptr<Engine> _engine;
};

// The problem of a command asked for while not live.
protocol::Problem notConnectedProblem();

}  // namespace app
