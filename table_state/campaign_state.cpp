/*
 * Holds a campaign's table as a value and folds events into new values. Methods that change
 * something are const and return a copy with a part replaced, while the untouched parts share
 * their storage. `fromSnapshot` reads a whole state; `apply` sends an event to a campaign-wide
 * part or, by its scene, through `foldScene` and then `foldView`. Local changes and the matching
 * events meet in the same `applyEdit` and `applyVision` steps. Where a step finds nothing to
 * change it returns the state as it is, which `isSameAs` can tell from the shared storage.
 */
#include "table_state/campaign_state.h"

#include <unordered_set>
#include <utility>

#include "base/hash.h"
#include "base/id_list.h"
#include "base/json_list.h"
#include "base/json_read.h"
#include "vtt_protocol/adapters/drawing_wire.h"
#include "vtt_protocol/adapters/explored_wire.h"
#include "vtt_protocol/adapters/fog_wire.h"
#include "vtt_protocol/adapters/light_wire.h"
#include "vtt_protocol/adapters/map_view_wire.h"
#include "vtt_protocol/adapters/token_wire.h"
#include "vtt_protocol/adapters/vision_wire.h"
#include "vtt_protocol/adapters/wall_wire.h"
#include "vtt_protocol/drawing_dto.h"
#include "vtt_protocol/encounter_dto.h"
#include "vtt_protocol/explored_dto.h"
#include "vtt_protocol/light_dto.h"
#include "vtt_protocol/map_view_dto.h"
#include "vtt_protocol/token_dto.h"
#include "vtt_protocol/wall_dto.h"

namespace table_state {

namespace {

template <class V>
using SceneMap = CampaignState::SceneMap<V>;
template <class V>
using Scenes = base::Shared<SceneMap<V>>;

// Null for an unknown scene. The pointer leads into `scenes`, so it is good only while that map
// lives. States replace their maps and do not edit them in place, so folding a new state leaves
// the pointer valid.
template <class V>
const V* findScene(const SceneMap<V>& scenes, std::string_view sceneId) {
  const auto found = scenes.find(sceneId);
  return found == scenes.end() ? nullptr : &found->second;
}

// A copy of the outer map with one scene's entry replaced; the other entries share their storage.
template <class V>
Scenes<V> withScene(const Scenes<V>& scenes, std::string_view sceneId, V value) {
  // The map is copied before it is changed because other states may still hold it.
  SceneMap<V> copy = *scenes;
  const auto found = copy.find(sceneId);
  if (found != copy.end()) {
    found->second = std::move(value);
  } else {
    copy.emplace(std::string(sceneId), std::move(value));
  }
  return Scenes<V>(std::move(copy));
}

// `putScene` calls this only for a scene that has an entry. For another id the result would be an
// equal map with storage of its own, which `isSameAs` takes for a change.
template <class V>
Scenes<V> withoutScene(const Scenes<V>& scenes, std::string_view sceneId) {
  SceneMap<V> copy = *scenes;
  const auto found = copy.find(sceneId);
  if (found != copy.end()) copy.erase(found);
  return Scenes<V>(std::move(copy));
}

// The per-scene object under `key`, each entry read by `read(value, what)`; absent or null reads as no
// scenes, another type is a TypeError.
template <class Read>
auto readScenes(const base::Json& payload, std::string_view key, Read read)
    -> SceneMap<decltype(read(std::declval<const base::Json&>(), std::string()))> {
  SceneMap<decltype(read(std::declval<const base::Json&>(), std::string()))> scenes;
  const base::Json* object = base::readOptionalObject(payload, key);
  if (!object) return scenes;
  for (const auto& [sceneId, value] : object->items()) {
    // The name passed to `read` says where a value stands: key `tokens` and scene `s1` give
    // "tokens"["s1"], and `readSceneList` adds the index, so its third record is
    // "tokens"["s1"][2].
    scenes.emplace(sceneId, read(value, "\"" + std::string(key) + "\"[\"" + sceneId + "\"]"));
  }
  return scenes;
}

// A scene's list of records, each read by `read(record)`; of records with one id the first counts.
template <class Read>
auto readSceneList(const base::Json& value, const std::string& what, Read read) {
  std::vector<decltype(read(std::declval<const base::Json&>()))> records;
  const base::Json& list = base::requireArray(value, what);
  records.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    records.push_back(read(base::requireObject(list[i], what + "[" + std::to_string(i) + "]")));
  }
  // Repeats are dropped only after each record has been read, so a repeat goes through the same
  // checks as the record that wins.
  return base::Shared(base::firstOfEachId(std::move(records)));
}

// Turns the std::map that some wire readers return into the map type the state holds. The entries
// come by value so their contents can be moved out; the ids are const keys and are copied.
template <class V>
Scenes<V> scenesOf(std::map<std::string, V> entries) {
  SceneMap<V> scenes;
  for (auto& [sceneId, value] : entries) scenes.emplace(sceneId, std::move(value));
  return Scenes<V>(std::move(scenes));
}

// A static null lets `member` return a reference when the key is absent.
const base::Json& nullJson() {
  static const base::Json null;
  return null;
}

// The value under `key` of a JSON object, null when absent.
const base::Json& member(const base::Json& object, const std::string& key) {
  const auto found = object.find(key);
  return found == object.end() ? nullJson() : *found;
}

// Stands in for the payload of an event that has none, so the branches of `foldScene` can look up
// fields without a null check.
const base::Json& emptyObject() {
  static const base::Json empty = base::Json::object();
  return empty;
}

// Snapshots and view changes both read tokens through this, so a record means the same in either.
tabletop::TokenModel tokenOf(const base::Json& record) { return protocol::TokenWire::toModel(record); }

// False for an empty list, so a deletion that names no token on the scene leaves the state as it
// is.
bool anyPresent(const tabletop::TokenMap& tokens, const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    if (tokens.contains(id)) return true;
  }
  return false;
}

