#include "tabletop_core/fog_model.h"

#include <ostream>
#include <unordered_set>

#include "base/errors.h"
#include "base/id_list.h"
#include "base/list_text.h"

namespace tabletop {

namespace {

bool overlaps(const WorldRect& b, const WorldRect& r) {
  return b.left() <= r.right() && b.right() >= r.left() && b.top() <= r.bottom() && b.bottom() >= r.top();
}

FogRegionList requireUniqueIds(FogRegionList regions) {
  std::unordered_set<std::string_view> ids;
  ids.reserve(regions.size());
  for (const FogRegion& region : regions) {
    if (!ids.insert(region.id()).second)
      throw base::ArgumentError("Duplicate fog region ids: " + base::listText(regions));
  }
  return regions;
}

}  // namespace

std::string name(FogOperation operation) { return operation == FogOperation::reveal ? "reveal" : "hide"; }
std::string toString(FogOperation operation) { return "FogOperation." + name(operation); }

std::string FogRegion::toString() const {
  return "FogRegion(" + _id + ", " + name(_operation) + ", " + _shape.toString() + ")";
}

void FogRegionsInRect::Iterator::skip() {
  while (_at != _end && !overlaps(_at->shape().bounds(), *_rect)) ++_at;
}

const FogModel& FogModel::none() {
  static const FogModel model(false, base::Shared<FogRegionList>(), Trusted{});
  return model;
}

FogModel::FogModel(bool enabled, FogRegionList regions)
    : _enabled(enabled), _regions(requireUniqueIds(std::move(regions))) {}

FogModel FogModel::cleared() const { return FogModel(_enabled, base::Shared<FogRegionList>(), Trusted{}); }

FogModel FogModel::withEnabled(bool enabled) const { return FogModel(enabled, _regions, Trusted{}); }

bool FogModel::isRevealed(WorldPoint point) const {
  if (!_enabled) return true;
  const FogRegionList& regions = *_regions;
  for (auto it = regions.rbegin(); it != regions.rend(); ++it) {
    if (it->shape().contains(point)) return it->operation() == FogOperation::reveal;
  }
  return false;
}

std::string FogModel::nextId() const { return base::nextNumberedId("fog-", *_regions); }

std::string FogModel::toString() const {
  return std::string("FogModel(") + (_enabled ? "on" : "off") + ", " + std::to_string(_regions->size()) + " regions)";
}

std::ostream& operator<<(std::ostream& out, const FogRegion& region) { return out << region.toString(); }
std::ostream& operator<<(std::ostream& out, const FogModel& model) { return out << model.toString(); }

}  // namespace tabletop
