#pragma once
// The reading conventions of every content reader. Content JSON is written by other users, so readers are
// lenient about absent keys (absent and null read alike, as the field's default) and strict about JSON types
// (a value of the wrong type fails the read), truncate numbers toward zero, and build a whole record or fail.
// The typed look-ups themselves are base/json_read.h's; these are the few shapes content adds.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/json_read.h"

namespace rules {

// The deepest nesting of arrays and objects kept from content (entry data, unknown effects and amounts):
// far above what any content kind writes, far below what would exhaust the stack when the JSON is copied.
inline constexpr std::size_t kMaxContentDepth = 64;

// Text: absent or null reads as `fallback`; another non-string value is a TypeError.
std::string readText(const base::Json& object, std::string_view key, std::string_view fallback = "");
// Flag: absent or null reads as false; a non-boolean is a TypeError.
bool readFlag(const base::Json& object, std::string_view key);
// Integer with a default: absent or null gives `fallback`; any number is truncated toward zero.
int readTruncatedInt(const base::Json& object, std::string_view key, int fallback = 0);
// Optional whole number: absent or null gives none; only a JSON integer is accepted (2.0 and 2e0 are
// TypeErrors), and one past the range of `int` saturates at its bound.
std::optional<int> readOptionalWholeNumber(const base::Json& object, std::string_view key);

// Optional object read by `read`: absent or null gives none; a non-object is a TypeError.
template <class Read>
auto readOptionalRecord(const base::Json& object, std::string_view key, Read read)
    -> std::optional<decltype(read(std::declval<const base::Json&>()))> {
  if (const base::Json* value = base::readOptionalObject(object, key)) return read(*value);
  return std::nullopt;
}

// A list of records, each element a required object (else a TypeError naming it) read by `read`.
template <class Read>
auto readObjectList(const base::Json& object, std::string_view key, Read read)
    -> std::vector<decltype(read(std::declval<const base::Json&>()))> {
  return base::readList(object, key, [&read](const base::Json& element, std::string_view what) {
    return read(base::requireObject(element, what));
  });
}

// A list of stored words, each turned into a value by `parse` (which decides what an unknown word does).
template <class Parse>
auto readWordList(const base::Json& object, std::string_view key, Parse parse)
    -> std::vector<decltype(parse(std::string_view()))> {
  return base::readList(object, key, [&parse](const base::Json& element, std::string_view what) {
    return parse(base::asString(element, what));
  });
}

// Keyed numbers (a monster's speeds, senses, scores): absent or null reads as empty; another non-object is a
// TypeError. Each key goes through the tolerant `tryParse`, which skips the keys it does not know; each value
// is a number (truncated toward zero) or null (0). The pairs keep the object's key order.
template <class TryParse>
auto readKeyedNumbers(const base::Json& object, std::string_view key, TryParse tryParse)
    -> std::vector<std::pair<typename decltype(tryParse(std::string_view()))::value_type, int>> {
  std::vector<std::pair<typename decltype(tryParse(std::string_view()))::value_type, int>> out;
  const base::Json* map = base::readOptionalObject(object, key);
  if (!map) return out;
  for (const auto& [name, value] : map->items()) {
    const auto parsed = tryParse(std::string_view(name));
    if (!parsed) continue;
    const int number =
        value.is_null() ? 0 : base::asTruncatedInt(value, "\"" + std::string(key) + "\"." + std::string(name));
    out.emplace_back(*parsed, number);
  }
  return out;
}

// The stored "type" of an object as text: a string as it stands, "null" when there is none, other JSON as
// compact text. Unknown effects and amounts show it.
std::string storedTypeText(const base::Json& object);

}  // namespace rules
