#pragma once
// A limited-use resource the player added to a character.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/nullable_change.h"
#include "vtt_rules/rest.h"

namespace rules {

class CustomResource {
 public:
  struct Fields {
    std::string key{};
    std::string name{};
    // Uses per recharge.
    int max = 1;
    // None: refilled by hand only.
    std::optional<Rest> recharge{};

    friend bool operator==(const Fields&, const Fields&) = default;
  };
  // The key never changes.
  struct Changes {
    std::optional<std::string> name{};
    std::optional<int> max{};
    base::NullableChange<Rest> recharge{};
  };

  explicit CustomResource(Fields fields) : _fields(std::move(fields)) {}

  // "key" and "name" required; "max" default 1; "recharge" a text ("SHORT_REST" a short rest, any other a long
  // rest), anything else none.
  static CustomResource fromJson(const base::Json& object);
  // "key", "name", "max", "recharge" when set.
  base::Json toJson() const;

  const std::string& key() const { return _fields.key; }
  const std::string& name() const { return _fields.name; }
  int max() const { return _fields.max; }
  const std::optional<Rest>& recharge() const { return _fields.recharge; }
  const Fields& fields() const { return _fields; }

  CustomResource copyWith(Changes changes) const;

  friend bool operator==(const CustomResource&, const CustomResource&) = default;

 private:
  Fields _fields;
};

}  // namespace rules

template <>
struct std::hash<rules::CustomResource> {
  std::size_t operator()(const rules::CustomResource& resource) const;
};
