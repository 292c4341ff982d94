#pragma once
// The editors' reads of the data they change in place. Data edited as JSON can hold any shape, so a value
// of the wrong type reads as absent here, and nothing throws.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/json_read.h"

namespace rules {

// The text under `key`; empty when `map` is no object or the value is not text.
inline std::string editedText(const base::Json& map, std::string_view key) {
  if (!map.is_object()) return "";
  const auto it = map.find(key);
  return it != map.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The value under `key` read as text: text as it is, absent or null as empty, anything else as its JSON
// ("3" for a number), so that a number in a text field counts as filled.
inline std::string editedValueText(const base::Json& map, std::string_view key) {
  if (!map.is_object()) return "";
  const auto it = map.find(key);
  if (it == map.end() || it->is_null()) return "";
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// Whether the value under `key` is exactly that text.
inline bool editedTextIs(const base::Json& map, std::string_view key, std::string_view text) {
  if (!map.is_object()) return false;
  const auto it = map.find(key);
  return it != map.end() && it->is_string() && it->get_ref<const std::string&>() == text;
}

// The number under `key` cut toward zero (and saturated at the bounds of `int`); none when absent or not a
// number, a text of digits included.
inline std::optional<int> editedWholeNumber(const base::Json& map, std::string_view key) {
  if (!map.is_object()) return std::nullopt;
  const auto it = map.find(key);
  if (it == map.end() || !it->is_number()) return std::nullopt;
  return base::asTruncatedInt(*it, key);
}

// The list under `key`; null when absent or not a list.
inline const base::Json* editedList(const base::Json& map, std::string_view key) {
  if (!map.is_object()) return nullptr;
  const auto it = map.find(key);
  return it != map.end() && it->is_array() ? &*it : nullptr;
}
inline base::Json* editedList(base::Json& map, std::string_view key) {
  return const_cast<base::Json*>(editedList(static_cast<const base::Json&>(map), key));
}

// The object under `key`; null when absent or not an object.
inline const base::Json* editedObject(const base::Json& map, std::string_view key) {
  if (!map.is_object()) return nullptr;
  const auto it = map.find(key);
  return it != map.end() && it->is_object() ? &*it : nullptr;
}
inline base::Json* editedObject(base::Json& map, std::string_view key) {
  return const_cast<base::Json*>(editedObject(static_cast<const base::Json&>(map), key));
}

}  // namespace rules
