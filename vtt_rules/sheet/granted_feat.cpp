/*
 * Reads a granted feat from JSON, writes it back and hashes it. A row stored without an id gets
 * one computed from its feat and occurrence, and toJson then writes that id just like a stored
 * one.
 */
#include "vtt_rules/sheet/granted_feat.h"

#include "base/hash.h"
#include "base/json_read.h"
#include "vtt_rules/sheet/entry_id.h"

namespace rules {

using base::Json;

GrantedFeat GrantedFeat::fromJson(const Json& object, int occurrence) {
  base::requireObject(object, "A granted feat");
  std::string featId = base::readString(object, "featId");
  std::optional<std::string> entryId = base::readOptionalString(object, "entryId");
  // The initializers run in member order, so missingEntryId still sees the full featId before the
  // next line moves it away.
  return GrantedFeat({
      .entryId = entryId ? std::move(*entryId) : missingEntryId(featId, occurrence),
      .featId = std::move(featId),
      .notes = base::readOptionalString(object, "notes"),
  });
}

std::string GrantedFeat::missingEntryId(std::string_view featId, int occurrence) {
  // The count follows the last line break, which no count holds, so no two (feat, count) pairs meet.
  return entryIdFromName("granted feat\n" + std::string(featId) + "\n" + std::to_string(occurrence));
}

Json GrantedFeat::toJson() const {
  Json json = Json::object();
  json["entryId"] = _fields.entryId;
  json["featId"] = _fields.featId;
  if (_fields.notes) json["notes"] = *_fields.notes;
  return json;
}

}  // namespace rules

std::size_t std::hash<rules::GrantedFeat>::operator()(const rules::GrantedFeat& feat) const {
  // Covers the same three fields that equality compares, so equal feats hash alike.
  const auto& f = feat.fields();
  return base::hashValues(f.entryId, f.featId, f.notes);
}
