/*
 * Implements the shared field readers on top of the base look-ups, adding defaults for absent or
 * null values and leaving type errors to the base functions.
 */
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

std::string readText(const Json& object, std::string_view key, std::string_view fallback) {
  if (auto text = base::readOptionalString(object, key)) return std::move(*text);
  return std::string(fallback);
}

bool readFlag(const Json& object, std::string_view key) { return base::readOptionalBool(object, key).value_or(false); }

int readTruncatedInt(const Json& object, std::string_view key, int fallback) {
  return base::readOptionalTruncatedInt(object, key).value_or(fallback);
}

std::optional<int> readOptionalWholeNumber(const Json& object, std::string_view key) {
  if (!base::has(object, key)) return std::nullopt;
  const Json& value = base::readField(object, key);
  const std::string what = "\"" + std::string(key) + "\"";
  if (!value.is_number_integer()) base::asInt(value, what);  // throws the TypeError naming the field
  // The value is known to be an integer by now, so truncation changes nothing and only the
  // saturation at the bounds of `int` matters.
  return base::asTruncatedInt(value, what);
}

std::string storedTypeText(const Json& object) {
  if (!object.is_object()) return "null";
  const auto it = object.find("type");
  if (it == object.end() || it->is_null()) return "null";
  // A string is returned without quotes, so a stored "null" looks the same as a missing type.
  if (it->is_string()) return it->get<std::string>();
  return base::jsonPreview(*it);
}

}  // namespace rules
