/*
 * Runs one table of texts through both the trimming and the blank check, so the two functions are
 * held to the same expectation in each row.
 */
#include "base/ascii_space.h"

#include <gtest/gtest.h>

#include <string_view>

namespace base {
namespace {

TEST(AsciiSpace, TrimsTheCLocaleSpacesOnBothEndsOnly) {
  struct Case {
    std::string_view text;
    std::string_view trimmed;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},
      {"  Dagger \n", "Dagger"},
      {"Long sword", "Long sword"},
      {"\tTwo  words\t", "Two  words"},
      // A no-break space is not ASCII space and stays.
      {"\u00a0x\u00a0", "\u00a0x\u00a0"},
      {std::string_view("\0x", 2), std::string_view("\0x", 2)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trimAsciiSpace(c.text), c.trimmed) << '"' << c.text << '"';
    // A text counts as blank exactly when trimming leaves nothing of it.
    EXPECT_EQ(isAsciiBlank(c.text), c.trimmed.empty()) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace base
