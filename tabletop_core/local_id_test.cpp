#include "tabletop_core/local_id.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabletop {
namespace {

std::string nextFor(const std::vector<std::string>& ids) {
  return nextLocalId("wall", ids, [](const std::string& id) -> const std::string& { return id; });
}

TEST(LocalId, IsOneMoreThanTheLargestNumberOfThatForm) {
  EXPECT_EQ(nextFor({}), "wall-0");
  EXPECT_EQ(nextFor({"wall-7", "wall-x", "door-3"}), "wall-8");
  EXPECT_EQ(nextFor({"wall-2", "wall-9"}), "wall-10");
  EXPECT_EQ(nextFor({"wall-007"}), "wall-8");
  EXPECT_EQ(nextFor({"wall-9223372036854775807"}), "wall-9223372036854775808");
  EXPECT_EQ(nextFor({"wall-3", "wall-99999999999999999999"}), "wall-4");
}

TEST(LocalId, ReadsOnlyTheWholeForm) {
  for (const char* id : {"wall-", "wall", "Wall-1", "wall-1a", "wall--1", "wall-+1", "wall-1 ", "xwall-1", "wall_1",
                         "wall-١"}) {
    EXPECT_EQ(localIdNumber("wall", id), std::nullopt) << id;
  }
  EXPECT_EQ(localIdNumber("fog", "fog-0"), 0);
  EXPECT_EQ(localIdNumber("fog", "fog-12"), 12);
}

}  // namespace
}  // namespace tabletop
