#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/id_list.h"

namespace base {
namespace {

struct NumberedItem {
  std::string value;
  const std::string& id() const { return value; }
};

std::string nextOf(const std::vector<std::string>& ids) {
  std::vector<NumberedItem> items;
  for (const auto& id : ids) items.push_back({id});
  return nextNumberedId("drawing-", items);
}

TEST(NumberedId, ReadsOnlyThePrefixFollowedByDigits) {
  EXPECT_EQ(numberedIdValue("wall-", "wall-7"), 7);
  EXPECT_EQ(numberedIdValue("wall-", "wall-007"), 7);
  EXPECT_EQ(numberedIdValue("wall-", "wall-"), std::nullopt);
  EXPECT_EQ(numberedIdValue("wall-", "wall-x"), std::nullopt);
  EXPECT_EQ(numberedIdValue("wall-", "wall-2a"), std::nullopt);
  EXPECT_EQ(numberedIdValue("wall-", "wall--2"), std::nullopt);
  EXPECT_EQ(numberedIdValue("wall-", "Wall-2"), std::nullopt);
  EXPECT_EQ(numberedIdValue("wall-", "door-3"), std::nullopt);
  EXPECT_EQ(numberedIdValue("wall-", "wall-9223372036854775807"), 9223372036854775807);
  EXPECT_EQ(numberedIdValue("wall-", "wall-9223372036854775808"), std::nullopt);  // too large: ignored
}

TEST(NumberedId, TakesOneMoreThanTheLargestAndNeverFillsGaps) {
  EXPECT_EQ(nextOf({}), "drawing-0");
  EXPECT_EQ(nextOf({"x-9", "note"}), "drawing-0");
  EXPECT_EQ(nextOf({"drawing-0", "drawing-7"}), "drawing-8");
  EXPECT_EQ(nextOf({"drawing-3", "x-9", "drawing-10", "drawing-2a"}), "drawing-11");
  EXPECT_EQ(nextOf({"drawing-9223372036854775807"}), "drawing-9223372036854775808");
}

}  // namespace
}  // namespace base