// True when folding `put` would change nothing: each token is on the scene already and equal to
// the one given. A token that is missing counts as a change, and an empty list gives true.
bool allAsTheyAre(const tabletop::TokenMap& tokens, const std::vector<tabletop::TokenModel>& put) {
  for (const tabletop::TokenModel& token : put) {
    const tabletop::TokenModel* current = tokens.find(token.id());
    if (!current || !(*current == token)) return false;
  }
  return true;
}

}  // namespace

CampaignState::CampaignState() = default;

// Builds the whole state in a local value, so a reader that throws leaves no half-read state
// behind. Scenes missing under a key simply get no entry, and the readers further down answer for
// them with empty values.
CampaignState CampaignState::fromSnapshot(const base::Json& payload) {
  base::requireObject(payload, "The snapshot");
  CampaignState state;
  state._tokens = Scenes<base::Shared<tabletop::TokenMap>>(
      readScenes(payload, "tokens", [](const base::Json& value, const std::string& what) {
        // The list has lost its repeated ids before the TokenMap is built, so the rule that the
        // first record counts does not depend on how the map treats repeats.
        return base::Shared(tabletop::TokenMap(*readSceneList(value, what, tokenOf)));
      }));
  state._fog = Scenes<tabletop::FogModel>(readScenes(
      payload, "fog", [](const base::Json& value, const std::string&) { return protocol::FogWire::toModel(value); }));
  state._drawings = Scenes<tabletop::DrawingList>(
      readScenes(payload, "drawings", [](const base::Json& value, const std::string& what) {
        return readSceneList(value, what, [](const base::Json& record) {
          return protocol::DrawingWire::toDrawing(protocol::DrawingDto::fromJson(record));
        });
      }));
  state._walls =
      Scenes<tabletop::WallList>(readScenes(payload, "walls", [](const base::Json& value, const std::string& what) {
        return readSceneList(value, what, [](const base::Json& record) {
          return protocol::WallWire::toWall(protocol::WallDto::fromJson(record));
        });
      }));
  // This reader and those for `explored` and `mapView` take the whole per-scene object, null when
  // it is absent, and return plain maps; hence `scenesOf` in place of `readScenes`.
  state._vision = scenesOf(protocol::VisionWire::fromSnapshot(base::readOptionalObject(payload, "sceneVision")));
  state._lights =
      Scenes<tabletop::LightList>(readScenes(payload, "lights", [](const base::Json& value, const std::string& what) {
        return readSceneList(value, what, [](const base::Json& record) {
          return protocol::LightWire::toModel(protocol::LightDto::fromJson(record));
        });
      }));
  state._explored = scenesOf(protocol::ExploredWire::fromSnapshot(base::readOptionalObject(payload, "explored")));
  state._mapViews = scenesOf(protocol::MapViewWire::fromSnapshot(base::readOptionalObject(payload, "mapView")));
  state._spawnAreas =
      Scenes<SpawnAreaList>(readScenes(payload, "spawnAreas", [](const base::Json& value, const std::string& what) {
        return readSceneList(value, what, protocol::SpawnAreaDto::fromJson);
      }));
  // A scene has one encounter, so the value is a single object and not a list.
  state._encounters = Scenes<protocol::EncounterDto>(
      readScenes(payload, "encounters", [](const base::Json& value, const std::string& what) {
        return protocol::EncounterDto::fromJson(base::requireObject(value, what));
      }));
  // An absent book, handouts or table part reaches its reader as JSON null.
  state._book = RevealedBook::fromSnapshot(member(payload, "book"));
  state._handouts = ShownHandouts::fromSnapshot(member(payload, "handouts"));
  state._onTable = base::Shared(protocol::TableShowMessages::snapshot(member(payload, "table")));
  // The flag travels on with the copies that later folds make; `==`, `isSameAs` and the hash all
  // take it into account.
  state._loaded = true;
  return state;
}

