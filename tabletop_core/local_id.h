#pragma once
// Local ids of new drawings, fog regions and walls: "<prefix>-<n>", one more than the largest n among the
// ids of that form already in the list, 0 when there is none. Gaps are not reused.
//
//   std::string id = nextLocalId("fog", model.regions(), [](const FogRegion& r) -> const std::string& { return r.id(); });
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tabletop {

// The number of an id of the form "<prefix>-<digits>" (ASCII digits, case-sensitive prefix, leading zeros
// allowed); none for any other id and for a number that does not fit a signed 64-bit integer.
std::optional<std::int64_t> localIdNumber(std::string_view prefix, std::string_view id);

// "<prefix>-" followed by `largest` + 1, or by 0 when there is no largest.
std::string localIdAfter(std::string_view prefix, std::optional<std::int64_t> largest);

template <class Range, class IdOf>
std::string nextLocalId(std::string_view prefix, const Range& items, IdOf idOf) {
  std::optional<std::int64_t> largest;
  for (const auto& item : items) {
    const std::optional<std::int64_t> number = localIdNumber(prefix, idOf(item));
    if (number && (!largest || *number > *largest)) largest = number;
  }
  return localIdAfter(prefix, largest);
}

}  // namespace tabletop
