#include <gtest/gtest.h>

#include "base/utf8.h"

namespace base {
namespace {

TEST(Utf16Length, CountsCodeUnitsAsQtDoes) {
  EXPECT_EQ(utf16Length(""), 0u);
  EXPECT_EQ(utf16Length("abc"), 3u);
  EXPECT_EQ(utf16Length("\u00e9t\u00e9"), 3u);  // two-byte sequences
  EXPECT_EQ(utf16Length("\u20ac5"), 2u);        // a three-byte sequence
  EXPECT_EQ(utf16Length("\U0001F409!"), 3u);    // outside the BMP: a surrogate pair
}

TEST(Utf16Length, CountsEachBadByteAsOneUnit) {
  EXPECT_EQ(utf16Length("\xff"), 1u);
  EXPECT_EQ(utf16Length("a\xe2\x82"), 3u);     // a sequence cut short
  EXPECT_EQ(utf16Length("\xc0\xaf"), 2u);      // overlong
  EXPECT_EQ(utf16Length("\xed\xa0\x80"), 3u);  // an encoded surrogate
}

}  // namespace
}  // namespace base