// ---- Folding events

CampaignState CampaignState::apply(const protocol::Envelope& envelope) const {
  // An event without a type gives an empty text that matches no branch. If it names a scene, its
  // view is still folded.
  const std::string_view type = envelope.type() ? std::string_view(*envelope.type()) : std::string_view();
  // Campaign-wide events.
  if (type == "BOOK_REVEALED" || type == "BOOK_HIDDEN") {
    // An empty optional means the event changes nothing here. The campaign-wide branches return
    // before the scene is looked at, so they neither need a scene id nor fold a view.
    const std::optional<RevealedBook> book = _book.apply(envelope);
    return book ? applyBook(*book) : *this;
  }
  if (type == "HANDOUT_SHOWN" || type == "HANDOUT_HIDDEN") {
    const std::optional<ShownHandouts> handouts = _handouts.apply(envelope);
    return handouts ? applyHandouts(*handouts) : *this;
  }
  if (type == "TABLE_SHOWN") {
    std::optional<protocol::OnTableDto> shown =
        envelope.payload() ? protocol::OnTableDto::tryParse(*envelope.payload()) : std::nullopt;
    return shown ? applyOnTable(shown) : *this;
  }
  // Needs no payload: nullopt clears whatever is shown.
  if (type == "TABLE_TAKEN_DOWN") return applyOnTable(std::nullopt);

  if (!envelope.sceneId()) return *this;
  const std::string& sceneId = *envelope.sceneId();
  const base::Json& payload = envelope.payload() ? *envelope.payload() : emptyObject();
  // The view goes on top of the folded event, so its word is the last: when a TOKEN_MOVED moves t1
  // and its view removes t1, the token is gone in the result.
  CampaignState folded = foldScene(sceneId, type, payload, envelope);
  if (const base::Json* view = envelope.view()) return folded.foldView(sceneId, *view);
  return folded;
}

