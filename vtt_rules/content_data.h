#pragma once
// The typed record made from a content entry's data by its kind. Each kind has its own record, built only
// by its reader; `ContentData::fromJson` dispatches to it. Records are immutable and shared.
#include <memory>

#include "base/json.h"
#include "vtt_rules/content_kind.h"

namespace rules {

class ContentData {
 public:
  virtual ~ContentData() = default;

  virtual ContentKind kind() const = 0;

  // Reads `data` (a JSON object) by kind; fails as the kind's reader does.
  static std::shared_ptr<const ContentData> fromJson(ContentKind kind, const base::Json& data);

 protected:
  ContentData() = default;
  ContentData(const ContentData&) = default;
  ContentData& operator=(const ContentData&) = default;
};

// The data of a kind whose typed reader this library does not have yet: the entry keeps only its raw data.
class UntypedContentData final : public ContentData {
 public:
  explicit UntypedContentData(ContentKind kind) : _kind(kind) {}
  ContentKind kind() const override { return _kind; }

 private:
  ContentKind _kind;
};

}  // namespace rules
