/*
 * Pins down when the waiters of a Completion resume and what each one receives. The tests start
 * waiters as detached coroutines that append their outcome to a local vector, settle the
 * completion, and compare the vector with what is expected. Whether processEvents stands between
 * settling and comparing is the point: it shows if the wake-up was posted or ran inline.
 */
#include "platform/state/completion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/state/detached_task.h"

namespace platform {
namespace {

using ::testing::ElementsAre;

// Waits for `done` and writes what it gave, or the failure's text, into `seen`.
template <class T>
QCoro::Task<> recordOutcome(std::shared_ptr<Completion<T>> done, std::vector<std::string>& seen) {
  try {
    // Awaiting the void form yields nothing to push, so the choice must be made at compile time
    // and a fixed word stands in.
    if constexpr (std::is_void_v<T>) {
      co_await done->wait();
      seen.push_back("settled");
    } else {
      seen.push_back(co_await done->wait());
    }
  } catch (const std::exception& error) {
    seen.push_back(std::string("failed: ") + error.what());
  }
}

QCoro::Task<std::string> failingTask() {
  throw std::runtime_error("no ticket");
  // Never reached, but it makes this a coroutine: the exception is kept in the task and surfaces
  // at the await, not at the call.
  co_return std::string();
}

TEST(Completion, WaitersResumeFromTheEventLoopWithTheFirstSettlement) {
  auto done = std::make_shared<Completion<std::string>>();
  std::vector<std::string> seen;
  detach(recordOutcome(done, seen), "waiting", {});
  detach(recordOutcome(done, seen), "waiting", {});
  EXPECT_TRUE(done->hasWaiters());

  EXPECT_TRUE(done->settle("code"));
  EXPECT_FALSE(done->settle("later"));
  EXPECT_FALSE(done->fail(std::make_exception_ptr(std::runtime_error("late"))));
  EXPECT_TRUE(seen.empty());  // never inside settle
  QCoreApplication::processEvents();
  EXPECT_THAT(seen, ElementsAre("code", "code"));

  // A waiter that comes after the settlement does not wait.
  detach(recordOutcome(done, seen), "waiting", {});
  // No processEvents in between: the coroutine ran to its end inside detach.
  EXPECT_THAT(seen, ElementsAre("code", "code", "code"));
}

TEST(Completion, AFailureReachesEveryWaiterAndATaskSettlesOneWithItsResult) {
  auto done = std::make_shared<Completion<std::string>>();
  std::vector<std::string> seen;
  detach(recordOutcome(done, seen), "waiting", {});
  detach(settleWithResultOf(failingTask(), done), "settling", {});
  // Already settled because failingTask throws without suspending; only the waiter's wake-up is
  // left to the event loop.
  EXPECT_TRUE(done->isSettled());
  QCoreApplication::processEvents();
  EXPECT_THAT(seen, ElementsAre("failed: no ticket"));
}

TEST(Completion, WithoutAValueAndWakingNowItsWaitersRunInsideSettle) {
  auto round = std::make_shared<Completion<>>(Wake::now);
  std::vector<std::string> seen;
  detach(recordOutcome(round, seen), "waiting", {});
  EXPECT_TRUE(round->settle());
  EXPECT_THAT(seen, ElementsAre("settled"));
  EXPECT_FALSE(round->hasWaiters());
}

}  // namespace
}  // namespace platform
