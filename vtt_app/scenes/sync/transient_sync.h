#pragma once
// The table's sender and receiver of the live activity that travels as the session's transient messages,
// never stored: pings, for now. Outbound, a ping goes at once (final: nothing to throttle); a message is
// lost when the connection is not live. Inbound, other users' pings of the scene on show go to the
// table's activity; the activity forgets users who go offline and everything when the scene changes.
// A ping moves other views only when its sender may pull them (`mayPull`, the campaign's GMs): the
// sender's claim is not enough, since any member can send any transient.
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
#include <optional>
#include <string>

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

  TransientSync(TableActivity& activity, CampaignSession& session, SceneStore& store, PullCheck mayPull = {});
  TransientSync(const TransientSync&) = delete;
  TransientSync& operator=(const TransientSync&) = delete;
  ~TransientSync() override;

  // "PING" {"x", "y", "pull" only when pulling}, on the scene given (the one the ping was made on).
  void ping(const std::string& sceneId, tabletop::WorldPoint point, bool pull) override;
  void dispose();

 private:
  void receive(const protocol::Envelope& envelope);
  void sceneChanged();
  void onlineChanged(const std::set<QString>& online);

  TableActivity& _activity;
  CampaignSession& _session;
  SceneStore& _store;
  PullCheck _mayPull;
  std::optional<std::string> _sceneId;
  QMetaObject::Connection _received;
  platform::Subscription _onlineListening;
  platform::Subscription _storeListening;
};

}  // namespace app
