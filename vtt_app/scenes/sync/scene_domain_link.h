#pragma once
// What every table domain sync adapter shares: the inbound link that copies one domain of the session's
// optimistic campaign state into the scene store whenever the two differ, and the outbound sends.
//
//   SceneDomainLink link(session, store, [](const CampaignState& state, const SceneModel& scene) {
//     const WallList& walls = state.wallsOn(scene.id());
//     return walls == scene.walls() ? std::nullopt : std::optional(scene.copyWith({.walls = walls}));
//   });
//
// The link listens to the optimistic state and to the store and runs at once. Its own write into the store
// notifies the store's listeners synchronously; a flag keeps the link from answering that notification.
// Everything runs on the UI thread.
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/state/subscription.h"
#include "table_state/campaign_state.h"
#include "tabletop_core/scene_model.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_protocol/envelope.h"

namespace app {

// A command's outcome to wait for, or none when nothing was sent.
using PendingOutcome = std::optional<QCoro::Task<CommandOutcome>>;

class SceneDomainLink {
 public:
  // The scene with the domain replaced by the campaign state's, or none when the two are already equal.
  using Rewrite = std::function<std::optional<tabletop::SceneModel>(const table_state::CampaignState&,
                                                                    const tabletop::SceneModel&)>;

  SceneDomainLink(CampaignSession& session, SceneStore& store, Rewrite rewrite);
  SceneDomainLink(const SceneDomainLink&) = delete;
  SceneDomainLink& operator=(const SceneDomainLink&) = delete;

  CampaignSession& session() const { return _session; }
  SceneStore& store() const { return _store; }
  // The id of the scene in the store, none while it holds none.
  std::optional<std::string> sceneId() const;

  // Stops listening to the state and the store.
  void dispose();

  // Copies the domain into the store when it differs. A failure of the store's update (a scene model check)
  // propagates, with the flag cleared.
  void show();

 private:
  CampaignSession& _session;
  SceneStore& _store;
  Rewrite _rewrite;
  bool _writing = false;
  platform::Subscription _stateListening;
  platform::Subscription _storeListening;
};

// Sends one command with its optimistic fold for `sceneId`.
QCoro::Task<CommandOutcome> sendCommand(CampaignSession& session, const std::string& sceneId,
                                        protocol::WireCommand command, CampaignSession::Fold fold);

// Waits for every part (at least one) of an edit sent as several commands, all already started in order, and answers
// the first outcome that is not an acknowledgement, or the last one when every part was acknowledged: a part refused
// means the edit as a whole was not made.
QCoro::Task<CommandOutcome> firstFailureOf(std::vector<QCoro::Task<CommandOutcome>> parts);

}  // namespace app
