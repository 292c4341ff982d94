#include "tabletop_core/fog_edit.h"

#include <ostream>
#include <string_view>

#include "base/id_list.h"
#include "base/list_text.h"

namespace tabletop {

FogAdd::FogAdd(FogRegionList regions) : _regions(base::firstOfEachId(std::move(regions))) {}

FogModel FogAdd::applyTo(const FogModel& model) const {
  base::Shared<FogRegionList> regions = base::appendNewIds(model._regions, *_regions);
  if (regions.isSameAs(model._regions)) return model;
  return FogModel(model.enabled(), std::move(regions), FogModel::Trusted{});
}

std::string FogAdd::toString() const { return "FogAdd(" + std::to_string(_regions->size()) + ")"; }

FogRemove::FogRemove(const std::vector<std::string>& ids) : _ids(base::uniqueIds(ids)) {}

FogModel FogRemove::applyTo(const FogModel& model) const {
  base::Shared<FogRegionList> regions = base::removeIds(model._regions, *_ids);
  if (regions.isSameAs(model._regions)) return model;
  return FogModel(model.enabled(), std::move(regions), FogModel::Trusted{});
}

std::string FogRemove::toString() const { return "FogRemove(" + base::setText(*_ids) + ")"; }

FogModel FogEnable::applyTo(const FogModel& model) const {
  return model.enabled() == _enabled ? model : model.withEnabled(_enabled);
}

std::string FogEnable::toString() const { return std::string("FogEnable(") + (_enabled ? "true" : "false") + ")"; }

FogModel FogClear::applyTo(const FogModel& model) const { return model.regions().empty() ? model : model.cleared(); }

std::string FogClear::toString() const { return "FogClear()"; }

std::ostream& operator<<(std::ostream& out, const FogEdit& edit) { return out << edit.toString(); }

}  // namespace tabletop
