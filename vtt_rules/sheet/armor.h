#pragma once
// Armor typed in by hand, from before items were carried as rows; worn while no armor item is.
#include <cstddef>
#include <functional>
#include <string>

#include "base/json.h"
#include "vtt_rules/item_armor.h"

namespace rules {

class Armor {
 public:
  struct Fields {
    std::string name{};
    ArmorCategory category = ArmorCategory::light;
    // The armor class it gives.
    int base = 11;

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  explicit Armor(Fields fields) : _fields(std::move(fields)) {}

  // "name" default empty; "category" default light, a word naming no category light too; "base" default 11.
  static Armor fromJson(const base::Json& object);
  // "name", "category", "base".
  base::Json toJson() const;

  const std::string& name() const { return _fields.name; }
  ArmorCategory category() const { return _fields.category; }
  int base() const { return _fields.base; }
  const Fields& fields() const { return _fields; }

  friend bool operator==(const Armor&, const Armor&) = default;

 private:
  Fields _fields;
};

}  // namespace rules

template <>
struct std::hash<rules::Armor> {
  std::size_t operator()(const rules::Armor& armor) const;
};
