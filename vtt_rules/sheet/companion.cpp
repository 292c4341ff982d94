/*
 * Converts a companion to and from JSON, where both ids are required, and hashes it.
 */
#include "vtt_rules/sheet/companion.h"

#include "base/hash.h"
#include "base/json_read.h"

namespace rules {

using base::Json;

Companion Companion::fromJson(const Json& object) {
  base::requireObject(object, "A companion");
  return Companion(base::readString(object, "id"), base::readString(object, "monsterId"));
}

Json Companion::toJson() const {
  Json json = Json::object();
  json["id"] = _id;
  json["monsterId"] = _monsterId;
  return json;
}

}  // namespace rules

// Hashes the same two members that equality compares, so equal companions hash alike; a member
// added to the class belongs here too.
std::size_t std::hash<rules::Companion>::operator()(const rules::Companion& companion) const {
  return base::hashValues(companion.id(), companion.monsterId());
}