CampaignState CampaignState::foldScene(const std::string& sceneId, std::string_view type, const base::Json& payload,
                                       const protocol::Envelope& envelope) const {
  // Exact type names are compared first, then whole families by prefix such as `FOG_`, whose wire
  // adapters get the full envelope and pick the edit themselves. A type that matches nothing falls
  // through to the end and leaves the state as it is.
  if (type == "TOKEN_CREATED" || type == "TOKEN_MOVED" || type == "TOKEN_UPDATED") {
    const tabletop::TokenMap& before = tokensOn(sceneId);
    const std::vector<tabletop::TokenModel> tokens = protocol::TokenWire::listIn(&payload, before);
    // `withTokenMap` makes a new map without comparing, so an event that repeats what is known has
    // to be caught here to keep the shared storage.
    if (tokens.empty() || allAsTheyAre(before, tokens)) return *this;
    return withTokenMap(sceneId, before.withAll(tokens));
  }
  if (type == "TOKEN_DELETED") {
    const std::vector<std::string> ids = base::readStrings(payload, "ids");
    const tabletop::TokenMap& before = tokensOn(sceneId);
    if (!anyPresent(before, ids)) return *this;
    return withTokenMap(sceneId, before.withoutAll(ids));
  }
  if (type == "ENCOUNTER_STARTED" || type == "ENCOUNTER_CHANGED" || type == "TURN_CHANGED") {
    // The record replaces the scene's encounter whole; fields are not merged with the earlier one.
    const base::Json* record = base::readOptionalObject(payload, "encounter");
    return record ? withEncounter(sceneId, protocol::EncounterDto::fromJson(*record)) : *this;
  }
  if (type == "ENCOUNTER_ENDED") return base::has(payload, "id") ? withEncounter(sceneId, std::nullopt) : *this;
  if (type == "SPAWN_AREAS_ADDED") {
    // Added areas replace those with their ids and come last, in payload order.
    const std::vector<protocol::SpawnAreaDto> areas =
        base::firstOfEachId(base::readRecords(payload, "areas", protocol::SpawnAreaDto::fromJson));
    std::unordered_set<std::string_view> added;
    for (const protocol::SpawnAreaDto& area : areas) added.insert(area.id());
    std::vector<protocol::SpawnAreaDto> next;
    // With areas a, b, c on the scene and b, d added, a and c are kept here and the new b and d
    // follow: a, c, b, d.
    for (const protocol::SpawnAreaDto& area : spawnAreasOn(sceneId)) {
      if (!added.contains(area.id())) next.push_back(area);
    }
    next.insert(next.end(), areas.begin(), areas.end());
    return withSpawnAreas(sceneId, std::move(next));
  }
  if (type == "SPAWN_AREAS_UPDATED") {
    const auto areas = base::readRecords(payload, "areas", protocol::SpawnAreaDto::fromJson);
    // `withSpawnAreas` compares the new list with the present one, so these branches need no check
    // of their own.
    return withSpawnAreas(sceneId, *base::replaceById(SpawnAreaList(spawnAreasOn(sceneId)), areas));
  }
  if (type == "SPAWN_AREAS_REMOVED") {
    const std::vector<std::string> ids = base::readStrings(payload, "ids");
    return withSpawnAreas(sceneId, *base::removeIds(SpawnAreaList(spawnAreasOn(sceneId)), ids));
  }
  if (type.starts_with("FOG_")) {
    // A null edit means the adapter found nothing to fold. Otherwise the event takes the same
    // `applyEdit` as a local change, so both give the same result from the same edit.
    const protocol::FogWire::EditPtr edit = protocol::FogWire::edit(envelope);
    return edit ? applyEdit(sceneId, *edit) : *this;
  }
  if (type.starts_with("DRAWING_")) {
    const protocol::DrawingWire::EditPtr edit = protocol::DrawingWire::edit(envelope);
    return edit ? applyEdit(sceneId, *edit) : *this;
  }
  if (type.starts_with("WALLS_")) {
    const protocol::WallWire::EditPtr edit = protocol::WallWire::edit(envelope);
    return edit ? applyEdit(sceneId, *edit) : *this;
  }
  if (type == "SCENE_VISION_CHANGED") {
    const std::optional<tabletop::SceneVision> vision = protocol::VisionWire::changed(envelope);
    return vision ? applyVision(sceneId, *vision) : *this;
  }
  if (type.starts_with("LIGHTS_")) {
    const protocol::LightWire::EditPtr edit = protocol::LightWire::edit(envelope);
    return edit ? applyEdit(sceneId, *edit) : *this;
  }
  if (type == "EXPLORED_ADDED") {
    const protocol::ExploredDto record = protocol::ExploredDto::fromJson(payload);
    const tabletop::ExploredMap before = exploredOn(sceneId);
    const tabletop::ExploredMap after = before.merge(protocol::ExploredWire::chunks(record), record.texelSize());
    // This check matters for a scene with no entry: `putScene` tells an absent map from an empty
    // one, so without it a merge that adds nothing would still make an entry.
    return after == before ? *this : withExplored(sceneId, after);
  }
  // Takes the scene's entry out of the map and does not store an empty one.
  if (type == "EXPLORED_CLEARED") return withExplored(sceneId, std::nullopt);
  if (type == "MAP_VIEW_GREW") {
    if (payload.empty()) return *this;
    const tabletop::SeenMapView* before = findScene(*_mapViews, sceneId);
    // The first growth on a scene starts from nullopt. `before` points into this state's own map,
    // which stays unchanged, so it can still be compared with the result below.
    tabletop::SeenMapView after = protocol::MapViewWire::apply(
        before ? std::optional<tabletop::SeenMapView>(*before) : std::nullopt, protocol::MapViewDto::fromJson(payload));
    if (before && *before == after) return *this;
    CampaignState next = *this;
    next._mapViews = withScene(_mapViews, sceneId, std::move(after));
    return next;
  }
  return *this;
}

