#pragma once
// Typed look-ups for JSON readers. A missing required key or a key of another JSON type throws a
// TypeError naming the field; optional look-ups read an absent key and null alike as none. "An integer"
// is a JSON number without fraction or exponent (2.0 is not one); floating-point fields take any number.
//
//   const Json& j = ...;
//   std::string id = base::readString(j, "id");
//   std::optional<double> x = base::readOptionalDouble(j, "x");
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/json.h"

namespace base {

// The JSON type of a value in words ("a string", "an integer", "null"), for messages.
std::string jsonTypeName(const Json& value);
// A value as compact JSON text for messages, cut to a readable length.
std::string jsonPreview(const Json& value);

// The object itself must be a JSON object, else a TypeError naming `what`.
const Json& requireObject(const Json& value, std::string_view what);
const Json& requireArray(const Json& value, std::string_view what);

bool has(const Json& object, std::string_view key);  // present and not null

const Json& readField(const Json& object, std::string_view key);  // present and not null
std::string readString(const Json& object, std::string_view key);
double readDouble(const Json& object, std::string_view key);
std::int64_t readInt(const Json& object, std::string_view key);
bool readBool(const Json& object, std::string_view key);
const Json& readObject(const Json& object, std::string_view key);
const Json& readArray(const Json& object, std::string_view key);

std::optional<std::string> readOptionalString(const Json& object, std::string_view key);
std::optional<double> readOptionalDouble(const Json& object, std::string_view key);
std::optional<std::int64_t> readOptionalInt(const Json& object, std::string_view key);
std::optional<bool> readOptionalBool(const Json& object, std::string_view key);
const Json* readOptionalObject(const Json& object, std::string_view key);
const Json* readOptionalArray(const Json& object, std::string_view key);

// Element readers for arrays; `what` names the list in messages ("walls[3]").
std::string asString(const Json& value, std::string_view what);
double asDouble(const Json& value, std::string_view what);
std::int64_t asInt(const Json& value, std::string_view what);
bool asBool(const Json& value, std::string_view what);

// Any JSON number truncated toward zero (2.7 reads as 2, -2.7 as -2), saturating at the bounds of `int` so that
// a hostile 1e300 never reaches an undefined conversion; another JSON type is a TypeError.
int asTruncatedInt(const Json& value, std::string_view what);
std::optional<int> readOptionalTruncatedInt(const Json& object, std::string_view key);

// A list field: absent or null reads as an empty list, another non-array value is a TypeError, and each
// element goes through `read(element, what)` in order, `what` naming it as "\"key\"[i]"; a null element is a
// TypeError before `read` sees it.
template <class Read>
auto readList(const Json& object, std::string_view key, Read read)
    -> std::vector<decltype(read(std::declval<const Json&>(), std::string_view()))>;
std::vector<std::string> readStrings(const Json& object, std::string_view key);

// Refuses a value nested deeper than `maxDepth` arrays and objects (a scalar has depth 0, [] and {} depth 1)
// with a FormatError naming `what`. Copying, comparing and writing JSON recurse once per level, so outside
// input is checked with this (which does not recurse) before it is kept.
void requireDepthAtMost(const Json& value, std::size_t maxDepth, std::string_view what);

// A finite double as JSON; NaN and infinities throw an ArgumentError naming `field` (nlohmann would
// silently write null).
Json jsonNumber(double value, std::string_view field);

template <class Read>
auto readList(const Json& object, std::string_view key, Read read)
    -> std::vector<decltype(read(std::declval<const Json&>(), std::string_view()))> {
  std::vector<decltype(read(std::declval<const Json&>(), std::string_view()))> out;
  const Json* list = readOptionalArray(object, key);
  if (!list) return out;
  out.reserve(list->size());
  std::size_t index = 0;
  for (const Json& element : *list) {
    const std::string what = "\"" + std::string(key) + "\"[" + std::to_string(index++) + "]";
    if (element.is_null()) throw TypeError(what + " must not be null");
    out.push_back(read(element, what));
  }
  return out;
}

}  // namespace base
