/*
 * Converts a seen-map record between JSON and MapViewDto. The revision and each tile value go
 * through one helper that turns any JSON number into a 64-bit integer without overflow. The
 * "replace" flag is read but not written, so it is lost when a record is written and read again.
 */
#include "vtt_protocol/map_view_dto.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "base/json_read.h"

namespace protocol {

namespace {

// Any JSON number cut toward zero, saturating at the 64-bit bounds; another type is a TypeError.
std::int64_t truncatedInt64(const base::Json& value, std::string_view what) {
  using Limits = std::numeric_limits<std::int64_t>;
  // Unsigned comes first because the JSON library's integer test below is true for unsigned
  // numbers as well. 18446744073709551615 is thus capped at the maximum instead of wrapping to -1.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    return number > static_cast<std::uint64_t>(Limits::max()) ? Limits::max() : static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  const double number = base::asDouble(value, what);
  // NaN fails both range comparisons below and would reach the cast, where converting it is
  // undefined.
  if (std::isnan(number)) return 0;
  // 2^63 is exactly representable; every double below it and above -2^63 converts without overflow.
  if (number >= 9223372036854775808.0) return Limits::max();
  if (number <= -9223372036854775808.0) return Limits::min();
  return static_cast<std::int64_t>(number);
}

}  // namespace

MapViewDto MapViewDto::fromJson(const base::Json& json) {
  auto assetId = base::readString(json, "assetId");
  const bool all = base::readOptionalBool(json, "all").value_or(false);
  // Takes the raw field instead of a double, since a double would round integers beyond 2^53.
  const std::int64_t rev = truncatedInt64(base::readField(json, "rev"), "\"rev\"");
  Tiles tiles;
  if (const base::Json* object = base::readOptionalObject(json, "tiles")) {
    tiles.reserve(object->size());
    for (const auto& [key, value] : object->items()) {
      tiles.emplace_back(key, truncatedInt64(value, "\"tiles\"[\"" + key + "\"]"));
    }
  }
  const bool replace = base::readOptionalBool(json, "replace").value_or(false);
  return MapViewDto(std::move(assetId), all, rev, std::move(tiles), replace);
}

base::Json MapViewDto::toJson() const {
  base::Json tiles = base::Json::object();
  // Should the list hold a key twice, the later revision overwrites the earlier one.
  for (const auto& [key, rev] : _tiles) tiles[key] = rev;
  return base::Json{{"assetId", _assetId}, {"all", _all}, {"rev", _rev}, {"tiles", std::move(tiles)}};
}

}  // namespace protocol