CampaignState CampaignState::foldView(const std::string& sceneId, const base::Json& view) const {
  const protocol::ViewChange tokenChange = protocol::ViewChange::of(&view, "tokens");
  const protocol::ViewChange encounterChange = protocol::ViewChange::of(&view, "encounters");
  // Everything is read before anything is folded.
  std::vector<tabletop::TokenModel> put;
  put.reserve(tokenChange.put().size());
  for (const base::Json& record : tokenChange.put()) put.push_back(tokenOf(record));
  std::vector<protocol::EncounterDto> encounters;
  for (const base::Json& record : encounterChange.put()) encounters.push_back(protocol::EncounterDto::fromJson(record));

  CampaignState next = *this;
  if (!tokenChange.isEmpty()) {
    const tabletop::TokenMap& before = tokensOn(sceneId);
    // Removals come before puts, so a token named in both ends up on the scene with the put
    // record. The comparison afterwards keeps the old storage when the two steps cancel out.
    tabletop::TokenMap after = tokenChange.remove().empty() ? before : before.withoutAll(tokenChange.remove());
    if (!put.empty()) after = after.withAll(put);
    if (!(after == before)) next = next.withTokenMap(sceneId, std::move(after));
  }
  // A scene has one encounter, so any removed id clears it, whichever id it is. Puts follow and
  // each replaces the one before: removing e1 and putting e2 and e3 leaves e3.
  if (!encounterChange.remove().empty()) next = next.withEncounter(sceneId, std::nullopt);
  for (const protocol::EncounterDto& encounter : encounters) next = next.withEncounter(sceneId, encounter);
  return next;
}

// ---- Readers

