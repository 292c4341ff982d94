#pragma once
// A feat given to a build outside the normal choices. The picks of its own decisions are stored under
// "granted/<entryId>" and below, so the row id must stay the same from one read to the next.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace rules {

class GrantedFeat {
 public:
  struct Fields {
    // The id of this row.
    std::string entryId{};
    std::string featId{};
    std::optional<std::string> notes{};

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  explicit GrantedFeat(Fields fields) : _fields(std::move(fields)) {}

  // "featId" required, "notes" optional. A row stored without "entryId" gets one worked out from the feat and
  // `occurrence`, the number of grants of the same feat before it in the list: the same JSON always reads
  // with the same ids, so picks stored under them are found again.
  static GrantedFeat fromJson(const base::Json& object, int occurrence = 0);
  // "entryId", "featId", "notes" when set.
  base::Json toJson() const;

  // The id a row without one gets.
  static std::string missingEntryId(std::string_view featId, int occurrence);

  const std::string& entryId() const { return _fields.entryId; }
  const std::string& featId() const { return _fields.featId; }
  const std::optional<std::string>& notes() const { return _fields.notes; }
  const Fields& fields() const { return _fields; }

  friend bool operator==(const GrantedFeat&, const GrantedFeat&) = default;

 private:
  Fields _fields;
};

}  // namespace rules

template <>
struct std::hash<rules::GrantedFeat> {
  std::size_t operator()(const rules::GrantedFeat& feat) const;
};
