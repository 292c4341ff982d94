#pragma once
// ASCII white space as the C locale's `isspace` knows it (space, \t, \n, \v, \f, \r), without the locale:
// content texts are trimmed the same whatever locale the process runs in.
//
//   base::trimAsciiSpace("  Dagger \n")   // "Dagger"
#include <string_view>

namespace base {

constexpr bool isAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr std::string_view trimAsciiSpace(std::string_view text) {
  while (!text.empty() && isAsciiSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isAsciiSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Empty or only ASCII white space.
constexpr bool isAsciiBlank(std::string_view text) { return trimAsciiSpace(text).empty(); }

}  // namespace base
