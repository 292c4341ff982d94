/*
 * Checks that listeners are told in order and only of changes, and that a cancelled one falls
 * silent at once, even within a round. What the listeners push into `seen` shows who was told and
 * when.
 */
#include "platform/state/observable_value.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace platform {
namespace {

using ::testing::ElementsAre;

TEST(ObservableValue, TellsChangesInSubscriptionOrderUntilEachSubscriptionEnds) {
  ObservableValue<int> value(0);
  std::vector<int> seen;
  Subscription first = value.listen([&](int now) { seen.push_back(now); });
  // The factor 10 tells the listeners apart: set(1) gives 1, then 10.
  std::optional<Subscription> second = value.listen([&](int now) { seen.push_back(10 * now); });
  value.set(1);
  value.set(1);  // unchanged: nobody is told
  EXPECT_THAT(seen, ElementsAre(1, 10));

  second.reset();
  value.set(2);
  first = Subscription();  // reassigning ends the old listener too
  value.set(3);
  EXPECT_THAT(seen, ElementsAre(1, 10, 2));
  EXPECT_FALSE(first.isActive());
}

TEST(ObservableValue, AListenerCancelledEarlierInARoundIsNotTold) {
  ObservableValue<int> value(0);
  std::vector<int> seen;
  Subscription later;
  // Captured by reference, because `later` is assigned after this listener starts.
  Subscription first = value.listen([&](int) { later.cancel(); });
  later = value.listen([&](int now) { seen.push_back(now); });
  EXPECT_TRUE(later.isActive());
  value.set(1);
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(later.isActive());
}

}  // namespace
}  // namespace platform
