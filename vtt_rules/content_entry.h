#pragma once
// A content entry: its summary fields, its data exactly as stored (the editors edit and save that object),
// and the typed record made from the data by kind. Parsing is eager: an entry whose data does not read is
// never made. Copies share the data and the record.
//
//   const ContentEntry entry = ContentEntry::fromJson(object);
//   if (const auto* item = entry.parsedAs<ItemData>()) item->summary();
#include <memory>

#include "base/json.h"
#include "base/shared.h"
#include "vtt_rules/content_data.h"
#include "vtt_rules/content_summary.h"

namespace rules {

class ContentEntry : public ContentSummary {
 public:
  // Parses `data` by the kind at once: fails as the kind's reader does, on data that is not an object and on
  // data nested deeper than content may be. The editors build preview entries this way from unsaved data.
  ContentEntry(Fields fields, const base::Json& data);

  // The summary fields as `ContentSummary::fromJson` reads them, then "data" (a required object).
  static ContentEntry fromJson(const base::Json& object);

  const base::Json& data() const { return *_data; }
  const ContentData& parsed() const { return *_parsed; }
  // The typed record when it is a `Record`, else null.
  template <class Record>
  const Record* parsedAs() const {
    return dynamic_cast<const Record*>(_parsed.get());
  }

  // The typed record follows from the kind and the data, so these decide.
  friend bool operator==(const ContentEntry& a, const ContentEntry& b) {
    return static_cast<const ContentSummary&>(a) == static_cast<const ContentSummary&>(b) && a._data == b._data;
  }

 private:
  base::Shared<base::Json> _data;
  std::shared_ptr<const ContentData> _parsed;
};

}  // namespace rules
