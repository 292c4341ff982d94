#pragma once
// Mirrors the campaign state's spawn areas of the scene on show into the table's `TableSpawns`, and sends
// spawn area edits as session commands with an optimistic fold. Like the other domain adapters its `send`
// never touches `TableSpawns`: the fold changes the optimistic state, which notifies, and a refused or lost
// command publishes the reverted list by itself.
//
//   SpawnSync spawns(session, game.spawns(), store);
//   if (PendingOutcome sent = spawns.send(SpawnAreaAdd({area}))) co_await std::move(*sent);
//
// Everything runs on the UI thread; the session, the spawn list and the store outlive it.
#include "platform/state/subscription.h"
#include "tabletop_core/spawn_area_edit.h"
#include "vtt_app/scenes/sync/scene_domain_link.h"
#include "vtt_app/tabletop/spawn/table_spawns.h"
#include "vtt_protocol/spawn_area_dto.h"

namespace app {

class SpawnSync {
 public:
  SpawnSync(CampaignSession& session, TableSpawns& spawns, SceneStore& store);
  SpawnSync(const SpawnSync&) = delete;
  SpawnSync& operator=(const SpawnSync&) = delete;

  // The same id and name, the rectangle from minX, minY to maxX, maxY.
  static tabletop::SpawnArea fromDto(const protocol::SpawnAreaDto& record);
  static protocol::SpawnAreaDto toDto(const tabletop::SpawnArea& area);

  // SPAWN_AREA_ADD or SPAWN_AREA_UPDATE {"areas"}, or SPAWN_AREA_REMOVE {"ids"}; none without a scene.
  PendingOutcome send(const tabletop::SpawnAreaEdit& edit);
  void dispose();

 private:
  void show();

  CampaignSession& _session;
  TableSpawns& _spawns;
  SceneStore& _store;
  platform::Subscription _stateListening;
  platform::Subscription _storeListening;
};

}  // namespace app
