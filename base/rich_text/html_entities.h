#pragma once
// Character references of markdown and HTML text ("&amp;", "&#233;", "&#x1F600;") resolved to UTF-8.
#include <optional>
#include <string>
#include <string_view>

namespace base {

// The text of a named reference given without "&" and ";" ("amp"), or none for an unknown name.
std::optional<std::string_view> namedCharacterReference(std::string_view name);

// The text of a whole reference ("&amp;", "&#35;", "&#x23;"), or none when it is not a valid reference.
// Numeric references to 0, to surrogates or past U+10FFFF give U+FFFD, as CommonMark reads them.
std::optional<std::string> resolveCharacterReference(std::string_view reference);

}  // namespace base
