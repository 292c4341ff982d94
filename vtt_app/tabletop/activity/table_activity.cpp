#include "vtt_app/tabletop/activity/table_activity.h"

#include <algorithm>

#include "vtt_app/tabletop/activity/activity_colors.h"

namespace app {

TableActivity::TableActivity(std::string localUserId)
    : nameOf([](const std::string&) { return std::string("Someone"); }),
      colourOf([](const std::string& userId) { return ActivityColors::of(userId); }),
      _localUserId(std::move(localUserId)) {}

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

void TableActivity::ruler(const std::string& userId, const std::optional<tabletop::Ruler>& ruler) {
  _lastSeen[userId] = _clock;
  if (!ruler) {
    if (_rulers.erase(userId) > 0) notify();
    return;
  }
  const auto [it, added] = _rulers.try_emplace(userId, *ruler);
  if (!added) {
    if (it->second == *ruler) return;
    it->second = *ruler;
  }
  notify();
}

void TableActivity::dragging(const std::string& userId, const Poses& poses,
                             const std::optional<MoveRulerPose>& moveRuler) {
  _lastSeen[userId] = _clock;
  if (poses.empty()) {
    const bool hadDrags = _drags.erase(userId) > 0;
    const bool hadRuler = _moveRulers.erase(userId) > 0;
    if (hadDrags || hadRuler) notify();
    return;
  }
  const auto stored = _drags.find(userId);
  const auto storedRuler = _moveRulers.find(userId);
  const bool sameRuler = moveRuler ? storedRuler != _moveRulers.end() && storedRuler->second == *moveRuler
                                   : storedRuler == _moveRulers.end();
  if (stored != _drags.end() && stored->second == poses && sameRuler) return;
  _drags[userId] = poses;
  if (moveRuler) {
    _moveRulers[userId] = *moveRuler;
    _moveRulerSenders.insert(userId);
  } else {
    _moveRulers.erase(userId);
  }
  notify();
}

bool TableActivity::dropGestures(const std::string& userId) {
  const bool drags = _drags.erase(userId) > 0;
  const bool moveRuler = _moveRulers.erase(userId) > 0;
  const bool ruler = _rulers.erase(userId) > 0;
  return drags || moveRuler || ruler;
}

void TableActivity::tick(double dt) {
  _clock += dt;
  bool changed = std::erase_if(_pings, [&](const Ping& p) { return _clock - p.born >= p.lifetime; }) > 0;
  std::set<std::string> active;
  for (const auto& entry : _drags) active.insert(entry.first);
  for (const auto& entry : _rulers) active.insert(entry.first);
  for (const std::string& user : active) {
    const auto seen = _lastSeen.find(user);
    if (_clock - (seen != _lastSeen.end() ? seen->second : 0) >= silenceLimit) changed = dropGestures(user) || changed;
  }
  if (changed) notify();
}

void TableActivity::forget(const std::string& userId) {
  _lastSeen.erase(userId);
  _lastPull.erase(userId);
  _moveRulerSenders.erase(userId);
  const bool pings = std::erase_if(_pings, [&](const Ping& p) { return p.userId == userId; }) > 0;
  const bool gestures = dropGestures(userId);
  if (pings || gestures) notify();
}

void TableActivity::clear() {
  _lastSeen.clear();
  _lastPull.clear();
  if (isEmpty()) return;
  _pings.clear();
  _drags.clear();
  _moveRulers.clear();
  _rulers.clear();
  notify();
}

std::set<std::string> TableActivity::users() const {
  std::set<std::string> found;
  for (const Ping& p : _pings) found.insert(p.userId);
  for (const auto& entry : _drags) found.insert(entry.first);
  for (const auto& entry : _rulers) found.insert(entry.first);
  return found;
}

platform::Subscription TableActivity::listen(std::function<void()> onChange) const {
  return _listeners.add(std::move(onChange));
}

}  // namespace app