const tabletop::TokenMap& CampaignState::tokensOn(std::string_view sceneId) const {
  // A static empty map allows a reference to be returned for an unknown scene. Callers cannot tell
  // such a scene from one whose tokens are all gone; `encounterOn` returns null for that purpose.
  static const tabletop::TokenMap empty;
  const auto* tokens = findScene(*_tokens, sceneId);
  return tokens ? tokens->get() : empty;
}

const tabletop::FogModel& CampaignState::fogOn(std::string_view sceneId) const {
  const auto* fog = findScene(*_fog, sceneId);
  return fog ? *fog : tabletop::FogModel::none();
}

const tabletop::DrawingList& CampaignState::drawingsOn(std::string_view sceneId) const {
  static const tabletop::DrawingList empty;
  const auto* drawings = findScene(*_drawings, sceneId);
  return drawings ? *drawings : empty;
}

// Null when the scene has no encounter; otherwise a pointer into this state's map.
const protocol::EncounterDto* CampaignState::encounterOn(std::string_view sceneId) const {
  return findScene(*_encounters, sceneId);
}

const tabletop::WallList& CampaignState::wallsOn(std::string_view sceneId) const {
  static const tabletop::WallList empty;
  const auto* walls = findScene(*_walls, sceneId);
  return walls ? *walls : empty;
}

const tabletop::LightList& CampaignState::lightsOn(std::string_view sceneId) const {
  static const tabletop::LightList empty;
  const auto* lights = findScene(*_lights, sceneId);
  return lights ? *lights : empty;
}

const std::vector<protocol::SpawnAreaDto>& CampaignState::spawnAreasOn(std::string_view sceneId) const {
  static const std::vector<protocol::SpawnAreaDto> empty;
  const auto* areas = findScene(*_spawnAreas, sceneId);
  return areas ? areas->get() : empty;
}

// Returned by value, with a default SceneVision for a scene that has no entry. `applyVision`
// compares with that default, so setting it on such a scene changes nothing.
tabletop::SceneVision CampaignState::visionOn(std::string_view sceneId) const {
  const auto* vision = findScene(*_vision, sceneId);
  return vision ? *vision : tabletop::SceneVision();
}

tabletop::ExploredMap CampaignState::exploredOn(std::string_view sceneId) const {
  const auto* explored = findScene(*_explored, sceneId);
  return explored ? *explored : tabletop::ExploredMap::none();
}

// ---- Local changes

CampaignState CampaignState::applyCommit(std::string_view sceneId, const tabletop::TokenCommit& commit) const {
  // Skips the comparison the other local changes make, so the result has a new token map even when
  // the commit leaves the tokens equal.
  return withTokenMap(sceneId, commit.mergeInto(tokensOn(sceneId)));
}

// `before` is what the scene's reader returns, the empty or default value when there is no entry.
// An edit that leaves such a scene at that value therefore makes no entry. The pointer to member
// lets one body serve fog, drawings, walls, vision and lights.
template <class V>
CampaignState CampaignState::replaceScene(Scenes<V> CampaignState::*field, std::string_view sceneId, const V& before,
                                          V after) const {
  if (after == before) return *this;
  CampaignState next = *this;
  next.*field = withScene(this->*field, sceneId, std::move(after));
  return next;
}

CampaignState CampaignState::applyEdit(std::string_view sceneId, const tabletop::FogEdit& edit) const {
  return replaceScene(&CampaignState::_fog, sceneId, fogOn(sceneId), edit.applyTo(fogOn(sceneId)));
}

CampaignState CampaignState::applyEdit(std::string_view sceneId, const tabletop::DrawingEdit& edit) const {
  return replaceScene(&CampaignState::_drawings, sceneId, drawingsOn(sceneId), edit.applyTo(drawingsOn(sceneId)));
}

CampaignState CampaignState::applyEdit(std::string_view sceneId, const tabletop::WallEdit& edit) const {
  return replaceScene(&CampaignState::_walls, sceneId, wallsOn(sceneId), edit.applyTo(wallsOn(sceneId)));
}

