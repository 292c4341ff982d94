/*
 * Edits the "light" object inside raw JSON data, so half-finished input can be held and reported
 * on rather than refused. A "light" that is not an object counts as no light.
 */
#include "vtt_rules/content_light_edit.h"

#include <string>

#include "base/json_read.h"
#include "vtt_rules/edited_json.h"

namespace rules {

using base::Json;

Json newContentLight() {
  Json light = Json::object();
  light["bright"] = 20;
  light["dim"] = 20;
  return light;
}

int contentLightRadius(const Json& light, std::string_view key) {
  if (!light.is_object()) return 0;
  const auto it = light.find(key);
  return it != light.end() && it->is_number() ? base::asTruncatedInt(*it, key) : 0;
}

bool hasContentLight(const Json& data) { return editedObject(data, "light") != nullptr; }

std::optional<std::string> contentLightProblem(const Json& data) {
  if (!hasContentLight(data)) return std::nullopt;
  const Json& light = data.at("light");
  // Summed as `long long` because two radii at the top of `int` would overflow it.
  const long long sum =
      static_cast<long long>(contentLightRadius(light, "bright")) + contentLightRadius(light, "dim");
  if (sum < 1) return std::string("A light needs a bright or dim radius.");
  return std::nullopt;
}

void switchContentLight(Json& data, bool on, KeptLight& kept) {
  // Data that is not an object is replaced by an empty one, even when switching off.
  if (!data.is_object()) data = Json::object();
  if (on) {
    data["light"] = kept.light && kept.light->is_object() ? std::move(*kept.light) : newContentLight();
    kept.light.reset();
    return;
  }
  const auto it = data.find("light");
  // Switching off twice leaves the kept light alone, so the second call does not lose it.
  if (it == data.end()) return;
  // Moved out before the erase destroys it; a non-object value is dropped without touching the
  // kept light.
  if (it->is_object()) kept.light = std::move(*it);
  data.erase(it);
}

bool setContentLightValue(Json& data, std::string_view key, std::optional<Json> value) {
  Json* light = editedObject(data, "light");
  if (!light) return false;
  if (value) {
    (*light)[std::string(key)] = std::move(*value);
  } else {
    light->erase(std::string(key));
  }
  return true;
}

}  // namespace rules
