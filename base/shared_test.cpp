/*
 * Checks that copying a Shared keeps its storage while equality also looks at the values.
 */
#include "base/shared.h"

#include <gtest/gtest.h>

#include <vector>

namespace base {
namespace {

TEST(Shared, CopiesShareStorageAndCompareByValue) {
  const Shared<std::vector<int>> a(std::vector<int>{1, 2});
  const auto copy = a;
  const Shared<std::vector<int>> equal(std::vector<int>{1, 2});
  EXPECT_TRUE(copy.isSameAs(a));
  EXPECT_FALSE(equal.isSameAs(a));
  // Separate storage, so equality falls through to comparing the vectors.
  EXPECT_EQ(equal, a);
  EXPECT_NE(Shared<std::vector<int>>(std::vector<int>{2, 1}), a);
  EXPECT_EQ(a->size(), 2u);
}

}  // namespace
}  // namespace base
