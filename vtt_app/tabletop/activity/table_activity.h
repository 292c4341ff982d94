#pragma once
// What users are doing on the table right now and nobody stores: pings, the local user's own among them.
// Pings expire (2 s, or 4 s for one outside the uncovered view, which the user has to look for), each user
// may ping at most twice a second, and a pull, which brings other users' views to the point, at most once
// every 2 s. The clock runs with the table's frames (`tick`).
//
//   TableActivity activity(userId);
//   activity.onScreen = [&](WorldPoint p) { return view.contains(p); };
//   if (std::optional<Ping> ping = activity.ping(userId, point, pull)) transients.ping(sceneId, point, ping->pull);
//
// Everything runs on the UI thread; listeners are told synchronously.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/state/listener_list.h"
#include "tabletop_core/world_point.h"

namespace app {

struct Ping {
  std::string userId;
  tabletop::WorldPoint point;
  double born = 0;      // the activity clock when it came, in seconds
  double lifetime = 2;  // seconds
  bool pull = false;    // a granted pull

  friend bool operator==(const Ping&, const Ping&) = default;
};

class TableActivity {
 public:
  static constexpr double pingLifetime = 2;
  static constexpr double offScreenPingLifetime = 4;
  static constexpr double pullInterval = 2;

  explicit TableActivity(std::string localUserId) : _localUserId(std::move(localUserId)) {}
  TableActivity(const TableActivity&) = delete;
  TableActivity& operator=(const TableActivity&) = delete;

  const std::string& localUserId() const { return _localUserId; }
  double clock() const { return _clock; }

  // The new ping, or none when the user pinged twice in the last second. The pull is granted only when
  // asked and the user's last granted pull is at least 2 s old; another user's granted pull looks there.
  std::optional<Ping> ping(const std::string& userId, tabletop::WorldPoint point, bool pull);
  // Advances the clock and drops the pings that have lived their time.
  void tick(double dt);
  // A user who went away: their pings and pull time go.
  void forget(const std::string& userId);
  // Everything goes (another scene, the connection lost).
  void clear();
  // The users who have something on the table.
  std::set<std::string> users() const;
  bool isEmpty() const { return _pings.empty(); }
  // Oldest first.
  const std::vector<Ping>& pings() const { return _pings; }

  // Whether a world point lies in the part of the view the docked panels leave uncovered; none: it does.
  std::function<bool(tabletop::WorldPoint)> onScreen;
  std::function<void(tabletop::WorldPoint)> lookAt;

  [[nodiscard]] platform::Subscription listen(std::function<void()> onChange) const;

 private:
  void notify() { _listeners.notify(true); }

  std::string _localUserId;
  double _clock = 0;
  std::vector<Ping> _pings;
  std::map<std::string, double> _lastPull;
  mutable platform::ListenerList<bool> _listeners;
};

}  // namespace app
