/*
 * Checks the order in which a ChangeNotice calls its listeners, and that cancelling one
 * subscription leaves the other in place.
 */
#include "platform/state/change_notice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

TEST(ChangeNotice, TellsEveryNoticeInSubscriptionOrderUntilEachSubscriptionEnds) {
  ChangeNotice changes;
  std::vector<int> told;
  Subscription first = changes.add([&] { told.push_back(1); });
  Subscription second = changes.add([&] { told.push_back(2); });
  changes.notify();
  changes.notify();  // no value to compare: every notice is told
  second.cancel();
  changes.notify();
  // Two full rounds, then one without the second listener.
  EXPECT_THAT(told, ::testing::ElementsAre(1, 2, 1, 2, 1));
}

}  // namespace
}  // namespace platform
