/*
 * Turns the status of one registered table connection into an optional trouble value. Registering
 * and unregistering only edit the list and queue follow(), which moves the subscriptions to the
 * last entry; from then on each change of its status or error runs recompute(). A single-shot
 * timer and three flags carry what the current status can't tell, and they belong to the followed
 * connection, so follow() resets them when it switches.
 */
#include "vtt_app/realtime/active_connection.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <algorithm>

#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_providers.h"

namespace app {

namespace {

bool reconnecting(RealtimeStatus status) {
  return status == RealtimeStatus::connecting || status == RealtimeStatus::syncing;
}

}  // namespace

std::shared_ptr<const TableConnection> TableConnection::of(CampaignSession& session) {
  QPointer<CampaignSession> target = &session;
  // The QPointer turns null when the session is destroyed, so a retry copied into a published
  // trouble may outlive it. `owner` is only compared, as std::function has no equality of its own.
  return std::make_shared<const TableConnection>(
      TableConnection{.status = session.status(),
                      .lastError = session.lastError(),
                      .retry = RetryAction{.owner = &session, .run = [target] {
                                             if (target) target->retryNow();
                                           }}});
}

ActiveConnection::ActiveConnection() = default;
ActiveConnection::~ActiveConnection() = default;

std::optional<ConnectionTrouble> ActiveConnection::build(platform::Ref& ref) {
  _clock = ref.read(platform::clockProvider);
  // Only read: a container that acts as someone else (a test player's) follows its own sessions.
  ref.read(actingAsProvider);
  std::weak_ptr<platform::detail::NotifierBase> weak = weak_from_this();
  ref.onDispose([weak] {
    if (auto self = weak.lock()) static_cast<ActiveConnection&>(*self).release();
  });
  return std::nullopt;
}

void ActiveConnection::registerConnection(std::shared_ptr<const TableConnection> connection) {
  // Null is kept out here, so hasLiveTable() and follow() can use entries unchecked.
  if (!connection) return;
  _connections.push_back(std::move(connection));
  scheduleFollow();
}

void ActiveConnection::unregisterConnection(const std::shared_ptr<const TableConnection>& connection) {
  // Matched by pointer: the caller must pass the object it registered, not an equal copy.
  auto found = std::find(_connections.begin(), _connections.end(), connection);
  if (found != _connections.end()) _connections.erase(found);
  scheduleFollow();
}

bool ActiveConnection::hasLiveTable() const {
  return std::any_of(_connections.begin(), _connections.end(), [](const auto& connection) {
    return connection->status && connection->status->value() == RealtimeStatus::live;
  });
}

void ActiveConnection::scheduleFollow() {
  std::weak_ptr<platform::detail::NotifierBase> weak = weak_from_this();
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [weak] {
        if (auto self = weak.lock()) static_cast<ActiveConnection&>(*self).follow();
      },
      Qt::QueuedConnection);
}

void ActiveConnection::follow() {
  if (!mounted()) return;
  std::shared_ptr<const TableConnection> newest = _connections.empty() ? nullptr : _connections.back();
  // Each change queues its own run. After two registrations in one task the first run goes
  // straight to the second connection, and the second run stops here, leaving timer and flags
  // alone.
  if (newest == _followed) return;
  stopFollowing();
  _followed = std::move(newest);
  _wasLive = false;
  _troubleShown = false;
  if (_followed) {
    if (_followed->status) _statusListening = _followed->status->listen([this](const RealtimeStatus&) { recompute(); });
    if (_followed->lastError) {
      _errorListening = _followed->lastError->listen([this](const std::exception_ptr&) { recompute(); });
    }
  }
  recompute();
}

void ActiveConnection::stopFollowing() {
  _graceTimer.cancel();
  // Must go with the timer: a cancelled callback never clears the flag, and recompute() would
  // start no further timer.
  _graceRunning = false;
  _statusListening.cancel();
  _errorListening.cancel();
  _followed.reset();
}

void ActiveConnection::recompute() {
  if (!mounted()) return;
  if (!_followed || !_followed->status) {
    setState(std::nullopt);
    return;
  }
  const RealtimeStatus status = _followed->status->value();
  if (status == RealtimeStatus::live) {
    _graceTimer.cancel();
    _graceRunning = false;
    _wasLive = true;
    _troubleShown = false;
  } else if (reconnecting(status) && !_troubleShown && !_graceRunning && _clock) {
    // Moving between connecting and syncing doesn't restart the timer: 1.5 s of one and 0.5 s of
    // the other reach the 2 s together.
    _graceRunning = true;
    std::weak_ptr<platform::detail::NotifierBase> weak = weak_from_this();
    std::weak_ptr<const TableConnection> timed = _followed;
    _graceTimer = _clock->singleShot(grace, [weak, timed] {
      auto self = weak.lock();
      if (!self) return;
      auto& active = static_cast<ActiveConnection&>(*self);
      active._graceRunning = false;
      if (!active.mounted()) return;
      auto connection = timed.lock();
      // The timer may fire after a switch or a recovery, so the same connection must still be
      // followed and still be trying.
      if (!connection || connection != active._followed || !reconnecting(connection->status->value())) return;
      active._troubleShown = true;
      active.recompute();
    });
  }
  const std::exception_ptr lastError = _followed->lastError ? _followed->lastError->value() : nullptr;
  std::optional<ConnectionTrouble> next;
  if (status == RealtimeStatus::refused) {
    next = Refused{.lastError = lastError};
  } else if (reconnecting(status) && _troubleShown) {
    // Only live or a switch clears _troubleShown, so an attempt that follows a refusal shows at
    // once if trouble was already shown before it.
    next = Reconnecting{.wasLive = _wasLive,
                        .lastError = lastError,
                        .connecting = status == RealtimeStatus::connecting,
                        .retry = _followed->retry};
  }
  setState(std::move(next));
}

void ActiveConnection::release() {
  stopFollowing();
  _connections.clear();
}

}  // namespace app
