#include "vtt_app/scenes/sync/spawn_sync.h"

#include <memory>
#include <utility>

#include "base/errors.h"

namespace app {
namespace {

base::Json spawnRecords(const std::vector<tabletop::SpawnArea>& areas) {
  base::Json records = base::Json::array();
  for (const tabletop::SpawnArea& area : areas) records.push_back(SpawnSync::toDto(area).toJson());
  return records;
}

protocol::WireCommand spawnCommand(const tabletop::SpawnAreaEdit& edit) {
  if (const auto* add = dynamic_cast<const tabletop::SpawnAreaAdd*>(&edit)) {
    return {"SPAWN_AREA_ADD", base::Json{{"areas", spawnRecords(add->areas())}}};
  }
  if (const auto* update = dynamic_cast<const tabletop::SpawnAreaUpdate*>(&edit)) {
    return {"SPAWN_AREA_UPDATE", base::Json{{"areas", spawnRecords(update->areas())}}};
  }
  if (const auto* remove = dynamic_cast<const tabletop::SpawnAreaRemove*>(&edit)) {
    return {"SPAWN_AREA_REMOVE", base::Json{{"ids", remove->ids()}}};
  }
  throw base::ArgumentError("edit", "is not a spawn area add, update or remove");
}

std::shared_ptr<const tabletop::SpawnAreaEdit> ownedSpawnEdit(const tabletop::SpawnAreaEdit& edit) {
  if (const auto* add = dynamic_cast<const tabletop::SpawnAreaAdd*>(&edit)) {
    return std::make_shared<const tabletop::SpawnAreaAdd>(*add);
  }
  if (const auto* update = dynamic_cast<const tabletop::SpawnAreaUpdate*>(&edit)) {
    return std::make_shared<const tabletop::SpawnAreaUpdate>(*update);
  }
  if (const auto* remove = dynamic_cast<const tabletop::SpawnAreaRemove*>(&edit)) {
    return std::make_shared<const tabletop::SpawnAreaRemove>(*remove);
  }
  throw base::ArgumentError("edit", "is not a spawn area add, update or remove");
}

tabletop::SpawnAreaList areasOf(const std::vector<protocol::SpawnAreaDto>& records) {
  std::vector<tabletop::SpawnArea> areas;
  areas.reserve(records.size());
  for (const protocol::SpawnAreaDto& record : records) areas.push_back(SpawnSync::fromDto(record));
  return tabletop::SpawnAreaList(std::move(areas));
}

}  // namespace

SpawnSync::SpawnSync(CampaignSession& session, TableSpawns& spawns, SceneStore& store)
    : _session(session), _spawns(spawns), _store(store) {
  _stateListening = _session.state().listen([this](const table_state::CampaignState&) { show(); });
  _storeListening = _store.listen([this](const std::optional<tabletop::SceneModel>&) { show(); });
  show();
}

tabletop::SpawnArea SpawnSync::fromDto(const protocol::SpawnAreaDto& record) {
  return tabletop::SpawnArea(record.id(),
                             tabletop::WorldRect::fromLTRB(record.minX(), record.minY(), record.maxX(), record.maxY()),
                             record.name());
}

protocol::SpawnAreaDto SpawnSync::toDto(const tabletop::SpawnArea& area) {
  const tabletop::WorldRect& rect = area.rect();
  return protocol::SpawnAreaDto(area.id(), rect.left(), rect.top(), rect.right(), rect.bottom(), area.name());
}

void SpawnSync::show() {
  const auto& scene = _store.value();
  const std::vector<protocol::SpawnAreaDto> none;
  const std::vector<protocol::SpawnAreaDto>& records =
      scene ? _session.state().value().spawnAreasOn(scene->id()) : none;
  const std::vector<tabletop::SpawnArea>& shown = *_spawns.areas().value();
  bool same = records.size() == shown.size();
  for (std::size_t i = 0; same && i < records.size(); ++i) same = fromDto(records[i]) == shown[i];
  if (!same) _spawns.areas().set(areasOf(records));
}

PendingOutcome SpawnSync::send(const tabletop::SpawnAreaEdit& edit) {
  const auto& scene = _store.value();
  if (!scene) return std::nullopt;
  std::shared_ptr<const tabletop::SpawnAreaEdit> owned = ownedSpawnEdit(edit);
  const std::string sceneId = scene->id();
  CampaignSession::Fold fold = [sceneId, owned](const table_state::CampaignState& state) {
    return state.applySpawnAreas(sceneId, [&owned](const std::vector<protocol::SpawnAreaDto>& records) {
      const tabletop::SpawnAreaList edited = owned->applyTo(areasOf(records));
      std::vector<protocol::SpawnAreaDto> result;
      result.reserve(edited->size());
      for (const tabletop::SpawnArea& area : *edited) result.push_back(toDto(area));
      return result;
    });
  };
  return sendCommand(_session, sceneId, spawnCommand(*owned), std::move(fold));
}

void SpawnSync::dispose() {
  _stateListening.cancel();
  _storeListening.cancel();
}

}  // namespace app
