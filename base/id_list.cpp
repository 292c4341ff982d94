/*
 * Reads the number out of a prefixed id, the step on which the choice of a new id rests.
 */
#include "base/id_list.h"

#include <charconv>

namespace base {

std::optional<std::int64_t> numberedIdValue(std::string_view prefix, std::string_view id) {
  if (!id.starts_with(prefix) || id.size() == prefix.size()) return std::nullopt;
  const std::string_view digits = id.substr(prefix.size());
  // `from_chars` would accept a leading minus sign, so the characters are checked first.
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace base
