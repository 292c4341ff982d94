#include "base/numbered_id.h"

#include <charconv>

namespace base {

std::optional<std::int64_t> numberedIdValue(std::string_view prefix, std::string_view id) {
  if (!id.starts_with(prefix) || id.size() == prefix.size()) return std::nullopt;
  const std::string_view digits = id.substr(prefix.size());
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::string numberedIdAfter(std::string_view prefix, std::optional<std::int64_t> largest) {
  // Unsigned, so that one past the largest 64-bit number is still a new id rather than an overflow.
  const std::uint64_t next = largest ? static_cast<std::uint64_t>(*largest) + 1 : 0;
  return std::string(prefix) + std::to_string(next);
}

}  // namespace base
