#include "vtt_rules/sheet/overrides.h"

#include "base/hash.h"
#include "base/json_read.h"

namespace rules {

using base::Json;

Overrides Overrides::fromJson(const Json& object) {
  base::requireObject(object, "Overrides");
  return Overrides({
      .maxHp = base::readOptionalTruncatedInt(object, "maxHp"),
      .armorClass = base::readOptionalTruncatedInt(object, "armorClass"),
      .speed = base::readOptionalTruncatedInt(object, "speed"),
  });
}

Json Overrides::toJson() const {
  Json json = Json::object();
  if (_fields.maxHp) json["maxHp"] = *_fields.maxHp;
  if (_fields.armorClass) json["armorClass"] = *_fields.armorClass;
  if (_fields.speed) json["speed"] = *_fields.speed;
  return json;
}

}  // namespace rules

std::size_t std::hash<rules::Overrides>::operator()(const rules::Overrides& overrides) const {
  return base::hashValues(overrides.maxHp(), overrides.armorClass(), overrides.speed());
}
