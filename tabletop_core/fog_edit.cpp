#include "tabletop_core/fog_edit.h"

#include <ostream>
#include <string_view>

namespace tabletop {

FogModel FogAdd::applyTo(const FogModel& model) const {
  std::unordered_set<std::string_view> ids;
  ids.reserve(model.regions().size() + _regions->size());
  for (const FogRegion& region : model.regions()) ids.insert(region.id());
  FogRegionList kept;
  for (const FogRegion& region : *_regions) {
    if (ids.insert(region.id()).second) kept.push_back(region);
  }
  if (kept.empty()) return model;
  FogRegionList regions;
  regions.reserve(model.regions().size() + kept.size());
  regions.insert(regions.end(), model.regions().begin(), model.regions().end());
  regions.insert(regions.end(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
  return FogModel(model.enabled(), std::move(regions));
}

std::string FogAdd::toString() const { return "FogAdd(" + std::to_string(_regions->size()) + ")"; }

namespace {
std::vector<std::string> distinct(const std::vector<std::string>& ids) {
  std::vector<std::string> result;
  std::unordered_set<std::string_view> seen;
  for (const std::string& id : ids) {
    if (seen.insert(id).second) result.push_back(id);
  }
  return result;
}
}  // namespace

FogRemove::FogRemove(const std::vector<std::string>& ids) : _ids(distinct(ids)) {}

FogModel FogRemove::applyTo(const FogModel& model) const {
  const std::unordered_set<std::string_view> removed(_ids->begin(), _ids->end());
  FogRegionList regions;
  for (const FogRegion& region : model.regions()) {
    if (!removed.contains(region.id())) regions.push_back(region);
  }
  if (regions.size() == model.regions().size()) return model;
  return FogModel(model.enabled(), std::move(regions));
}

std::string FogRemove::toString() const {
  std::string text = "FogRemove({";
  for (std::size_t i = 0; i < _ids->size(); ++i) {
    if (i > 0) text += ", ";
    text += (*_ids)[i];
  }
  return text + "})";
}

FogModel FogEnable::applyTo(const FogModel& model) const {
  return model.enabled() == _enabled ? model : model.copyWith(_enabled);
}

std::string FogEnable::toString() const { return std::string("FogEnable(") + (_enabled ? "true" : "false") + ")"; }

FogModel FogClear::applyTo(const FogModel& model) const {
  return model.regions().empty() ? model : model.cleared();
}

std::string FogClear::toString() const { return "FogClear()"; }

std::ostream& operator<<(std::ostream& out, const FogEdit& edit) { return out << edit.toString(); }

}  // namespace tabletop
