/*
 * Converts the results of base's typed JSON look-ups into Qt texts and plain ints; base decides
 * what is missing or mistyped, and its errors pass through unchanged.
 */
#include "vtt_app/campaigns/record_fields.h"

#include "base/json_read.h"
#include "base/saturated_int.h"

namespace app::record_fields {

const base::Json& object(const base::Json& value, std::string_view what) { return base::requireObject(value, what); }

QString text(const base::Json& object, std::string_view key) {
  return QString::fromStdString(base::readString(object, key));
}

std::optional<QString> optionalText(const base::Json& object, std::string_view key) {
  const std::optional<std::string> found = base::readOptionalString(object, key);
  // Asks whether there is a value, not whether it is empty: "" comes back as a set, empty text.
  if (!found) return std::nullopt;
  return QString::fromStdString(*found);
}

// Narrowed by saturation, since a plain cast could turn a large number into an unrelated one.
int integer(const base::Json& object, std::string_view key) { return base::saturatedInt(base::readInt(object, key)); }

std::optional<int> optionalInteger(const base::Json& object, std::string_view key) {
  const std::optional<std::int64_t> found = base::readOptionalInt(object, key);
  if (!found) return std::nullopt;
  return base::saturatedInt(*found);
}

// Only an absent value is replaced: a stored 0 stays 0 even with a fallback of 5.
int integerOr(const base::Json& object, std::string_view key, int fallback) {
  return optionalInteger(object, key).value_or(fallback);
}

bool boolean(const base::Json& object, std::string_view key) { return base::readBool(object, key); }

bool flag(const base::Json& object, std::string_view key, bool fallback) {
  return base::readOptionalBool(object, key).value_or(fallback);
}

}  // namespace app::record_fields
