// The soak's judging of a user's heap: samples against the first, and the median that steadies a sample.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/soak_memory.h"

namespace app {
namespace {

using testing_support::SoakHeapSample;

// Spaces the samples three minutes apart from zero: the size is read before each push, so three
// values fall at minutes 0, 3 and 6.
std::vector<SoakHeapSample> heapOf(std::initializer_list<std::int64_t> kb) {
  std::vector<SoakHeapSample> samples;
  for (const std::int64_t one : kb) samples.push_back({.minutes = 3.0 * static_cast<double>(samples.size()), .heapKb = one});
  return samples;
}

TEST(SoakHeapVerdict, IsFlatOnlyWhileEverySampleStaysWithinTheBoundOfTheBaseline) {
  struct Case {
    const char* what;
    std::vector<SoakHeapSample> samples;
    bool flat;
    double climb;
  };
  // The climb is the largest rise of a later sample over the first, as a share of it: 1060 against
  // 1000 gives 0.06. The falling case shows that the first sample does not count itself: its best
  // later value is 950, hence -0.05 and not 0. A rise of exactly the bound is still flat.
  const std::vector<Case> cases = {
      {"steady", heapOf({1000, 1010, 990, 1020}), true, 0.02},
      {"at the bound", heapOf({1000, 1050}), true, 0.05},
      {"a steady rise", heapOf({1000, 1020, 1040, 1060}), false, 0.06},
      {"one sample over, then back", heapOf({1000, 1000, 1080, 1000}), false, 0.08},
      {"falling", heapOf({1000, 900, 950}), true, -0.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing_support::SoakHeapVerdict verdict = testing_support::judgeSoakHeap(c.samples, 0.05);
    EXPECT_EQ(verdict.flat, c.flat);
    EXPECT_NEAR(verdict.largestClimb, c.climb, 1e-9);
    EXPECT_EQ(verdict.why.empty(), c.flat);
  }
}

TEST(SoakHeapVerdict, WithoutABaselineAndALaterSampleNothingIsShown) {
  // No samples, a lone one, and a first sample of zero, over which no share can be formed.
  for (const auto& samples : {heapOf({}), heapOf({1000}), heapOf({0, 0})}) {
    const testing_support::SoakHeapVerdict verdict = testing_support::judgeSoakHeap(samples, 0.05);
    EXPECT_FALSE(verdict.flat);
    EXPECT_FALSE(verdict.why.empty());
  }
}

TEST(SoakHeapVerdict, TheMedianOfReadingsIgnoresOneBurst) {
  // Sorted, the middle of 1000, 1010 and 1400 is 1010, where a mean would give about 1137.
  EXPECT_EQ(testing_support::medianKb({1000, 1400, 1010}), 1010);
  EXPECT_EQ(testing_support::medianKb({1000}), 1000);
  EXPECT_EQ(testing_support::medianKb({}), 0);
}

}  // namespace
}  // namespace app
