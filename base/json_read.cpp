/*
 * Reads typed values out of parsed JSON and throws errors that name the field at fault. A keyed
 * read finds its value through required or lookup, takes it directly when the type fits, and
 * otherwise hands it to the matching as... function, which builds the error. A TypeError means a
 * missing field or another JSON type; a FormatError means a value of the right type that is out of
 * range, not a time, or nested too deeply. Returned references and pointers lead into the caller's
 * JSON, so they last only as long as it does.
 */
#include "base/json_read.h"

#include <cmath>
#include <limits>
#include <utility>

#include "base/errors.h"
#include "base/number_text.h"
#include "base/saturated_int.h"

namespace base {

namespace {

std::string quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

// Being noreturn, it lets callers use the value right after the check. The caller supplies the
// article in `expected`, as in "a string".
[[noreturn]] void wrongType(std::string_view what, std::string_view expected, const Json& found) {
  throw TypeError(std::string(what) + " must be " + std::string(expected) + ", found " + jsonTypeName(found));
}

// Folds three cases into nullptr: not an object, key absent, value null. So has() and the optional
// readers treat a non-object as lacking the field instead of throwing.
const Json* lookup(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

const Json& required(const Json& object, std::string_view key) {
  // Tested before lookup, which answers nullptr for a non-object too and would get the wrong
  // container reported as a missing field.
  if (!object.is_object()) wrongType("The value holding " + quoted(key), "an object", object);
  const Json* value = lookup(object, key);
  if (!value) throw TypeError("Missing field " + quoted(key));
  return *value;
}

}  // namespace

std::string jsonTypeName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::boolean:
      return "a boolean";
    // nlohmann stores signed and unsigned integers as separate types, which a reader of the
    // message need not know.
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a number";
    default:
      return "another value";
  }
}

std::string jsonPreview(const Json& value) {
  // With the replace handler, invalid UTF-8 does not make dump throw, which would hide the error
  // this text is meant for.
  std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  constexpr std::size_t limit = 80;
  // The limit counts bytes and the ellipsis comes on top of it.
  if (text.size() > limit) {
    text.resize(limit);
    text += "…";
  }
  return text;
}

const Json& requireObject(const Json& value, std::string_view what) {
  if (!value.is_object()) wrongType(what, "an object", value);
  return value;
}

const Json& requireArray(const Json& value, std::string_view what) {
  if (!value.is_array()) wrongType(what, "an array", value);
  return value;
}

bool has(const Json& object, std::string_view key) { return lookup(object, key) != nullptr; }

const Json& readField(const Json& object, std::string_view key) { return required(object, key); }

std::string asString(const Json& value, std::string_view what) {
  if (!value.is_string()) wrongType(what, "a string", value);
  return value.get<std::string>();
}

double asDouble(const Json& value, std::string_view what) {
  if (!value.is_number()) wrongType(what, "a number", value);
  return value.get<double>();
}

std::int64_t asInt(const Json& value, std::string_view what) {
  // Tested first because is_number_integer is true for unsigned values too. Without the range
  // check 9223372036854775808 would come out negative.
  if (value.is_number_unsigned()) {
    const auto unsignedValue = value.get<std::uint64_t>();
    if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      throw FormatError(std::string(what) + " is out of range: " + jsonPreview(value));
    }
    return static_cast<std::int64_t>(unsignedValue);
  }
  if (!value.is_number_integer()) wrongType(what, "an integer", value);
  return value.get<std::int64_t>();
}

bool asBool(const Json& value, std::string_view what) {
  if (!value.is_boolean()) wrongType(what, "a boolean", value);
  return value.get<bool>();
}

// The field's name is quoted for a message only when the value is of another type: readers run once per
// field of every record of a snapshot.
std::string readString(const Json& object, std::string_view key) {
  const Json& value = required(object, key);
  return value.is_string() ? value.get<std::string>() : asString(value, quoted(key));
}
double readDouble(const Json& object, std::string_view key) {
  const Json& value = required(object, key);
  return value.is_number() ? value.get<double>() : asDouble(value, quoted(key));
}
std::int64_t readInt(const Json& object, std::string_view key) {
  const Json& value = required(object, key);
  // Unsigned values go through asInt even though their type fits, because the check against the
  // int64 maximum is there; signed ones always fit.
  return value.is_number_integer() && !value.is_number_unsigned() ? value.get<std::int64_t>()
                                                                  : asInt(value, quoted(key));
}
bool readBool(const Json& object, std::string_view key) {
  const Json& value = required(object, key);
  return value.is_boolean() ? value.get<bool>() : asBool(value, quoted(key));
}

const Json& readObject(const Json& object, std::string_view key) {
  const Json& value = required(object, key);
  if (!value.is_object()) wrongType(quoted(key), "an object", value);
  return value;
}

