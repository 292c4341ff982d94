#include "tabletop_core/drawing_edit.h"

#include <algorithm>
#include <ostream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/id_list.h"
#include "base/list_text.h"

namespace tabletop {

namespace {

using IdSet = std::unordered_set<std::string_view>;

IdSet idSetOf(const std::vector<std::string>& ids) { return IdSet(ids.begin(), ids.end()); }

}  // namespace

std::ostream& operator<<(std::ostream& out, const DrawingEdit& edit) { return out << edit.toString(); }

DrawingAdd::DrawingAdd(std::vector<Drawing> drawings) : _drawings(base::firstOfEachId(std::move(drawings))) {}

DrawingList DrawingAdd::applyTo(const DrawingList& drawings) const { return base::appendNewIds(drawings, _drawings); }

std::string DrawingAdd::toString() const { return "DrawingAdd(" + std::to_string(_drawings.size()) + ")"; }

DrawingUpdate::DrawingUpdate(std::vector<Drawing> drawings, std::vector<std::string> removed)
    : _drawings(std::move(drawings)), _removed(base::uniqueIds(removed)) {}

DrawingList DrawingUpdate::applyTo(const DrawingList& drawings) const {
  // The new drawings by id, each id in the place of its first appearance with the value of its last.
  std::vector<const Drawing*> entries;
  std::unordered_map<std::string_view, std::size_t> slotOf;
  for (const Drawing& d : _drawings) {
    const auto [slot, added] = slotOf.emplace(d.id(), entries.size());
    if (added) {
      entries.push_back(&d);
    } else {
      entries[slot->second] = &d;
    }
  }
  const IdSet removed = idSetOf(_removed);
  std::vector<bool> taken(entries.size(), false);
  std::size_t takenCount = 0;

  bool changed = false;
  std::vector<Drawing> result;
  result.reserve(drawings->size() + entries.size());
  for (const Drawing& old : *drawings) {
    const auto slot = slotOf.find(old.id());
    const bool inMap = slot != slotOf.end() && !taken[slot->second];
    if (!inMap) {
      if (removed.contains(old.id())) {
        changed = true;
      } else {
        result.push_back(old);
      }
      continue;
    }
    taken[slot->second] = true;
    ++takenCount;
    const Drawing& replacement = *entries[slot->second];
    if (!(replacement == old)) changed = true;
    result.push_back(replacement);
  }
  if (takenCount < entries.size()) {
    changed = true;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (!taken[i]) result.push_back(*entries[i]);
    }
  }
  return changed ? DrawingList(std::move(result)) : drawings;
}

std::string DrawingUpdate::toString() const {
  return "DrawingUpdate(" + std::to_string(_drawings.size()) + ", " + base::setText(_removed) + ")";
}

DrawingRemove::DrawingRemove(std::vector<std::string> ids) : _ids(base::uniqueIds(ids)) {}

DrawingList DrawingRemove::applyTo(const DrawingList& drawings) const {
  const IdSet ids = idSetOf(_ids);
  const auto isRemoved = [&](const Drawing& d) { return ids.contains(d.id()); };
  if (std::none_of(drawings->begin(), drawings->end(), isRemoved)) return drawings;
  std::vector<Drawing> result;
  result.reserve(drawings->size());
  for (const Drawing& d : *drawings) {
    if (!isRemoved(d)) result.push_back(d);
  }
  return DrawingList(std::move(result));
}

std::string DrawingRemove::toString() const { return "DrawingRemove(" + base::setText(_ids) + ")"; }

DrawingList DrawingClear::applyTo(const DrawingList& drawings) const {
  static const DrawingList empty;
  return drawings->empty() ? drawings : empty;
}

}  // namespace tabletop
