/*
 * Reads a spawn area from JSON and writes it back, with the corners as finite numbers and the name
 * left out when unset.
 */
#include "vtt_protocol/spawn_area_dto.h"

#include "base/json_read.h"

namespace protocol {

SpawnAreaDto SpawnAreaDto::fromJson(const base::Json& json) {
  auto id = base::readString(json, "id");
  // Each corner gets its own statement because C++ leaves the order of call arguments open; this
  // way a missing minX is reported before a missing maxY.
  const double minX = base::readDouble(json, "minX");
  const double minY = base::readDouble(json, "minY");
  const double maxX = base::readDouble(json, "maxX");
  const double maxY = base::readDouble(json, "maxY");
  return SpawnAreaDto(std::move(id), minX, minY, maxX, maxY, base::readOptionalString(json, "name"));
}

base::Json SpawnAreaDto::toJson() const {
  base::Json json{{"id", _id},
                  {"minX", base::jsonNumber(_minX, "minX")},
                  {"minY", base::jsonNumber(_minY, "minY")},
                  {"maxX", base::jsonNumber(_maxX, "maxX")},
                  {"maxY", base::jsonNumber(_maxY, "maxY")}};
  if (_name) json["name"] = *_name;
  return json;
}

}  // namespace protocol
