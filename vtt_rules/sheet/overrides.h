#pragma once
// The hand-set vitals of old builds, from before hand adjustments: read once and turned into adjustments,
// never written back into a build.
#include <cstddef>
#include <functional>
#include <optional>

#include "base/json.h"

namespace rules {

class Overrides {
 public:
  struct Fields {
    std::optional<int> maxHp{};
    std::optional<int> armorClass{};
    std::optional<int> speed{};

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  Overrides() = default;
  explicit Overrides(Fields fields) : _fields(fields) {}

  // Each a number (truncated) or none.
  static Overrides fromJson(const base::Json& object);
  // "maxHp", "armorClass", "speed", each when set.
  base::Json toJson() const;

  const std::optional<int>& maxHp() const { return _fields.maxHp; }
  const std::optional<int>& armorClass() const { return _fields.armorClass; }
  const std::optional<int>& speed() const { return _fields.speed; }

  friend bool operator==(const Overrides&, const Overrides&) = default;

 private:
  Fields _fields;
};

}  // namespace rules

template <>
struct std::hash<rules::Overrides> {
  std::size_t operator()(const rules::Overrides& overrides) const;
};
