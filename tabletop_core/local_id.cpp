#include "tabletop_core/local_id.h"

#include <charconv>
#include <limits>

namespace tabletop {

std::optional<std::int64_t> localIdNumber(std::string_view prefix, std::string_view id) {
  if (id.size() <= prefix.size() + 1 || !id.starts_with(prefix) || id[prefix.size()] != '-') return std::nullopt;
  const std::string_view digits = id.substr(prefix.size() + 1);
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

std::string localIdAfter(std::string_view prefix, std::optional<std::int64_t> largest) {
  // Unsigned, so that an id numbered with the largest 64-bit integer still has a successor.
  const std::uint64_t next = largest ? static_cast<std::uint64_t>(*largest) + 1 : 0;
  return std::string(prefix) + "-" + std::to_string(next);
}

}  // namespace tabletop
