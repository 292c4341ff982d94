#pragma once
// The table's sender and receiver of the live activity that travels as the session's transient messages,
// never stored: drags with their move rulers ("TOKEN_DRAGGING"), measuring rulers ("RULER") and pings
// ("PING"). Outbound, each type is throttled on its own to one message per 50 ms: the first of a burst
// goes at once, the newest of a window at the window's end, and a final message (a drag's end, a cleared
// ruler, any ping) at once, dropping what was pending. A message is lost when the connection is not
// live. Inbound, other users' messages for the scene on show go to the table's activity; the activity
// forgets users who go offline and everything when the scene changes or the connection is lost.
// A ping moves other views only when its sender may pull them (`mayPull`, the campaign's GMs): the
// sender's claim is not enough, since any member can send any transient. For the same reason one message
// is bounded in what it costs every other table: a ruler of more than 1,000 points is dropped, and poses
// of tokens the scene does not hold are left out.
//
//   TransientSync transients(game.activity(), session, game.scene());
//   game.transients = &transients;
//   ...
//   game.transients = nullptr;
//   transients.dispose();
//
// Everything runs on the UI thread; the activity, the session and the store outlive it.
#include <QMetaObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/json.h"
#include "platform/state/clock.h"
#include "platform/state/subscription.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/tabletop/activity/table_activity.h"
#include "vtt_app/tabletop/activity/table_transients.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_protocol/envelope.h"

namespace app {

class TransientSync final : public TableTransients {
 public:
  // Whether the user with this id may pull other users' views; without it nobody may.
  using PullCheck = std::function<bool(const std::string& userId)>;

  static constexpr platform::Clock::Duration interval{50};
  // The most points a received ruler or move ruler may have.
  static constexpr std::size_t maxRulerPoints = 1000;

  // `clock` runs the throttle windows; null: the system's.
  TransientSync(TableActivity& activity, CampaignSession& session, SceneStore& store, PullCheck mayPull = {},
                std::shared_ptr<platform::Clock> clock = nullptr);
  TransientSync(const TransientSync&) = delete;
  TransientSync& operator=(const TransientSync&) = delete;
  ~TransientSync() override;

  // "TOKEN_DRAGGING" {"tokens": [{"id", "x", "y", "width", "height", "rotation"}], "ruler" with a move ruler:
  // {"tokenId", "turns" (the waypoints after the start), "end", "snapped" only when snapped}}; final when
  // no token is left.
  void dragging(const std::string& sceneId, const std::vector<tabletop::TokenModel>& tokens,
                const std::optional<DragMoveRuler>& moveRuler) override;
  // "RULER" {"waypoints", "end", "snapped" only when snapped}; a cleared ruler, {"waypoints": []}, is final.
  void ruler(const std::string& sceneId, const std::optional<tabletop::Ruler>& ruler) override;
  // "PING" {"x", "y", "pull" only when pulling}: always final.
  void ping(const std::string& sceneId, tabletop::WorldPoint point, bool pull) override;
  void dispose();

 private:
  class Throttle;

  void send(const QString& type, const std::string& sceneId, base::Json payload, bool final);
  void receive(const protocol::Envelope& envelope);
  void receiveDragging(const base::Json& payload);
  void receiveRuler(const base::Json& payload);
  void receivePing(const base::Json& payload);
  void sceneChanged();
  void onlineChanged(const std::set<QString>& online);

  TableActivity& _activity;
  CampaignSession& _session;
  SceneStore& _store;
  PullCheck _mayPull;
  std::shared_ptr<platform::Clock> _clock;
  std::optional<std::string> _sceneId;
  std::map<QString, std::unique_ptr<Throttle>> _throttles;
  QMetaObject::Connection _received;
  platform::Subscription _onlineListening;
  platform::Subscription _storeListening;
};

}  // namespace app
