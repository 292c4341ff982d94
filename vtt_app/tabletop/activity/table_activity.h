#pragma once
// What users are doing on the table right now and nobody stores: pings (the local user's own among them),
// other users' measuring rulers, the ghosts of the tokens they drag and the move rulers of those drags.
// Pings expire (2 s, or 4 s for one outside the uncovered view, which the user has to look for), each user
// may ping at most twice a second, and a pull, which brings other users' views to the point, at most once
// every 2 s. A user's drags and ruler go after 10 s without a drag or ruler message from them: a sender
// that vanished mid-gesture leaves nothing behind. The clock runs with the table's frames (`tick`).
//
//   TableActivity activity(userId);
//   activity.onScreen = [&](WorldPoint p) { return view.contains(p); };
//   if (std::optional<Ping> ping = activity.ping(userId, point, pull)) transients.ping(sceneId, point, ping->pull);
//
// Everything runs on the UI thread; listeners are told synchronously.
#include <QColor>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/hash.h"
#include "platform/state/change_notice.h"
#include "tabletop_core/ruler.h"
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

// Where one token of another user's drag is now: its centre, its size in cells, its angle in degrees.
struct DragPose {
  tabletop::WorldPoint position;
  double width = 1;
  double height = 1;
  double rotation = 0;

  friend bool operator==(const DragPose&, const DragPose&) = default;
};

// Another user's move ruler: the turns after the drag's start (the receiver takes the start from the
// token on its own table) and the end, when there is one.
struct MoveRulerPose {
  std::string tokenId;
  std::vector<tabletop::WorldPoint> turns;
  std::optional<tabletop::WorldPoint> end;
  bool snapped = false;

  friend bool operator==(const MoveRulerPose&, const MoveRulerPose&) = default;
};

class TableActivity {
 public:
  using Poses = std::map<std::string, DragPose>;

  static constexpr double pingLifetime = 2;
  static constexpr double offScreenPingLifetime = 4;
  static constexpr double pullInterval = 2;
  static constexpr double silenceLimit = 10;

  explicit TableActivity(std::string localUserId);
  TableActivity(const TableActivity&) = delete;
  TableActivity& operator=(const TableActivity&) = delete;

  const std::string& localUserId() const { return _localUserId; }
  double clock() const { return _clock; }

  // The new ping, or none when the user pinged twice in the last second. The pull is granted only when
  // asked and the user's last granted pull is at least 2 s old; another user's granted pull looks there.
  std::optional<Ping> ping(const std::string& userId, tabletop::WorldPoint point, bool pull);
  // A user's measuring ruler; none: it was cleared.
  void ruler(const std::string& userId, const std::optional<tabletop::Ruler>& ruler);
  // A user's dragged tokens by id; empty: the drag is over.
  void dragging(const std::string& userId, const Poses& poses, const std::optional<MoveRulerPose>& moveRuler);
  // Advances the clock, drops the pings that have lived their time and silent users' drags and rulers.
  void tick(double dt);
  // A user who went away: everything of theirs goes.
  void forget(const std::string& userId);
  // Everything goes (another scene, the connection lost); who sends move rulers is remembered.
  void clear();
  // The users who have drags, a ruler or a ping on the table.
  std::set<std::string> users() const;
  bool isEmpty() const { return _pings.empty() && _drags.empty() && _rulers.empty(); }
  // Oldest first.
  const std::vector<Ping>& pings() const { return _pings; }
  const std::map<std::string, tabletop::Ruler>& rulers() const { return _rulers; }
  const std::map<std::string, Poses>& drags() const { return _drags; }
  const std::map<std::string, MoveRulerPose>& moveRulers() const { return _moveRulers; }
  // Whether the user has sent a move ruler at least once: their plain drags then get no distance label.
  bool sendsMoveRulers(const std::string& userId) const { return _moveRulerSenders.contains(userId); }

  // Whether a world point lies in the part of the view the docked panels leave uncovered; none: it does.
  std::function<bool(tabletop::WorldPoint)> onScreen;
  std::function<void(tabletop::WorldPoint)> lookAt;
  // The name and colour a user is shown with; the live table sets the members' own.
  std::function<std::string(const std::string& userId)> nameOf;
  std::function<QColor(const std::string& userId)> colourOf;

  [[nodiscard]] platform::Subscription listen(std::function<void()> onChange) const;

 private:
  void notify() { _listeners.notify(); }
  // Drops the user's drags, move ruler and ruler; whether any was there.
  bool dropGestures(const std::string& userId);

  std::string _localUserId;
  double _clock = 0;
  std::vector<Ping> _pings;
  std::map<std::string, tabletop::Ruler> _rulers;
  std::map<std::string, Poses> _drags;
  std::map<std::string, MoveRulerPose> _moveRulers;
  std::set<std::string> _moveRulerSenders;
  std::map<std::string, double> _lastSeen;
  std::map<std::string, double> _lastPull;
  mutable platform::ChangeNotice _listeners;
};

}  // namespace app

template <>
struct std::hash<app::DragPose> {
  std::size_t operator()(const app::DragPose& p) const noexcept {
    return base::hashValues(p.position, p.width, p.height, p.rotation);
  }
};

template <>
struct std::hash<app::MoveRulerPose> {
  std::size_t operator()(const app::MoveRulerPose& r) const noexcept {
    return base::hashValues(r.tokenId, base::hashRange(0, r.turns), r.end, r.snapped);
  }
};
