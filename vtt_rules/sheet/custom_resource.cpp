/*
 * Reads, writes and copies a limited-use resource with a fixed key, a name, a maximum and an
 * optional recharge. A copy starts from the current fields and overwrites just those the changes
 * carry.
 */
#include "vtt_rules/sheet/custom_resource.h"

#include "base/hash.h"
#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

CustomResource CustomResource::fromJson(const Json& object) {
  base::requireObject(object, "A custom resource");
  std::optional<Rest> recharge;
  // A recharge that is missing or not a text leaves the optional empty, meaning no rest refills
  // it.
  if (const auto it = object.find("recharge"); it != object.end() && it->is_string()) {
    recharge = restFromJson(it->get_ref<const std::string&>());
  }
  return CustomResource({
      .key = base::readString(object, "key"),
      .name = base::readString(object, "name"),
      .max = readTruncatedInt(object, "max", 1),
      .recharge = recharge,
  });
}

Json CustomResource::toJson() const {
  Json json = Json::object();
  json["key"] = _fields.key;
  json["name"] = _fields.name;
  json["max"] = _fields.max;
  if (_fields.recharge) json["recharge"] = std::string(jsonText(*_fields.recharge));
  return json;
}

CustomResource CustomResource::copyWith(Changes changes) const {
  Fields fields = _fields;
  if (changes.name) fields.name = std::move(*changes.name);
  if (changes.max) fields.max = *changes.max;
  // Recharge may itself be none, so a plain optional could not tell "leave it" from "clear it";
  // the nullable change decides from the old value.
  fields.recharge = changes.recharge.applyTo(fields.recharge);
  return CustomResource(std::move(fields));
}

}  // namespace rules

std::size_t std::hash<rules::CustomResource>::operator()(const rules::CustomResource& resource) const {
  const auto& f = resource.fields();
  return base::hashValues(f.key, f.name, f.max, f.recharge);
}
