/*
 * Builds the text an ArgumentError shows through `what()`, in the form "name: message: value"
 * without the absent parts, and keeps the parts for the accessors.
 */
#include "base/errors.h"

namespace base {

namespace {
std::string describe(const std::string& name, const std::string& message, const std::optional<std::string>& value) {
  std::string text = name.empty() ? message : name + ": " + message;
  if (value) text += ": " + *value;
  return text;
}
}  // namespace

ArgumentError::ArgumentError(std::string message) : std::invalid_argument(message), _message(std::move(message)) {}

// The base is initialized before the members, so `describe` reads the strings before they are
// moved from.
ArgumentError::ArgumentError(std::string name, std::string message, std::optional<std::string> value)
    : std::invalid_argument(describe(name, message, value)),
      _name(std::move(name)),
      _message(std::move(message)),
      _value(std::move(value)) {}

}  // namespace base
