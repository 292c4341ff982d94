#pragma once
// The live table state of one campaign as the realtime session knows it: per scene its tokens, fog,
// drawings, initiative order, walls, vision settings, lights, explored areas, seen map view and spawn
// areas, and for the whole campaign the revealed book, the shown handouts and the picture on the table.
//
// It is an immutable value, built from a snapshot, advanced by each sequenced event and changed locally by
// the optimistic folds sent along with commands. Every collection lives in shared storage: a change copies
// only the outer map of the one collection it touches and the changed scene's entry, and a change that
// changes nothing returns a state sharing all storage with this one (`isSameAs`), so the optimistic state
// and every sync adapter can skip their work.
//
//   CampaignState state = CampaignState::fromSnapshot(payload);
//   state = state.apply(envelope);                // may throw on a bad record; `state` is then untouched
//   for (const tabletop::TokenModel& token : state.tokensOn(sceneId)) ...
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/shared.h"
#include "table_state/revealed_book.h"
#include "table_state/shown_handouts.h"
#include "tabletop_core/drawing.h"
#include "tabletop_core/drawing_edit.h"
#include "tabletop_core/fog_edit.h"
#include "tabletop_core/fog_model.h"
#include "tabletop_core/seen_map_view.h"
#include "tabletop_core/token_commit.h"
#include "tabletop_core/token_map.h"
#include "tabletop_core/vision/explored_map.h"
#include "tabletop_core/vision/light_edit.h"
#include "tabletop_core/vision/placed_light.h"
#include "tabletop_core/vision/scene_vision.h"
#include "tabletop_core/vision/wall.h"
#include "tabletop_core/vision/wall_edit.h"
#include "vtt_protocol/encounter_dto.h"
#include "vtt_protocol/envelope.h"
#include "vtt_protocol/spawn_area_dto.h"
#include "vtt_protocol/table_show.h"

namespace table_state {

class CampaignState {
 public:
  // A map keyed by scene id, looked up with any text.
  template <class V>
  using SceneMap = std::map<std::string, V, std::less<>>;
  using SpawnAreaList = base::Shared<std::vector<protocol::SpawnAreaDto>>;
  // Maps a scene's spawn areas to new ones.
  using SpawnAreaChange =
      std::function<std::vector<protocol::SpawnAreaDto>(const std::vector<protocol::SpawnAreaDto>&)>;

  // The empty state before the first snapshot: every map empty, nothing revealed or shown, nothing on the
  // table, not loaded.
  CampaignState();

  // The state of a snapshot payload (a JSON object whose keys may each be absent); `loaded` is true. Of
  // records with one id in a scene's list the first counts. A record of the wrong shape throws the reader's
  // base::TypeError or base::FormatError, and a value a table record refuses its base::ArgumentError.
  static CampaignState fromSnapshot(const base::Json& payload);

  // The state after one sequenced event, or this very state when the event changes nothing it holds (an
  // unknown type, a scene event without a scene id). A record that does not read throws the reader's
  // base::TypeError or base::FormatError, and a value a table record refuses (a token of size 0, a texel
  // size that is not positive) its base::ArgumentError; the caller logs and skips such an event. Nothing is
  // half applied: on a throw there is no new state and this one is unchanged.
  CampaignState apply(const protocol::Envelope& envelope) const;

  // ---- The fields, each keyed by scene id.
  const SceneMap<base::Shared<tabletop::TokenMap>>& tokens() const { return *_tokens; }
  const SceneMap<tabletop::FogModel>& fog() const { return *_fog; }
  const SceneMap<tabletop::DrawingList>& drawings() const { return *_drawings; }
  const SceneMap<protocol::EncounterDto>& encounters() const { return *_encounters; }
  const SceneMap<tabletop::WallList>& walls() const { return *_walls; }
  const SceneMap<tabletop::SceneVision>& vision() const { return *_vision; }
  const SceneMap<tabletop::LightList>& lights() const { return *_lights; }
  const SceneMap<tabletop::ExploredMap>& explored() const { return *_explored; }
  const SceneMap<tabletop::SeenMapView>& mapViews() const { return *_mapViews; }
  const SceneMap<SpawnAreaList>& spawnAreas() const { return *_spawnAreas; }
  const RevealedBook& book() const { return _book; }
  const ShownHandouts& handouts() const { return _handouts; }
  // The picture shown on every player's table.
  const std::optional<protocol::OnTableDto>& onTable() const { return *_onTable; }
  // Built from a snapshot.
  bool loaded() const { return _loaded; }

