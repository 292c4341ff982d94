/*
 * Builds a ContentSummary from the list fields of an entry's JSON, and works out from them which
 * key a copy came from and how its claim to a key ranks.
 */
#include "vtt_rules/content_summary.h"

#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

ContentSummary ContentSummary::fromJson(const Json& object) {
  base::requireObject(object, "A content entry");
  Fields fields;
  fields.id = base::readString(object, "id");
  fields.campaignId = base::readOptionalString(object, "campaignId");
  fields.ownerId = base::readOptionalString(object, "ownerId");
  fields.source = contentSourceFromJson(base::readString(object, "source"));
  fields.kind = contentKindFromJson(base::readString(object, "kind"));
  fields.key = base::readString(object, "key");
  fields.name = base::readString(object, "name");
  fields.parentId = base::readOptionalString(object, "parentId");
  fields.authorId = base::readOptionalString(object, "authorId");
  fields.ownerName = base::readOptionalString(object, "ownerName");
  fields.referenced = readFlag(object, "referenced");
  fields.aiGenerated = readFlag(object, "aiGenerated");
  fields.characterId = base::readOptionalString(object, "characterId");
  fields.publisher = base::readOptionalString(object, "publisher");
  return ContentSummary(std::move(fields));
}

std::string ContentSummary::originalKey() const {
  if (!_fields.characterId) return _fields.key;
  // Without a "~" find gives npos and substr returns the whole key; "rope~7" gives "rope".
  return _fields.key.substr(0, _fields.key.find('~'));
}

int ContentSummary::precedence() const {
  // Tested first, so a referenced entry stays at -1 even when it has a campaign or an owner. An
  // entry with both of those ranks as a campaign's, 2.
  if (_fields.referenced) return -1;
  if (_fields.campaignId) return 2;
  if (_fields.ownerId) return 1;
  return 0;
}

}  // namespace rules