CampaignState CampaignState::applyEdit(std::string_view sceneId, const tabletop::LightEdit& edit) const {
  return replaceScene(&CampaignState::_lights, sceneId, lightsOn(sceneId), edit.applyTo(lightsOn(sceneId)));
}

CampaignState CampaignState::applyVision(std::string_view sceneId, const tabletop::SceneVision& vision) const {
  // `visionOn` returns a temporary; it lives until the full expression ends, so the reference
  // `before` holds through the call.
  return replaceScene(&CampaignState::_vision, sceneId, visionOn(sceneId), vision);
}

CampaignState CampaignState::applySpawnAreas(std::string_view sceneId, const SpawnAreaChange& change) const {
  return withSpawnAreas(sceneId, change(spawnAreasOn(sceneId)));
}

CampaignState CampaignState::applyBook(const RevealedBook& book) const {
  // The content is compared, so an equal book built elsewhere does not displace the present one
  // and its storage.
  if (book == _book) return *this;
  CampaignState next = *this;
  next._book = book;
  return next;
}

CampaignState CampaignState::applyHandouts(const ShownHandouts& handouts) const {
  if (handouts == _handouts) return *this;
  CampaignState next = *this;
  next._handouts = handouts;
  return next;
}

CampaignState CampaignState::applyOnTable(const std::optional<protocol::OnTableDto>& onTable) const {
  if (protocol::OnTableDto::same(onTable, *_onTable)) return *this;
  CampaignState next = *this;
  next._onTable = base::Shared(onTable);
  return next;
}

// Does not compare: callers check for a change first when they want an unchanged state to keep its
// storage.
CampaignState CampaignState::withTokenMap(std::string_view sceneId, tabletop::TokenMap tokens) const {
  CampaignState next = *this;
  next._tokens = withScene(_tokens, sceneId, base::Shared(std::move(tokens)));
  return next;
}

CampaignState CampaignState::withSpawnAreas(std::string_view sceneId, std::vector<protocol::SpawnAreaDto> areas) const {
  // A scene without an entry compares as an empty list, so an empty result makes no entry for it.
  // Removing the last area of a scene that has one keeps the entry, now with an empty list.
  if (areas == spawnAreasOn(sceneId)) return *this;
  CampaignState next = *this;
  next._spawnAreas = withScene(_spawnAreas, sceneId, SpawnAreaList(std::move(areas)));
  return next;
}

// Unlike `replaceScene`, this keeps an absent entry apart from an empty value: nullopt removes the
// scene's entry, and a value is stored even if it is empty.
template <class V>
CampaignState CampaignState::putScene(Scenes<V> CampaignState::*field, std::string_view sceneId,
                                      const std::optional<V>& value) const {
  const V* before = findScene(*(this->*field), sceneId);
  // Nothing changes in two cases: a value equal to the present entry, or nullopt where there is no
  // entry. A value for a scene without an entry, a different value, and nullopt over an entry all
  // go on.
  if (value ? before && *before == *value : !before) return *this;
  CampaignState next = *this;
  next.*field = value ? withScene(this->*field, sceneId, *value) : withoutScene(this->*field, sceneId);
  return next;
}

CampaignState CampaignState::withEncounter(std::string_view sceneId,
                                           const std::optional<protocol::EncounterDto>& encounter) const {
  return putScene(&CampaignState::_encounters, sceneId, encounter);
}

CampaignState CampaignState::withExplored(std::string_view sceneId,
                                          const std::optional<tabletop::ExploredMap>& explored) const {
  return putScene(&CampaignState::_explored, sceneId, explored);
}

CampaignState CampaignState::withoutHiddenEntries() const {
  CampaignState next = *this;
  // The loop walks this state's own map while `next` receives new ones, so replacing an entry does
  // not disturb the iteration. When no encounter has hidden entries, the result shares all its
  // storage with this state.
  for (const auto& [sceneId, encounter] : *_encounters) {
    if (encounter.hasHiddenEntries()) next = next.withEncounter(sceneId, encounter.withoutHiddenEntries());
  }
  return next;
}

