#include "vtt_app/tabletop/activity/table_activity.h"

#include <algorithm>

namespace app {

std::optional<Ping> TableActivity::ping(const std::string& userId, tabletop::WorldPoint point, bool pull) {
  const auto recent =
      std::ranges::count_if(_pings, [&](const Ping& p) { return p.userId == userId && _clock - p.born < 1; });
  if (recent >= 2) return std::nullopt;
  const auto lastPull = _lastPull.find(userId);
  const bool granted = pull && (lastPull == _lastPull.end() || _clock - lastPull->second >= pullInterval);
  if (granted) _lastPull[userId] = _clock;
  const bool shown = granted || !onScreen || onScreen(point);
  Ping added{userId, point, _clock, shown ? pingLifetime : offScreenPingLifetime, granted};
  _pings.push_back(added);
  if (granted && userId != _localUserId && lookAt) lookAt(point);
  notify();
  return added;
}

void TableActivity::tick(double dt) {
  _clock += dt;
  const auto gone = std::erase_if(_pings, [&](const Ping& p) { return _clock - p.born >= p.lifetime; });
  if (gone > 0) notify();
}

void TableActivity::forget(const std::string& userId) {
  _lastPull.erase(userId);
  if (std::erase_if(_pings, [&](const Ping& p) { return p.userId == userId; }) > 0) notify();
}

void TableActivity::clear() {
  _lastPull.clear();
  if (isEmpty()) return;
  _pings.clear();
  notify();
}

std::set<std::string> TableActivity::users() const {
  std::set<std::string> found;
  for (const Ping& p : _pings) found.insert(p.userId);
  return found;
}

platform::Subscription TableActivity::listen(std::function<void()> onChange) const {
  return _listeners.add([onChange = std::move(onChange)](bool) { onChange(); });
}

}  // namespace app
