/*
 * Checks that saturatedInt passes in-range values through and clamps wider signed and unsigned
 * ones to the bounds of int.
 */
#include "base/saturated_int.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace base {
namespace {

// Braced into std::int64_t below, so the steps past each bound are computed in 64 bits and do not
// overflow int.
constexpr int kIntLow = std::numeric_limits<int>::min();
constexpr int kIntHigh = std::numeric_limits<int>::max();

TEST(SaturatedInt, KeepsValuesInRangeAndStopsAtTheBounds) {
  EXPECT_EQ(saturatedInt(std::int64_t{-7}), -7);
  EXPECT_EQ(saturatedInt(std::int64_t{kIntHigh}), kIntHigh);
  EXPECT_EQ(saturatedInt(std::int64_t{kIntHigh} + 1), kIntHigh);
  EXPECT_EQ(saturatedInt(std::int64_t{kIntLow} - 1), kIntLow);
  EXPECT_EQ(saturatedInt(std::numeric_limits<std::int64_t>::min()), kIntLow);
  EXPECT_EQ(saturatedInt(std::numeric_limits<long long>::max()), kIntHigh);
  // Unsigned values compare by value, not by their bits.
  EXPECT_EQ(saturatedInt(std::numeric_limits<std::uint64_t>::max()), kIntHigh);
  // Fits 32 unsigned bits but not int.
  EXPECT_EQ(saturatedInt(std::uint32_t{3'000'000'000U}), kIntHigh);
  static_assert(saturatedInt(std::int64_t{1} << 40) == kIntHigh);
}

}  // namespace
}  // namespace base
