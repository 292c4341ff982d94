#pragma once
// A feature the player wrote for a character, with its effects held as stored JSON: they are read only when
// the sheet is derived, where one bad effect becomes an unknown effect instead of stopping the sheet.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "vtt_rules/effect.h"

namespace rules {

class CustomFeature {
 public:
  struct Fields {
    std::string id{};
    std::string name{};
    std::string text{};
    // Each an effect object as the effect editor writes it.
    std::vector<base::Json> effects{};
    // The source name shown for it.
    std::string source = "Custom";
  };

  explicit CustomFeature(Fields fields) : _fields(std::move(fields)) {}

  // "id" and "name" required; "text" default empty; "effects" objects, kept as they come (refused past the
  // depth content may have); "source" default "Custom".
  static CustomFeature fromJson(const base::Json& object);
  // "name", "text", "effects", "source": the body sent to add or change one.
  base::Json toRequestJson() const;
  // "id", then the request body.
  base::Json toJson() const;

  const std::string& id() const { return _fields.id; }
  const std::string& name() const { return _fields.name; }
  const std::string& text() const { return _fields.text; }
  const std::vector<base::Json>& effects() const { return _fields.effects; }
  const std::string& source() const { return _fields.source; }
  const Fields& fields() const { return _fields; }

  // The stored effects read as effects, in order; one that does not read is an UnknownEffect holding it.
  std::vector<Effect> readEffects() const;

  // The effects compare deeply, objects regardless of their key order.
  friend bool operator==(const CustomFeature& a, const CustomFeature& b);

 private:
  Fields _fields;
};

// Deep JSON equality where objects compare as sets of keys: the same number of keys, each key of one in the
// other with a deeply equal value; arrays element by element; anything else plainly.
bool jsonEqualIgnoringKeyOrder(const base::Json& a, const base::Json& b);

}  // namespace rules

template <>
struct std::hash<rules::CustomFeature> {
  std::size_t operator()(const rules::CustomFeature& feature) const;
};
