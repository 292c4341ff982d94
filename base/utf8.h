#pragma once
// UTF-8 text measured the way the rest of the system counts characters: in UTF-16 code units, as a Qt
// string does (a character outside the Basic Multilingual Plane counts two). A byte that does not begin a
// well-formed sequence stands for one replacement character (U+FFFD) of one unit, so any byte string can be
// walked and measured without failing.
#include <cstddef>
#include <string>
#include <string_view>

namespace base {

struct Utf8Char {
  char32_t codePoint;  // U+FFFD for a byte that begins no well-formed sequence
  std::size_t bytes;   // 1 to 4
};

// The character that begins at byte `index` (< text.size()).
Utf8Char decodeUtf8(std::string_view text, std::size_t index);

// The number of UTF-16 code units the text takes.
std::size_t utf16Length(std::string_view text);

// Compares two texts in UTF-16 code-unit order, as a Qt or JavaScript string compares: negative when `a`
// sorts first, 0 when equal, positive when `b` does. It differs from byte order only in putting characters
// past U+FFFF (surrogate pairs) before U+E000 to U+FFFF.
int compareUtf16(std::string_view a, std::string_view b);

// One code point in UTF-8; surrogates and values above U+10FFFF become U+FFFD.
std::string encodeUtf8(char32_t codePoint);

}  // namespace base
