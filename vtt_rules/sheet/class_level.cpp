/*
 * Reads, writes and copies one class of a build. Reading rejects a non-object before touching its
 * keys, and writing leaves out an unset subclass instead of storing null. A copy starts from the
 * present fields and overlays the changes given, so the original stays as it was.
 */
#include "vtt_rules/sheet/class_level.h"

#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

ClassLevel ClassLevel::fromJson(const Json& object) {
  base::requireObject(object, "A class level");
  return ClassLevel({
      .classId = base::readString(object, "classId"),
      .subclassId = base::readOptionalString(object, "subclassId"),
      .level = readTruncatedInt(object, "level", 1),
      .hitPointRolls = base::readList(object, "hitPointRolls", base::asTruncatedInt),
  });
}

Json ClassLevel::toJson() const {
  Json json = Json::object();
  json["classId"] = _fields.classId;
  if (_fields.subclassId) json["subclassId"] = *_fields.subclassId;
  json["level"] = _fields.level;
  json["hitPointRolls"] = _fields.hitPointRolls;
  return json;
}

ClassLevel ClassLevel::copyWith(Changes changes) const {
  Fields fields = _fields;
  if (changes.level) fields.level = *changes.level;
  if (changes.hitPointRolls) fields.hitPointRolls = std::move(*changes.hitPointRolls);
  // Unlike the plain optionals above, this change can also clear the subclass.
  fields.subclassId = changes.subclassId.applyTo(fields.subclassId);
  return ClassLevel(std::move(fields));
}

}  // namespace rules
