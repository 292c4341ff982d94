/*
 * Decodes, measures, compares and encodes UTF-8. decodeUtf8 is the base: utf16Length and
 * compareUtf16 advance by the byte count it returns, which is at least 1 even for bad input, so
 * their loops end.
 */
#include "base/utf8.h"

#include <cstdint>

namespace base {

namespace {

constexpr char32_t replacement = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

// Needs index < text.size(), as the lead byte is read unchecked. A failure at any later byte still
// consumes only the lead, so the bytes after it are decoded afresh: a cut E2 80 gives two
// replacements.
Utf8Char decodeUtf8(std::string_view text, std::size_t index) {
  const auto lead = static_cast<unsigned char>(text[index]);
  if (lead < 0x80) return {lead, 1};

  // Well-formed sequences (Unicode table 3-7): the second byte's range depends on the lead byte, which rules
  // out overlong forms, surrogates and values past U+10FFFF.
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t value = 0;
  // C0 and C1 are left out because they could only encode values below 0x80.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    // E0 A0 80 is U+0800, the first value that needs three bytes.
    if (lead == 0xE0) low = 0xA0;
    // ED 9F BF is U+D7FF, the last value before the surrogates.
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    // F4 8F BF BF is U+10FFFF.
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {replacement, 1};
  }
  if (index + length > text.size()) return {replacement, 1};
  const auto second = static_cast<unsigned char>(text[index + 1]);
  if (second < low || second > high) return {replacement, 1};
  value = (value << 6) | (second & 0x3F);
  for (std::size_t i = 2; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[index + i]);
    if (!isContinuation(next)) return {replacement, 1};
    value = (value << 6) | (next & 0x3F);
  }
  return {value, length};
}

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = decodeUtf8(text, i);
    units += c.codePoint >= 0x10000 ? 2 : 1;
    i += c.bytes;
  }
  return units;
}

int compareUtf16(std::string_view a, std::string_view b) {
  // A key per code point that orders like its UTF-16 units: U+E000..U+FFFF move above the supplementary
  // planes, whose lead surrogates (0xD800..0xDBFF) sort below them.
  const auto key = [](char32_t c) -> std::uint32_t { return c >= 0xE000 && c <= 0xFFFF ? c + 0x200000 : c; };
  // Two positions, because equal characters can differ in width: a bad byte and an encoded U+FFFD
  // match but take 1 and 3 bytes.
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const Utf8Char x = decodeUtf8(a, i);
    const Utf8Char y = decodeUtf8(b, j);
    if (x.codePoint != y.codePoint) return key(x.codePoint) < key(y.codePoint) ? -1 : 1;
    i += x.bytes;
    j += y.bytes;
  }
  // One text is a prefix of the other here, and the shorter sorts first.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

std::string encodeUtf8(char32_t codePoint) {
  // Replaced before the length is chosen, so U+FFFD goes out through the three-byte branch.
  if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) codePoint = replacement;
  std::string out;
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    // U+2022 splits into 2, 0 and 0x22, giving E2 80 A2.
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  return out;
}

}  // namespace base
