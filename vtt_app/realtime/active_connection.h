#pragma once
// The connection of the open table, as the status bar and the update flow see it. It is derived from the
// campaign sessions: `campaignSessionProvider` registers each session it makes and unregisters it when the
// session is disposed (when the last page watching it goes), so no page registers anything. The newest
// session is followed, and a connection that stays connecting or syncing for 2 s, or is refused, becomes a
// ConnectionTrouble. A reconnection that succeeds within the 2 s never shows; a refusal shows at once;
// offline shows nothing. The notifier reads `actingAsProvider`, so a test player's container has its own and
// the player's table never shows on the host's status bar.
//
//   _sub = container.listen(app::activeConnectionProvider, [](const std::optional<ConnectionTrouble>& t) {...});
//   bool live = container.read(app::activeConnectionProvider.notifier()).hasLiveTable();
//
// The grace timer runs on `clockProvider`. Everything runs on the UI thread.
#include <QObject>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "platform/state/observable_value.h"
#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "vtt_app/realtime/realtime_client.h"

namespace app {

class CampaignSession;

// A connection's retry action. Two are equal when they are the same operation of the same session.
struct RetryAction {
  const void* owner = nullptr;
  std::function<void()> run;

  void operator()() const {
    if (run) run();
  }
  friend bool operator==(const RetryAction& a, const RetryAction& b) { return a.owner == b.owner; }
};

// What an open table registers: its session's status, last error and retry action.
struct TableConnection {
  std::shared_ptr<const platform::ObservableValue<RealtimeStatus>> status;
  std::shared_ptr<const platform::ObservableValue<std::exception_ptr>> lastError;
  RetryAction retry;

  // Of `session`; the retry does nothing once the session is gone.
  static std::shared_ptr<const TableConnection> of(CampaignSession& session);
};

// Trying to connect (or catching up) for 2 s or more.
struct Reconnecting {
  bool wasLive = false;  // the followed connection has been live since it was first followed
  std::exception_ptr lastError;
  bool connecting = false;  // true while connecting, false while syncing
  RetryAction retry;
  friend bool operator==(const Reconnecting&, const Reconnecting&) = default;
};

// The service refused the connection.
struct Refused {
  std::exception_ptr lastError;
  friend bool operator==(const Refused&, const Refused&) = default;
};

using ConnectionTrouble = std::variant<Reconnecting, Refused>;

class ActiveConnection final : public platform::Notifier<std::optional<ConnectionTrouble>> {
 public:
  static constexpr std::chrono::milliseconds grace{2'000};

  ActiveConnection();
  ~ActiveConnection() override;

  // Called by `campaignSessionProvider` as sessions come and go. Follows the newest registered connection,
  // from the event loop after the current task.
  void registerConnection(std::shared_ptr<const TableConnection> connection);
  void unregisterConnection(const std::shared_ptr<const TableConnection>& connection);
  // Any registered connection is live.
  bool hasLiveTable() const;

 private:
  std::optional<ConnectionTrouble> build(platform::Ref& ref) override;
  void scheduleFollow();
  void follow();
  void stopFollowing();
  void recompute();
  void release();

  std::shared_ptr<platform::Clock> _clock;
  std::vector<std::shared_ptr<const TableConnection>> _connections;  // in registration order
  std::shared_ptr<const TableConnection> _followed;
  platform::Subscription _statusListening;
  platform::Subscription _errorListening;
  bool _wasLive = false;
  bool _troubleShown = false;
  platform::Timer _graceTimer;
  bool _graceRunning = false;
};

inline const platform::NotifierProvider<ActiveConnection> activeConnectionProvider;

}  // namespace app
