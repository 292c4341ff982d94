#include "base/hash.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace base {
namespace {

TEST(Hash, CombinesFieldsInOrder) {
  EXPECT_EQ(hashOf(std::string("a"), 1, std::optional<int>()), hashOf(std::string("a"), 1, std::optional<int>()));
  EXPECT_NE(hashOf(1, 2), hashOf(2, 1));
  EXPECT_NE(hashOf(1), hashOf(1, 0));
}

}  // namespace
}  // namespace base
