/*
 * Keeps the parts of the shown scene in step with the campaign state and sends the table's own
 * edits to the session. Each sync gives its link a function that compares one part of the state
 * with the scene and returns none when they agree, or else a copy of the scene with that part
 * replaced. In the other direction, a send takes the scene's id from the link, builds a wire
 * command and, for edits, pairs it with a fold that makes the same change to a campaign state. An
 * empty outcome means that nothing was sent, as when the link has no scene.
 */
#include "vtt_app/scenes/sync/domain_sync.h"

#include <memory>
#include <utility>

#include "base/errors.h"
#include "vtt_protocol/adapters/drawing_wire.h"
#include "vtt_protocol/adapters/fog_wire.h"
#include "vtt_protocol/adapters/light_wire.h"
#include "vtt_protocol/adapters/token_wire.h"
#include "vtt_protocol/adapters/vision_wire.h"
#include "vtt_protocol/adapters/wall_wire.h"

namespace app {
namespace {

using table_state::CampaignState;
using tabletop::SceneModel;

// An owned copy of an edit the caller lent, for a fold that outlives the call.
template <class Base, class... Kinds>
std::shared_ptr<const Base> ownedEdit(const Base& edit) {
  // The kinds are tried in the order listed and the first match is copied, so the copy has the
  // concrete type that the cast found. A class derived from a listed kind would be cut down to
  // that kind.
  std::shared_ptr<const Base> copy;
  auto tryKind = [&]<class Kind>() {
    if (copy) return;
    if (const auto* kind = dynamic_cast<const Kind*>(&edit)) copy = std::make_shared<const Kind>(*kind);
  };
  (tryKind.template operator()<Kinds>(), ...);
  // A new kind of edit must be added to the list at the call, or it ends here before any command
  // is sent.
  if (!copy) throw base::ArgumentError("edit", "is not an edit this table sends", edit.toString());
  return copy;
}

// The fold of one edit of a scene's fog, drawings, walls or lights.
template <class Edit>
CampaignSession::Fold editFold(std::string sceneId, std::shared_ptr<const Edit> edit) {
  // The fold owns its id and shares the edit, so it can run after the send has returned, and more
  // than once, as it changes neither.
  return [sceneId = std::move(sceneId), edit = std::move(edit)](const CampaignState& state) {
    return state.applyEdit(sceneId, *edit);
  };
}

// The same tokens by id: as many, and each of the state's equal to the model's of its id.
bool sameTokens(const tabletop::TokenMap& state, const tabletop::TokenMap& model) {
  // With equal sizes, finding every token of the state in the model is enough, and order plays no
  // part. State {a, b} against model {a, c} passes the size check and fails at b.
  if (state.size() != model.size()) return false;
  for (const tabletop::TokenModel& token : state) {
    const tabletop::TokenModel* shown = model.find(token.id());
    if (!shown || !(*shown == token)) return false;
  }
  return true;
}

// One command per part, all started in order, answered by the first that failed.
template <class Edit>
PendingOutcome sendParts(CampaignSession& session, const std::string& sceneId,
                         const std::vector<std::shared_ptr<const Edit>>& parts,
                         protocol::WireCommand (*command)(const Edit&)) {
  std::vector<QCoro::Task<CommandOutcome>> sent;
  sent.reserve(parts.size());
  // Each command carries the fold of its own part only; together the folds make up the whole edit.
  // A later part is started without waiting to learn how an earlier one ended.
  for (const auto& part : parts) sent.push_back(sendCommand(session, sceneId, command(*part), editFold(sceneId, part)));
  if (sent.size() == 1) return std::move(sent.front());
  return firstFailureOf(std::move(sent));
}

}  // namespace

// ---- Tokens

TokenSync::TokenSync(CampaignSession& session, SceneStore& store)
    : _link(session, store, [](const CampaignState& state, const SceneModel& scene) -> std::optional<SceneModel> {
        const tabletop::TokenMap& tokens = state.tokensOn(scene.id());
        // Compared by id, so tokens that merely come in another order do not make a new scene.
        if (sameTokens(tokens, scene.tokens())) return std::nullopt;
        return scene.withTokens(tokens.values());
      }) {}

PendingOutcome TokenSync::send(const tabletop::TokenCommit& commit) {
  const std::optional<std::string> sceneId = _link.sceneId();
  if (!sceneId) return std::nullopt;
  std::optional<protocol::WireCommand> command = protocol::TokenWire::command(commit);
  // Not every commit has a wire command; one without is answered like a missing scene.
  if (!command) return std::nullopt;
  // The id and the commit are captured by value, because the local optional and the caller's
  // reference may both be gone when the fold runs.
  return sendCommand(
      _link.session(), *sceneId, std::move(*command),
      [sceneId = *sceneId, commit](const CampaignState& state) { return state.applyCommit(sceneId, commit); });
}

// ---- Walls and doors

WallSync::WallSync(CampaignSession& session, SceneStore& store)
    : _link(session, store, [](const CampaignState& state, const SceneModel& scene) -> std::optional<SceneModel> {
        const tabletop::WallList& walls = state.wallsOn(scene.id());
        if (walls == scene.walls()) return std::nullopt;
        return scene.copyWith({.walls = walls});
      }) {
  // Stops the build if the table's limit and the wire's drift apart.
  static_assert(wallsPerCommand == protocol::WallWire::maxWallsPerCommand);
}

PendingOutcome WallSync::send(const tabletop::WallEdit& edit) {
  const std::optional<std::string> sceneId = _link.sceneId();
  if (!sceneId) return std::nullopt;
  // The split already yields shared parts, so no owned copy of the lent edit is made here.
  return sendParts<tabletop::WallEdit>(_link.session(), *sceneId, protocol::WallWire::split(edit),
                                       &protocol::WallWire::command);
}

PendingOutcome WallSync::setDoor(const tabletop::Wall& wall, tabletop::DoorState state) {
  const std::optional<std::string> sceneId = _link.sceneId();
  // The state compared is that of the wall passed in, not of the campaign's current one.
  if (!sceneId || wall.doorState() == state) return std::nullopt;
  // The command is one for doors, but its fold is an ordinary wall update. That update holds the
  // whole wall as the caller passed it, with only the door state changed.
  auto update =
      std::make_shared<const tabletop::WallUpdate>(std::vector<tabletop::Wall>{wall.copyWith({.doorState = state})});
  return sendCommand(_link.session(), *sceneId, protocol::WallWire::doorCommand(wall, state),
                     editFold<tabletop::WallEdit>(*sceneId, update));
}

// ---- Fog

const tabletop::FogModel& FogSync::placeholderFog() {
  // Built once and kept for the life of the program, so the returned reference stays valid.
  static const tabletop::FogModel fogged(true);
  return fogged;
}

FogSync::FogSync(bool hideUntilKnown, CampaignSession& session, SceneStore& store)
    : _link(session, store,
            [hideUntilKnown](const CampaignState& state, const SceneModel& scene) -> std::optional<SceneModel> {
              // The placeholder stands in only while hiding was asked for and the state is not
              // loaded. Once it is loaded, or when hiding was not asked for, the state's own fog
              // is compared, so the real fog replaces the placeholder by the same path as any
              // later change.
              const tabletop::FogModel& fog =
                  hideUntilKnown && !state.loaded() ? placeholderFog() : state.fogOn(scene.id());
              if (fog == scene.fog()) return std::nullopt;
              return scene.copyWith({.fog = fog});
            }) {}

PendingOutcome FogSync::send(const tabletop::FogEdit& edit) {
  const std::optional<std::string> sceneId = _link.sceneId();
  if (!sceneId) return std::nullopt;
  // The command and the fold are both made from this one copy, so they describe the same edit.
  auto owned =
      ownedEdit<tabletop::FogEdit, tabletop::FogAdd, tabletop::FogRemove, tabletop::FogEnable, tabletop::FogClear>(
          edit);
  return sendCommand(_link.session(), *sceneId, protocol::FogWire::command(*owned), editFold(*sceneId, owned));
}

// ---- Lights

LightSync::LightSync(CampaignSession& session, SceneStore& store)
    : _link(session, store, [](const CampaignState& state, const SceneModel& scene) -> std::optional<SceneModel> {
        const tabletop::LightList& lights = state.lightsOn(scene.id());
        if (lights == scene.lights()) return std::nullopt;
        return scene.copyWith({.lights = lights});
      }) {}

PendingOutcome LightSync::send(const tabletop::LightEdit& edit) {
  const std::optional<std::string> sceneId = _link.sceneId();
  if (!sceneId) return std::nullopt;
  // The copy is needed because the fold keeps the edit, while the caller only lends it for the
  // call.
  auto owned = ownedEdit<tabletop::LightEdit, tabletop::LightAdd, tabletop::LightUpdate, tabletop::LightRemove>(edit);
  return sendCommand(_link.session(), *sceneId, protocol::LightWire::command(*owned), editFold(*sceneId, owned));
}

// ---- Drawings

DrawingSync::DrawingSync(CampaignSession& session, SceneStore& store)
    : _link(session, store, [](const CampaignState& state, const SceneModel& scene) -> std::optional<SceneModel> {
        const tabletop::DrawingList& drawings = state.drawingsOn(scene.id());
        if (drawings == scene.drawings()) return std::nullopt;
        return scene.copyWith({.drawings = drawings});
      }) {}

PendingOutcome DrawingSync::send(const tabletop::DrawingEdit& edit) {
  const std::optional<std::string> sceneId = _link.sceneId();
  if (!sceneId) return std::nullopt;
  std::vector<std::shared_ptr<const tabletop::DrawingEdit>> parts;
  const auto* update = dynamic_cast<const tabletop::DrawingUpdate*>(&edit);
  // Only an update is cut up, and only above the limit; one of exactly the limit goes whole
  // through the other branch, as does an add of any size.
  if (update && update->drawings().size() > drawingsPerUpdate) {
    const std::vector<tabletop::Drawing>& drawings = update->drawings();
    // Consecutive slices keep the drawings' order, and the minimum shortens the last one. With a
    // limit of n, 2n + 1 drawings go out as n, n and 1.
    for (std::size_t start = 0; start < drawings.size(); start += drawingsPerUpdate) {
      const std::size_t end = std::min(drawings.size(), start + drawingsPerUpdate);
      parts.push_back(std::make_shared<const tabletop::DrawingUpdate>(std::vector<tabletop::Drawing>(
          drawings.begin() + static_cast<std::ptrdiff_t>(start), drawings.begin() + static_cast<std::ptrdiff_t>(end))));
    }
  } else {
    parts.push_back(ownedEdit<tabletop::DrawingEdit, tabletop::DrawingAdd, tabletop::DrawingUpdate,
                              tabletop::DrawingRemove, tabletop::DrawingClear>(edit));
  }
  return sendParts<tabletop::DrawingEdit>(_link.session(), *sceneId, parts, &protocol::DrawingWire::command);
}

// ---- Vision and explored areas

VisionSync::VisionSync(CampaignSession& session, SceneStore& store)
    : _link(session, store, [](const CampaignState& state, const SceneModel& scene) -> std::optional<SceneModel> {
        tabletop::SceneVision vision = state.visionOn(scene.id());
        tabletop::ExploredMap explored = state.exploredOn(scene.id());
        // Both parts must agree for the scene to stay as it is; a change in either makes one copy
        // that carries both.
        if (vision == scene.vision() && explored == scene.explored()) return std::nullopt;
        return scene.copyWith({.explored = std::move(explored), .vision = std::move(vision)});
      }) {}

PendingOutcome VisionSync::send(const tabletop::SceneVision& vision) {
  const std::optional<std::string> sceneId = _link.sceneId();
  if (!sceneId) return std::nullopt;
  protocol::WireCommand command{"SCENE_VISION_SET", protocol::VisionWire::toDto(vision).toJson()};
  // The fold takes its own copy of the vision, which the caller only lends.
  return sendCommand(
      _link.session(), *sceneId, std::move(command),
      [sceneId = *sceneId, vision](const CampaignState& state) { return state.applyVision(sceneId, vision); });
}

PendingOutcome VisionSync::resetExplored() {
  const std::optional<std::string> sceneId = _link.sceneId();
  if (!sceneId) return std::nullopt;
  // The empty last argument means that no fold goes with the command, unlike the other sends here.
  return sendCommand(_link.session(), *sceneId, {"EXPLORED_RESET", base::Json::object()}, {});
}

// ---- The seen map view

MapViewSync::MapViewSync(CampaignSession& session, SceneStore& store)
    : _link(session, store, [](const CampaignState& state, const SceneModel& scene) -> std::optional<SceneModel> {
        const auto found = state.mapViews().find(scene.id());
        // Stays empty when the state has no view for the scene, so a view that has left the state
        // is also cleared from the scene.
        std::optional<tabletop::SeenMapView> view;
        if (found != state.mapViews().end()) view = found->second;
        if (view == scene.mapView()) return std::nullopt;
        return scene.copyWith({.mapView = std::move(view)});
      }) {}

}  // namespace app
