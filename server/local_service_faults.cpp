// The local service's faults for a long run of a live table, and the counts that show what they did.
#include <QTimer>
#include <utility>

#include "server/local_service.h"

namespace server {

// Fires once: the setting is cleared before the connection is closed, so the user's next
// acknowledgement is not affected. With no user set, the comparison fails and nothing happens.
bool LocalService::tableAckLost(const RealtimeConnection& connection, const Seat& seat) {
  if (_loseTableAckOf != seat.user.id) return false;
  _loseTableAckOf.reset();
  _realtime->close(connection);
  return true;
}

void LocalService::stallReadingOf(const QString& userId, std::chrono::milliseconds pause) {
  std::vector<const RealtimeConnection*> held;
  for (const auto& [connection, seat] : _seats) {
    if (seat.user.id == userId) held.push_back(connection);
  }
  // Only connections seated at the time of the call are held and later released; one the user
  // opens during the pause reads normally.
  for (const RealtimeConnection* connection : held) _realtime->hold(*connection, true);
  // Connections are kept for the service's life, so the pointers stay good until then.
  QTimer::singleShot(pause, _realtime.get(), [this, held] {
    for (const RealtimeConnection* connection : held) _realtime->hold(*connection, false);
  });
}

// Replaces each array directly inside the payload with a number, so the receiver gets a field of
// the wrong type.
std::optional<base::Json> LocalService::eventCopyFor(const Seat& seat, std::optional<base::Json> copy) {
  if (!copy || _spoilEventOf != seat.user.id || !copy->contains("payload") || !(*copy)["payload"].is_object())
    return copy;
  bool spoiled = false;
  for (auto entry = (*copy)["payload"].begin(); entry != (*copy)["payload"].end(); ++entry) {
    if (!entry.value().is_array()) continue;
    entry.value() = 17;
    spoiled = true;
  }
  // An event without an array leaves the setting armed for the user's next one.
  if (spoiled) _spoilEventOf.reset();
  return copy;
}

void LocalService::countApplied(const std::string& cmdId, const QString& userId) {
  if (!_countingApplied) return;
  ++_appliedTimes[cmdId];
  ++_appliedOfUser[userId];
}

std::size_t LocalService::commandsAppliedTwice() const {
  std::size_t twice = 0;
  // Counts commands, not repeats: one applied three times adds 1.
  for (const auto& [id, times] : _appliedTimes) twice += times > 1 ? 1 : 0;
  return twice;
}

std::size_t LocalService::commandsAppliedOf(const QString& userId) const {
  const auto found = _appliedOfUser.find(userId);
  // A user with no counted command gives 0.
  return found == _appliedOfUser.end() ? 0 : found->second;
}

}  // namespace server
