/*
 * Converts a known spell to and from JSON, makes changed copies and hashes it. Unlike a granted
 * feat, a row stored without an id stays without one, and toJson leaves the key out again.
 */
#include "vtt_rules/sheet/known_spell.h"

#include "base/hash.h"
#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

KnownSpell KnownSpell::fromJson(const Json& object) {
  base::requireObject(object, "A known spell");
  return KnownSpell({
      .spellId = base::readString(object, "spellId"),
      .classId = base::readOptionalString(object, "classId"),
      .prepared = readFlag(object, "prepared"),
      .entryId = base::readOptionalString(object, "entryId"),
      .notes = base::readOptionalString(object, "notes"),
  });
}

Json KnownSpell::toJson() const {
  const Fields& f = _fields;
  Json json = Json::object();
  if (f.entryId) json["entryId"] = *f.entryId;
  json["spellId"] = f.spellId;
  if (f.classId) json["classId"] = *f.classId;
  // Written even when false, whereas the optional fields are left out when unset.
  json["prepared"] = f.prepared;
  if (f.notes) json["notes"] = *f.notes;
  return json;
}

KnownSpell KnownSpell::copyWith(Changes changes) const {
  Fields fields = _fields;
  if (changes.prepared) fields.prepared = *changes.prepared;
  // Notes may themselves be unset, so the change is applied to the current value instead of being
  // tested like prepared.
  fields.notes = changes.notes.applyTo(fields.notes);
  return KnownSpell(std::move(fields));
}

}  // namespace rules

std::size_t std::hash<rules::KnownSpell>::operator()(const rules::KnownSpell& spell) const {
  // Any field added to equality may be left out here, but a field equality ignores must not be
  // hashed.
  const auto& f = spell.fields();
  return base::hashValues(f.spellId, f.classId, f.prepared, f.entryId, f.notes);
}
