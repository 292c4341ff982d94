/*
 * Checks random ids by their shape over many draws, and the byte form by exact text, where fixed
 * input shows which bits change.
 */
#include "base/uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace base {
namespace {

TEST(NewUuid, IsARandomVersion4UuidInLowerCaseHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = newUuid();
    ASSERT_EQ(id.size(), 36u);
    for (std::size_t p : {8u, 13u, 18u, 23u}) EXPECT_EQ(id[p], '-');
    EXPECT_EQ(id[14], '4');
    // Character 19 is the high digit of byte 8; its top bits 10 leave only 8 to b.
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
    for (char c : id) EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(UuidFromBytes, SetsTheVersionAndVariantBitsAndKeepsTheRest) {
  std::array<std::uint8_t, 16> ones{};
  ones.fill(0xFF);
  EXPECT_EQ(uuidFromBytes(ones), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  EXPECT_EQ(uuidFromBytes({}, 8), "00000000-0000-8000-8000-000000000000");
  // Byte 6 goes from cd to 4d and byte 8 from 01 to 81.
  EXPECT_EQ(
      uuidFromBytes({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}),
      "01234567-89ab-4def-8123-456789abcdef");
}

}  // namespace
}  // namespace base
