#include "base/large_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace base {
namespace {

// Moving a filled block onto huge pages keeps every byte (whether the kernel moved it or not), and a block
// holding no whole huge page, or none at all, is left alone.
TEST(LargeBlock, ABlockMovedOntoHugePagesKeepsItsBytesAndASmallOneIsLeftAlone) {
  std::vector<std::uint32_t> filled(std::size_t{3} << 20);  // 12 MiB from the ordinary allocator
  for (std::size_t i = 0; i < filled.size(); ++i) filled[i] = static_cast<std::uint32_t>(i * 2654435761U);
  (void)collapseIntoHugePages(filled.data(), filled.size() * sizeof(std::uint32_t));
  bool same = true;
  for (std::size_t i = 0; i < filled.size() && same; ++i) same = filled[i] == static_cast<std::uint32_t>(i * 2654435761U);
  EXPECT_TRUE(same);

  std::vector<char> small(std::size_t{1} << 20, 'x');
  EXPECT_FALSE(collapseIntoHugePages(small.data(), small.size()));
  EXPECT_FALSE(collapseIntoHugePages(nullptr, 0));
  EXPECT_EQ(small.back(), 'x');
}

}  // namespace
}  // namespace base
