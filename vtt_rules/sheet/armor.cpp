/*
 * Converts hand-typed armor to and from JSON and hashes it.
 */
#include "vtt_rules/sheet/armor.h"

#include "base/hash.h"
#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

// A field added to Fields has to be read here and written in toJson, or it is lost on saving.
Armor Armor::fromJson(const Json& object) {
  base::requireObject(object, "Armor");
  return Armor({
      .name = readText(object, "name"),
      .category = armorCategoryFromJson(readText(object, "category", "LIGHT")),
      .base = readTruncatedInt(object, "base", 11),
  });
}

Json Armor::toJson() const {
  Json json = Json::object();
  json["name"] = _fields.name;
  json["category"] = std::string(jsonText(_fields.category));
  json["base"] = _fields.base;
  return json;
}

}  // namespace rules

// Uses every field that == compares.
std::size_t std::hash<rules::Armor>::operator()(const rules::Armor& armor) const {
  return base::hashValues(armor.name(), armor.category(), armor.base());
}
