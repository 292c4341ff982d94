#include "base/utf8.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(Utf8, CountsUtf16CodeUnits) {
  EXPECT_EQ(utf16Length(""), 0u);
  EXPECT_EQ(utf16Length("1d20"), 4u);
  EXPECT_EQ(utf16Length("\xC3\xA9"), 1u);          // é
  EXPECT_EQ(utf16Length("\xE2\x80\xA2"), 1u);      // •
  EXPECT_EQ(utf16Length("\xF0\x9F\x8E\xB2"), 2u);  // 🎲, a surrogate pair
}

TEST(Utf8, DecodesCharactersAndStepsOverBadBytesOneAtATime) {
  const std::string text = "a\xC3\xA9\xF0\x9F\x8E\xB2";
  EXPECT_EQ(decodeUtf8(text, 0).codePoint, U'a');
  EXPECT_EQ(decodeUtf8(text, 1).codePoint, U'\u00E9');
  EXPECT_EQ(decodeUtf8(text, 1).bytes, 2u);
  EXPECT_EQ(decodeUtf8(text, 3).codePoint, U'\U0001F3B2');
  EXPECT_EQ(decodeUtf8(text, 3).bytes, 4u);

  // A stray continuation, an overlong form, an encoded surrogate, a value past U+10FFFF and a cut sequence.
  for (const std::string bad : {"\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x80"}) {
    const Utf8Char c = decodeUtf8(bad, 0);
    EXPECT_EQ(c.codePoint, 0xFFFDu) << bad;
    EXPECT_EQ(c.bytes, 1u) << bad;
    EXPECT_EQ(utf16Length(bad), bad.size()) << bad;
  }
}

TEST(Utf8, ComparesInUtf16CodeUnitOrder) {
  EXPECT_LT(compareUtf16("a", "b"), 0);
  EXPECT_GT(compareUtf16("ab", "a"), 0);
  EXPECT_EQ(compareUtf16("a\xC3\xA9", "a\xC3\xA9"), 0);
  EXPECT_LT(compareUtf16("\xC3\xA9", "\xE2\x80\xA2"), 0);          // é < •, as in byte order
  EXPECT_LT(compareUtf16("\xF0\x9F\x8E\xB2", "\xEF\xBC\xA1"), 0);  // 🎲 (D83C DFB2) < Ａ (FF21)
  EXPECT_GT(compareUtf16("\xF0\x9F\x8E\xB2", "\xED\x9F\xBF"), 0);  // 🎲 > U+D7FF
}

TEST(Utf8, EncodesCodePoints) {
  for (const std::string text : {"a", "\xC3\xA9", "\xE2\x80\xA2", "\xF0\x9F\x8E\xB2"}) {
    EXPECT_EQ(encodeUtf8(decodeUtf8(text, 0).codePoint), text);
  }
  EXPECT_EQ(encodeUtf8(0xD800), "\xEF\xBF\xBD");
  EXPECT_EQ(encodeUtf8(0x110000), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace base
