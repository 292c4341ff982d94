/*
 * Checks that equal seeds repeat their draws, that another seed differs, and that draws stay in
 * range.
 */
#include "base/seeded_random.h"

#include <gtest/gtest.h>

#include <vector>

namespace base {
namespace {

TEST(SeededRandomTest, TheSameSeedGivesTheSameDrawsWithinTheirBounds) {
  SeededRandom first(3);
  SeededRandom second(3);
  SeededRandom other(4);
  std::vector<int> a, b, c;
  for (int i = 0; i < 200; ++i) {
    const int draw = first.nextInt(20);
    EXPECT_GE(draw, 0);
    EXPECT_LT(draw, 20);
    a.push_back(draw);
    b.push_back(second.nextInt(20));
    c.push_back(other.nextInt(20));
    const double real = first.nextDouble();
    EXPECT_GE(real, 0.0);
    EXPECT_LT(real, 1.0);
    // Holds only while both generators receive the same calls in the same order.
    EXPECT_EQ(real, second.nextDouble());
    other.nextDouble();
  }
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // Any number modulo 1 is 0.
  EXPECT_EQ(SeededRandom(1).nextInt(1), 0);
}

}  // namespace
}  // namespace base
