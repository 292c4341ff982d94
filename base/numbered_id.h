#pragma once
// Local ids of the form "<prefix><n>" ("drawing-3", "wall-12"): a new one takes one more than the largest
// number already used with that prefix, so gaps are never filled and other ids are left alone.
//
//   std::string id = base::nextNumberedId("drawing-", drawings, [](const Drawing& d) { return d.id(); });
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// The number of `id` when it is `prefix` followed by one or more ASCII digits and nothing else, and the
// number fits a signed 64-bit integer; none otherwise. Case-sensitive.
std::optional<std::int64_t> numberedIdValue(std::string_view prefix, std::string_view id);

// `prefix` followed by the given number plus one, or 0 when there is none.
std::string numberedIdAfter(std::string_view prefix, std::optional<std::int64_t> largest);

// The next id after those of `items`, each id given by `idOf`.
template <class Range, class IdOf>
std::string nextNumberedId(std::string_view prefix, const Range& items, IdOf idOf) {
  std::optional<std::int64_t> largest;
  for (const auto& item : items) {
    if (const auto value = numberedIdValue(prefix, idOf(item))) largest = std::max(largest.value_or(*value), *value);
  }
  return numberedIdAfter(prefix, largest);
}

}  // namespace base
