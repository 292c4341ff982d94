#pragma once
// The live table's domain sync adapters, one per table domain (tokens, walls and doors, fog, lights,
// drawings, vision with the explored areas, the seen map view). On a live table the session's optimistic
// campaign state is the only source of these domains: each adapter copies its domain of the store scene's
// id into the scene store whenever the two differ, and sends the table's edits as session commands whose
// optimistic folds show at once and go again by themselves when a command is refused or lost.
//
//   WallSync walls(session, store);
//   if (PendingOutcome sent = walls.send(WallAdd(newWalls))) CommandOutcome outcome = co_await std::move(*sent);
//   walls.dispose();
//
// `send` never writes into the store: the fold changes the optimistic state, which notifies every adapter.
// Every `send` answers none, and sends nothing, while the store holds no scene. Everything runs on the UI
// thread; the session and the store outlive the adapters.
#include "tabletop_core/drawing_edit.h"
#include "tabletop_core/fog_edit.h"
#include "tabletop_core/fog_model.h"
#include "tabletop_core/token_commit.h"
#include "tabletop_core/vision/light_edit.h"
#include "tabletop_core/vision/scene_vision.h"
#include "tabletop_core/vision/wall.h"
#include "tabletop_core/vision/wall_edit.h"
#include "vtt_app/scenes/sync/scene_domain_link.h"

namespace app {

class TokenSync {
 public:
  TokenSync(CampaignSession& session, SceneStore& store);
  // TOKEN_CREATE, TOKEN_DELETE, TOKEN_DUPLICATE, TOKEN_MOVE or TOKEN_UPDATE; none when the commit changes no
  // field.
  PendingOutcome send(const tabletop::TokenCommit& commit);
  void dispose() { _link.dispose(); }

 private:
  SceneDomainLink _link;
};

class WallSync {
 public:
  // The most walls one command carries; a larger add or update goes as consecutive parts.
  static constexpr std::size_t wallsPerCommand = 1000;

  WallSync(CampaignSession& session, SceneStore& store);
  // WALL_ADD, WALL_UPDATE or WALL_REMOVE, split into parts of at most `wallsPerCommand` walls.
  PendingOutcome send(const tabletop::WallEdit& edit);
  // DOOR_SET; none when the door is already in that state.
  PendingOutcome setDoor(const tabletop::Wall& wall, tabletop::DoorState state);
  void dispose() { _link.dispose(); }

 private:
  SceneDomainLink _link;
};

class FogSync {
 public:
  // Enabled with no regions: the whole scene fogged.
  static const tabletop::FogModel& placeholderFog();

  // `hideUntilKnown` (players' tables): the placeholder fog until the state comes from a snapshot.
  FogSync(bool hideUntilKnown, CampaignSession& session, SceneStore& store);
  // FOG_ADD, FOG_REMOVE, FOG_CLEAR or FOG_ENABLE.
  PendingOutcome send(const tabletop::FogEdit& edit);
  void dispose() { _link.dispose(); }

 private:
  SceneDomainLink _link;
};

class LightSync {
 public:
  LightSync(CampaignSession& session, SceneStore& store);
  // LIGHT_ADD, LIGHT_UPDATE or LIGHT_REMOVE.
  PendingOutcome send(const tabletop::LightEdit& edit);
  void dispose() { _link.dispose(); }

 private:
  SceneDomainLink _link;
};

class DrawingSync {
 public:
  // The most drawings one update carries; a larger one goes as consecutive parts.
  static constexpr std::size_t drawingsPerUpdate = 200;

  DrawingSync(CampaignSession& session, SceneStore& store);
  // DRAWING_CREATE, DRAWING_UPDATE (split into parts of `drawingsPerUpdate`, each without removed ids),
  // DRAWING_DELETE or DRAWING_CLEAR.
  PendingOutcome send(const tabletop::DrawingEdit& edit);
  void dispose() { _link.dispose(); }

 private:
  SceneDomainLink _link;
};

class VisionSync {
 public:
  VisionSync(CampaignSession& session, SceneStore& store);
  // SCENE_VISION_SET.
  PendingOutcome send(const tabletop::SceneVision& vision);
  // EXPLORED_RESET, with no optimistic fold: the explored areas clear when the service's event comes.
  PendingOutcome resetExplored();
  void dispose() { _link.dispose(); }

 private:
  SceneDomainLink _link;
};

// Receives only.
class MapViewSync {
 public:
  MapViewSync(CampaignSession& session, SceneStore& store);
  void dispose() { _link.dispose(); }

 private:
  SceneDomainLink _link;
};

}  // namespace app