  // ---- Readers of one scene; a scene without data gives the value in brackets.
  // In map order [empty].
  const tabletop::TokenMap& tokensOn(std::string_view sceneId) const;
  // [FogModel::none()]
  const tabletop::FogModel& fogOn(std::string_view sceneId) const;
  // [empty]
  const tabletop::DrawingList& drawingsOn(std::string_view sceneId) const;
  // [none]
  const protocol::EncounterDto* encounterOn(std::string_view sceneId) const;
  // [empty]
  const tabletop::WallList& wallsOn(std::string_view sceneId) const;
  // [empty]
  const tabletop::LightList& lightsOn(std::string_view sceneId) const;
  // [empty]
  const std::vector<protocol::SpawnAreaDto>& spawnAreasOn(std::string_view sceneId) const;
  // [manual, party vision off, bright, exploration off]
  tabletop::SceneVision visionOn(std::string_view sceneId) const;
  // [ExploredMap::none()]
  tabletop::ExploredMap exploredOn(std::string_view sceneId) const;

  // ---- Local changes. Each returns this very state (`isSameAs`) when nothing changes, except
  // `applyCommit`. Scene edits never throw.
  // The commit merged into the scene's tokens field by field (`TokenCommit::mergeInto`): a change keeps the
  // fields of the current token that the user did not change, so concurrent edits of others survive.
  CampaignState applyCommit(std::string_view sceneId, const tabletop::TokenCommit& commit) const;
  // An edit of the scene's fog, drawings, walls or lights (`edit.applyTo` the current one).
  CampaignState applyEdit(std::string_view sceneId, const tabletop::FogEdit& edit) const;
  CampaignState applyEdit(std::string_view sceneId, const tabletop::DrawingEdit& edit) const;
  CampaignState applyEdit(std::string_view sceneId, const tabletop::WallEdit& edit) const;
  CampaignState applyEdit(std::string_view sceneId, const tabletop::LightEdit& edit) const;
  // Unless equal to `visionOn(sceneId)`.
  CampaignState applyVision(std::string_view sceneId, const tabletop::SceneVision& vision) const;
  // Stored unless the new list equals the current one element by element.
  CampaignState applySpawnAreas(std::string_view sceneId, const SpawnAreaChange& change) const;
  // Unless equal.
  CampaignState applyBook(const RevealedBook& book) const;
  CampaignState applyHandouts(const ShownHandouts& handouts) const;
  // Unless `OnTableDto::same`.
  CampaignState applyOnTable(const std::optional<protocol::OnTableDto>& onTable) const;

  // A player's copy: every encounter without its hidden entries (`EncounterDto::withoutHiddenEntries`);
  // this very state when none has any.
  CampaignState withoutHiddenEntries() const;

  // Every collection shared and the same flag: what a change that changes nothing returns.
  bool isSameAs(const CampaignState& other) const;

  // By value; the loaded flag and the collection sizes are compared before any contents.
  friend bool operator==(const CampaignState& a, const CampaignState& b);

 private:
  template <class V>
  using Scenes = base::Shared<SceneMap<V>>;

  CampaignState foldScene(const std::string& sceneId, std::string_view type, const base::Json& payload,
                          const protocol::Envelope& envelope) const;
  // The scene's entry of `field` set to `value`, or removed for none, unless that changes nothing.
  template <class V>
  CampaignState putScene(Scenes<V> CampaignState::*field, std::string_view sceneId,
                         const std::optional<V>& value) const;
  // The scene's entry of `field` replaced with `after` unless it equals `before`.
  template <class V>
  CampaignState replaceScene(Scenes<V> CampaignState::*field, std::string_view sceneId, const V& before, V after) const;
  CampaignState foldView(const std::string& sceneId, const base::Json& view) const;
  CampaignState withTokenMap(std::string_view sceneId, tabletop::TokenMap tokens) const;
  CampaignState withSpawnAreas(std::string_view sceneId, std::vector<protocol::SpawnAreaDto> areas) const;
  CampaignState withEncounter(std::string_view sceneId, const std::optional<protocol::EncounterDto>& encounter) const;
  CampaignState withExplored(std::string_view sceneId, const std::optional<tabletop::ExploredMap>& explored) const;

  Scenes<base::Shared<tabletop::TokenMap>> _tokens;
  Scenes<tabletop::FogModel> _fog;
  Scenes<tabletop::DrawingList> _drawings;
  Scenes<protocol::EncounterDto> _encounters;
  Scenes<tabletop::WallList> _walls;
  Scenes<tabletop::SceneVision> _vision;
  Scenes<tabletop::LightList> _lights;
  Scenes<tabletop::ExploredMap> _explored;
  Scenes<tabletop::SeenMapView> _mapViews;
  Scenes<SpawnAreaList> _spawnAreas;
  RevealedBook _book;
  ShownHandouts _handouts;
  base::Shared<std::optional<protocol::OnTableDto>> _onTable;
  bool _loaded = false;
};

}  // namespace table_state

// Combines the scene ids that have tokens, the entry counts of the other per-scene maps, the book, the
// handouts and the on-table asset id; equal states hash alike.
template <>
struct std::hash<table_state::CampaignState> {
  std::size_t operator()(const table_state::CampaignState& state) const noexcept;
};
