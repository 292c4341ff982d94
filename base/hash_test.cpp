/*
 * Checks that equal values hash alike and that a changed order or an absent optional changes the
 * hash.
 */
#include "base/hash.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace base {
namespace {

TEST(Hash, EqualNumbersHashAlikeAndOrderMatters) {
  EXPECT_EQ(hashValues(0.0, 1.5), hashValues(-0.0, 1.5));
  EXPECT_NE(hashValues(1.0, 2.0), hashValues(2.0, 1.0));
  EXPECT_EQ(hashValues(std::string("ft"), 3), hashValues(std::string("ft"), 3));
  EXPECT_NE(hashRange(0, std::vector<int>{1, 2}), hashRange(0, std::vector<int>{2, 1}));
  // An optional hashes its content through `hashOf` again, so the rule for zeros holds inside it
  // too.
  EXPECT_EQ(hashValues(std::optional<double>(-0.0)), hashValues(std::optional<double>(0.0)));
  EXPECT_NE(hashValues(std::optional<double>(0.0)), hashValues(std::optional<double>()));
}

}  // namespace
}  // namespace base
