#include "tabletop_core/spawn_area_edit.h"

#include <string_view>
#include <unordered_set>

#include "base/id_list.h"

namespace tabletop {

SpawnAreaList SpawnAreaAdd::applyTo(const SpawnAreaList& areas) const {
  std::unordered_set<std::string_view> added;
  for (const SpawnArea& area : _areas) added.insert(area.id());
  std::vector<SpawnArea> result;
  result.reserve(areas->size() + _areas.size());
  for (const SpawnArea& area : *areas) {
    if (!added.contains(area.id())) result.push_back(area);
  }
  result.insert(result.end(), _areas.begin(), _areas.end());
  return SpawnAreaList(std::move(result));
}

SpawnAreaList SpawnAreaUpdate::applyTo(const SpawnAreaList& areas) const { return base::replaceById(areas, _areas); }

SpawnAreaList SpawnAreaRemove::applyTo(const SpawnAreaList& areas) const { return base::removeIds(areas, _ids); }

}  // namespace tabletop
