#pragma once
// A spell a build knows: through one of its classes, or given outside any class.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/nullable_change.h"

namespace rules {

class KnownSpell {
 public:
  struct Fields {
    std::string spellId{};
    // None for a spell given outside a class.
    std::optional<std::string> classId{};
    bool prepared = false;
    // The id of this row.
    std::optional<std::string> entryId{};
    std::optional<std::string> notes{};

    friend bool operator==(const Fields&, const Fields&) = default;
  };
  // The spell, the class and the row id never change.
  struct Changes {
    std::optional<bool> prepared{};
    base::NullableChange<std::string> notes{};
  };

  explicit KnownSpell(Fields fields) : _fields(std::move(fields)) {}

  // "spellId" required; "prepared" default false.
  static KnownSpell fromJson(const base::Json& object);
  // "entryId" when set, "spellId", "classId" when set, "prepared", "notes" when set.
  base::Json toJson() const;

  const std::string& spellId() const { return _fields.spellId; }
  const std::optional<std::string>& classId() const { return _fields.classId; }
  bool prepared() const { return _fields.prepared; }
  const std::optional<std::string>& entryId() const { return _fields.entryId; }
  const std::optional<std::string>& notes() const { return _fields.notes; }
  const Fields& fields() const { return _fields; }

  KnownSpell copyWith(Changes changes) const;

  friend bool operator==(const KnownSpell&, const KnownSpell&) = default;

 private:
  Fields _fields;
};

}  // namespace rules

template <>
struct std::hash<rules::KnownSpell> {
  std::size_t operator()(const rules::KnownSpell& spell) const;
};
