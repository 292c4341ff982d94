#pragma once
// Edits of lists of records that carry a text `id()`: add records under new ids, replace records by id,
// remove ids, and number new local ids ("wall-<n>"). The lists live in Shared storage and every edit
// returns the very list it was given when it changes nothing, so holders detect a no-op by identity.
//
//   auto kept = base::firstOfEachId(std::move(added));        // duplicates in an edit: the first wins
//   base::Shared<std::vector<Wall>> after = base::appendNewIds(walls, kept);
//   std::string id = base::nextNumberedId("wall-", *walls);   // "wall-8" after "wall-7"
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/shared.h"

namespace base {

// The records in order, each id once: the first record of an id wins.
template <class T>
std::vector<T> firstOfEachId(std::vector<T> items) {
  std::unordered_set<std::string> seen;
  std::vector<T> kept;
  kept.reserve(items.size());
  for (T& item : items) {
    if (seen.insert(item.id()).second) kept.push_back(std::move(item));
  }
  return kept;
}

// The records, each id once, at the place the id first appears and with the last record given for it.
template <class T>
std::vector<T> lastOfEachId(std::vector<T> items) {
  std::unordered_map<std::string, std::size_t> at;
  std::vector<T> kept;
  kept.reserve(items.size());
  for (T& item : items) {
    const auto [found, added] = at.try_emplace(item.id(), kept.size());
    if (added) {
      kept.push_back(std::move(item));
    } else {
      kept[found->second] = std::move(item);
    }
  }
  return kept;
}

// The ids in the order first given, each once.
template <class Range>
std::vector<std::string> uniqueIds(const Range& ids) {
  std::unordered_set<std::string_view> seen;
  std::vector<std::string> kept;
  for (const auto& id : ids) {
    if (seen.insert(id).second) kept.emplace_back(id);
  }
  return kept;
}

// The list followed by the added records whose ids it lacks; the list itself when there are none.
template <class T>
Shared<std::vector<T>> appendNewIds(const Shared<std::vector<T>>& list, const std::vector<T>& added) {
  std::unordered_set<std::string_view> present;
  present.reserve(list->size());
  for (const T& item : *list) present.insert(item.id());
  std::vector<const T*> fresh;
  for (const T& item : added) {
    if (!present.contains(item.id())) fresh.push_back(&item);
  }
  if (fresh.empty()) return list;
  std::vector<T> result;
  result.reserve(list->size() + fresh.size());
  result.insert(result.end(), list->begin(), list->end());
  for (const T* item : fresh) result.push_back(*item);
  return Shared(std::move(result));
}

// The list with every record whose id has a replacement swapped for it in place; replacements of ids that
// are not in the list are ignored. The list itself when every record equals the one it would become.
template <class T>
Shared<std::vector<T>> replaceById(const Shared<std::vector<T>>& list, const std::vector<T>& replacements) {
  std::unordered_map<std::string_view, const T*> byId;
  byId.reserve(replacements.size());
  for (const T& item : replacements) byId[item.id()] = &item;
  std::optional<std::vector<T>> result;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const T& current = (*list)[i];
    const auto found = byId.find(current.id());
    if (found == byId.end() || *found->second == current) continue;
    if (!result) result.emplace(list->begin(), list->end());
    (*result)[i] = *found->second;
  }
  return result ? Shared(std::move(*result)) : list;
}

// The list without the records whose ids are given, in their order; the list itself when none is there.
template <class T>
Shared<std::vector<T>> removeIds(const Shared<std::vector<T>>& list, const std::vector<std::string>& ids) {
  const std::unordered_set<std::string_view> removed(ids.begin(), ids.end());
  std::vector<T> result;
  bool changed = false;
  for (const T& item : *list) {
    if (removed.contains(item.id())) {
      changed = true;
    } else {
      result.push_back(item);
    }
  }
  return changed ? Shared(std::move(result)) : list;
}

// The n of an id of the exact form prefix + ASCII digits ("wall-007" is 7); none for any other id and for
// a number beyond the signed 64-bit range.
std::optional<std::int64_t> numberedIdValue(std::string_view prefix, std::string_view id);

// prefix + one more than the largest number among the records' numbered ids, prefix + "0" when there is
// none. Gaps are not reused.
template <class Range>
std::string nextNumberedId(std::string_view prefix, const Range& items) {
  std::optional<std::int64_t> largest;
  for (const auto& item : items) {
    const std::optional<std::int64_t> n = numberedIdValue(prefix, item.id());
    if (n && (!largest || *n > *largest)) largest = n;
  }
  // Counted unsigned so that the largest signed number still has a successor.
  const std::uint64_t next = largest ? static_cast<std::uint64_t>(*largest) + 1 : 0;
  return std::string(prefix) + std::to_string(next);
}

}  // namespace base