const Json& readArray(const Json& object, std::string_view key) {
  const Json& value = required(object, key);
  if (!value.is_array()) wrongType(quoted(key), "an array", value);
  return value;
}

// None stands only for a field that is absent or null; a value of another type still throws, so
// bad input is not mistaken for a missing one.
std::optional<std::string> readOptionalString(const Json& object, std::string_view key) {
  const Json* value = lookup(object, key);
  if (!value) return std::nullopt;
  if (value->is_string()) return value->get<std::string>();
  return asString(*value, quoted(key));
}

std::optional<double> readOptionalDouble(const Json& object, std::string_view key) {
  const Json* value = lookup(object, key);
  if (!value) return std::nullopt;
  if (value->is_number()) return value->get<double>();
  return asDouble(*value, quoted(key));
}

std::optional<std::int64_t> readOptionalInt(const Json& object, std::string_view key) {
  const Json* value = lookup(object, key);
  if (!value) return std::nullopt;
  // As in readInt, unsigned values need the range check in asInt.
  if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
  return asInt(*value, quoted(key));
}

std::optional<bool> readOptionalBool(const Json& object, std::string_view key) {
  const Json* value = lookup(object, key);
  if (!value) return std::nullopt;
  if (value->is_boolean()) return value->get<bool>();
  return asBool(*value, quoted(key));
}

const Json* readOptionalObject(const Json& object, std::string_view key) {
  const Json* value = lookup(object, key);
  // The null test comes first, so an absent field passes through as nullptr and only a present
  // value can fail the type check.
  if (value && !value->is_object()) wrongType(quoted(key), "an object", *value);
  return value;
}

const Json* readOptionalArray(const Json& object, std::string_view key) {
  const Json* value = lookup(object, key);
  if (value && !value->is_array()) wrongType(quoted(key), "an array", *value);
  return value;
}

Timestamp readTimestamp(const Json& object, std::string_view key) {
  // A value that is not a string fails here with a TypeError; the FormatError below is for strings
  // that do not parse.
  const std::string text = readString(object, key);
  const auto time = Timestamp::tryParse(text);
  if (!time) throw FormatError(quoted(key) + " is not an ISO-8601 time: " + text);
  return *time;
}

int asTruncatedInt(const Json& value, std::string_view what) {
  constexpr auto low = std::numeric_limits<int>::min();
  constexpr auto high = std::numeric_limits<int>::max();
  // Integers are clamped as integers, without a detour through double. Unsigned comes first, since
  // is_number_integer holds for it as well.
  if (value.is_number_unsigned()) return saturatedInt(value.get<std::uint64_t>());
  if (value.is_number_integer()) return saturatedInt(value.get<std::int64_t>());
  if (!value.is_number()) wrongType(what, "a number", value);
  const double number = value.get<double>();
  // NaN fails both comparisons below and would reach the cast, where converting it is undefined.
  if (std::isnan(number)) return 0;
  // Both bounds are inclusive, so whatever reaches the cast lies strictly between them:
  // 2147483647.9 returns `high` here and is never cast.
  if (number <= static_cast<double>(low)) return low;
  if (number >= static_cast<double>(high)) return high;
  return static_cast<int>(number);  // in range: truncates toward zero
}

std::optional<int> readOptionalTruncatedInt(const Json& object, std::string_view key) {
  const Json* value = lookup(object, key);
  if (!value) return std::nullopt;
  return asTruncatedInt(*value, quoted(key));
}

std::vector<std::string> readStrings(const Json& object, std::string_view key) {
  return readList(object, key, [](const Json& element, std::string_view what) { return asString(element, what); });
}

void requireDepthAtMost(const Json& value, std::size_t maxDepth, std::string_view what) {
  // Depth-first over containers with an explicit stack of (value, its depth).
  std::vector<std::pair<const Json*, std::size_t>> pending{{&value, value.is_structured() ? 1 : 0}};
  while (!pending.empty()) {
    // Copied, not bound by reference, because pop_back destroys the element.
    const auto [current, depth] = pending.back();
    pending.pop_back();
    // Checked before the children are pushed, so the walk goes at most one level past the limit.
    // With maxDepth 3, {"a":[{"b":[]}]} gives depths 1, 2 and 3, and the inner [] throws at 4.
    if (depth > maxDepth) {
      throw FormatError(std::string(what) + " is nested more than " + std::to_string(maxDepth) + " levels deep");
    }
    for (const Json& child : *current) {
      // Scalars add no depth and are never pushed, which keeps the stack to containers.
      if (child.is_structured()) pending.emplace_back(&child, depth + 1);
    }
  }
}

Json jsonNumber(double value, std::string_view field) {
  if (!std::isfinite(value)) throw ArgumentError(std::string(field), "must be finite", formatNumber(value));
  return Json(value);
}

}  // namespace base
