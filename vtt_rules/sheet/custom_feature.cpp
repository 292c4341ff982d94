/*
 * Keeps a player's feature with its effects as raw JSON, and turns them into typed effects only on
 * demand. Reading checks the shape and depth of each effect but not its meaning, so an effect of a
 * newer or broken kind survives a round trip unchanged. Equality ignores key order inside the
 * effects, and the hash is built to agree with that.
 */
#include "vtt_rules/sheet/custom_feature.h"

#include "base/errors.h"
#include "base/hash.h"
#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

CustomFeature CustomFeature::fromJson(const Json& object) {
  base::requireObject(object, "A custom feature");
  Fields fields{
      .id = base::readString(object, "id"),
      .name = base::readString(object, "name"),
      .text = readText(object, "text"),
  };
  // The depth is checked before the element is kept, because the equality below recurses once per
  // nesting level.
  fields.effects = base::readList(object, "effects", [](const Json& element, std::string_view what) {
    base::requireObject(element, what);
    base::requireDepthAtMost(element, kMaxContentDepth, what);
    return element;
  });
  fields.source = readText(object, "source", "Custom");
  return CustomFeature(std::move(fields));
}

Json CustomFeature::toRequestJson() const {
  Json json = Json::object();
  json["name"] = _fields.name;
  json["text"] = _fields.text;
  Json effects = Json::array();
  for (const Json& effect : _fields.effects) effects.push_back(effect);
  json["effects"] = std::move(effects);
  json["source"] = _fields.source;
  return json;
}

Json CustomFeature::toJson() const {
  Json json = Json::object();
  json["id"] = _fields.id;
  json.update(toRequestJson());
  return json;
}

std::vector<Effect> CustomFeature::readEffects() const {
  std::vector<Effect> out;
  out.reserve(_fields.effects.size());
  for (const Json& stored : _fields.effects) {
    // The try sits inside the loop, so one unreadable effect is replaced in its own place and the
    // rest are still read.
    try {
      out.push_back(Effect::fromJson(stored));
    } catch (const base::FormatError&) {
      out.push_back(UnknownEffect(stored));
    } catch (const base::TypeError&) {
      out.push_back(UnknownEffect(stored));
    } catch (const base::ArgumentError&) {
      out.push_back(UnknownEffect(stored));
    }
  }
  return out;
}

bool jsonEqualIgnoringKeyOrder(const Json& a, const Json& b) {
  if (a.is_object() && b.is_object()) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a.items()) {
      // With equal sizes and unique keys, finding each key of a in b is enough; b cannot have an
      // extra one.
      const auto other = b.find(key);
      if (other == b.end() || !jsonEqualIgnoringKeyOrder(value, *other)) return false;
    }
    return true;
  }
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!jsonEqualIgnoringKeyOrder(a[i], b[i])) return false;
    }
    return true;
  }
  return a == b;
}

bool operator==(const CustomFeature& a, const CustomFeature& b) {
  const auto& x = a._fields;
  const auto& y = b._fields;
  if (x.id != y.id || x.name != y.name || x.text != y.text || x.source != y.source) return false;
  if (x.effects.size() != y.effects.size()) return false;
  for (std::size_t i = 0; i < x.effects.size(); ++i) {
    if (!jsonEqualIgnoringKeyOrder(x.effects[i], y.effects[i])) return false;
  }
  return true;
}

}  // namespace rules

std::size_t std::hash<rules::CustomFeature>::operator()(const rules::CustomFeature& feature) const {
  // Only the number of effects is hashed: hashing their text could give two features that differ
  // just in key order, and so compare equal, different hashes.
  return base::hashValues(feature.id(), feature.name(), feature.text(), feature.source(), feature.effects().size());
}
