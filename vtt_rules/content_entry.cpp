/*
 * Checks an entry's data, stores it and parses the stored value into the typed record.
 */
#include "vtt_rules/content_entry.h"

#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

namespace {

const Json& checkedData(const Json& data) {
  base::requireObject(data, "\"data\"");
  base::requireDepthAtMost(data, kMaxContentDepth, "\"data\"");
  return data;
}

}  // namespace

// `kind()` needs the base built first, and `_parsed` reads `_data`, so `_data` must stay declared
// before it.
ContentEntry::ContentEntry(Fields fields, const Json& data)
    : ContentSummary(std::move(fields)), _data(checkedData(data)), _parsed(ContentData::fromJson(kind(), *_data)) {}

ContentEntry ContentEntry::fromJson(const Json& object) {
  ContentSummary summary = ContentSummary::fromJson(object);
  return ContentEntry(summary.fields(), base::readObject(object, "data"));
}

}  // namespace rules