// Asks whether the parts share storage, without comparing their contents. True means the states
// are equal; false may also come from equal states that were built apart, for which `==` is the
// test.
bool CampaignState::isSameAs(const CampaignState& other) const {
  return _loaded == other._loaded && _tokens.isSameAs(other._tokens) && _fog.isSameAs(other._fog) &&
         _drawings.isSameAs(other._drawings) && _encounters.isSameAs(other._encounters) &&
         _walls.isSameAs(other._walls) && _vision.isSameAs(other._vision) && _lights.isSameAs(other._lights) &&
         _explored.isSameAs(other._explored) && _mapViews.isSameAs(other._mapViews) &&
         _spawnAreas.isSameAs(other._spawnAreas) && _book.isSameAs(other._book) &&
         _handouts.isSameAs(other._handouts) && _onTable.isSameAs(other._onTable);
}

bool operator==(const CampaignState& a, const CampaignState& b) {
  if (a._loaded != b._loaded) return false;
  // Sizes are compared first so that most differing states are told apart before any contents are
  // walked. An entry with an empty value counts here, so it differs from no entry.
  if (a.tokens().size() != b.tokens().size() || a.fog().size() != b.fog().size() ||
      a.drawings().size() != b.drawings().size() || a.encounters().size() != b.encounters().size() ||
      a.walls().size() != b.walls().size() || a.vision().size() != b.vision().size() ||
      a.lights().size() != b.lights().size() || a.explored().size() != b.explored().size() ||
      a.mapViews().size() != b.mapViews().size() || a.spawnAreas().size() != b.spawnAreas().size() ||
      a.book().revealed().size() != b.book().revealed().size() || a.handouts().size() != b.handouts().size() ||
      a.onTable().has_value() != b.onTable().has_value()) {
    return false;
  }
  // Each holder compares its storage pointers before its contents, so shared parts cost nothing.
  return a._tokens == b._tokens && a._fog == b._fog && a._drawings == b._drawings && a._encounters == b._encounters &&
         a._walls == b._walls && a._vision == b._vision && a._lights == b._lights && a._explored == b._explored &&
         a._mapViews == b._mapViews && a._spawnAreas == b._spawnAreas && a._book == b._book &&
         a._handouts == b._handouts && protocol::OnTableDto::same(a.onTable(), b.onTable());
}

}  // namespace table_state

// Hashes a few cheap features and leaves the rest to `==`. Two states that differ only in where a
// token stands hash alike, which is allowed; equal states must hash alike, so a feature added here
// has to be one that `==` compares too.
std::size_t std::hash<table_state::CampaignState>::operator()(const table_state::CampaignState& state) const noexcept {
  // The scene map is ordered by id, so equal sets of scene ids hash alike.
  std::size_t seed = base::hashValues(state.loaded());
  for (const auto& entry : state.tokens()) seed = base::hashCombine(seed, base::hashOf(entry.first));
  // For these parts only the number of scenes goes in, so a change inside a scene's fog or walls
  // leaves the hash as it was.
  seed = base::hashCombine(
      seed, base::hashValues(state.fog().size(), state.drawings().size(), state.encounters().size(),
                             state.walls().size(), state.vision().size(), state.lights().size(),
                             state.explored().size(), state.mapViews().size(), state.spawnAreas().size()));
  seed = base::hashCombine(seed, std::hash<table_state::RevealedBook>{}(state.book()));
  seed = base::hashCombine(seed, std::hash<table_state::ShownHandouts>{}(state.handouts()));
  const auto& onTable = state.onTable();
  return base::hashCombine(seed, base::hashOf(onTable ? std::optional<std::string>(onTable->assetId()) : std::nullopt));
}
