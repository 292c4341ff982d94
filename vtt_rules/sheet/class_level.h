#pragma once
// One class of a build: the class entry, its subclass, the level reached and the hit point rolls made for
// its levels. Like the build, it has no value equality.
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/nullable_change.h"

namespace rules {

class ClassLevel {
 public:
  struct Fields {
    std::string classId{};
    std::optional<std::string> subclassId{};
    int level = 1;
    // In the order of the class's levels.
    std::vector<int> hitPointRolls{};
  };
  // The class itself never changes.
  struct Changes {
    std::optional<int> level{};
    std::optional<std::vector<int>> hitPointRolls{};
    base::NullableChange<std::string> subclassId{};
  };

  explicit ClassLevel(Fields fields) : _fields(std::move(fields)) {}

  // "classId" required; "level" any number, default 1; "hitPointRolls" numbers, default empty.
  static ClassLevel fromJson(const base::Json& object);
  // "classId", "subclassId" when set, "level", "hitPointRolls" always.
  base::Json toJson() const;

  const std::string& classId() const { return _fields.classId; }
  const std::optional<std::string>& subclassId() const { return _fields.subclassId; }
  int level() const { return _fields.level; }
  const std::vector<int>& hitPointRolls() const { return _fields.hitPointRolls; }

  ClassLevel copyWith(Changes changes) const;

 private:
  Fields _fields;
};

}  // namespace rules
