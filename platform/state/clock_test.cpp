/*
 * Checks the order, cancellation and limits of timers on a FakeClock, whose time moves only when a
 * test advances it, and then the SystemClock on Qt's real event loop. The fake tests advance the
 * clock and look at what fired, so hours pass without waiting. The returned Timer has to be kept
 * in a variable, since dropping it cancels the timer.
 */
#include "platform/state/clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <string>
#include <vector>

#include "platform/state/fake_clock.h"
#include "platform/state/notifier.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

TEST(FakeClock, FiresTimersInDueOrderAtTheirOwnTime) {
  FakeClock clock(base::Timestamp::parse("2024-05-01T12:00:00Z"));
  std::vector<std::string> fired;
  auto at = [&](const std::string& name) {
    return [&, name] { fired.push_back(name + " " + clock.now().toIso8601()); };
  };
  Timer watchdog = clock.singleShot(45s, at("watchdog"));
  Timer sleepCheck = clock.periodic(20s, at("tick"));
  Timer sameTime = clock.singleShot(40s, at("command"));  // due with the second tick, started later
  // Reaches 44 s, so the ticks at 20 and 40 s and the command at 40 s fire, in starting order
  // where the times are equal. One more second brings the watchdog at 45 s.
  clock.advance(44s);
  EXPECT_THAT(fired, ElementsAre("tick 2024-05-01T12:00:20.000Z", "tick 2024-05-01T12:00:40.000Z",
                                 "command 2024-05-01T12:00:40.000Z"));
  EXPECT_TRUE(watchdog.isActive());
  clock.advance(1s);
  EXPECT_EQ(fired.back(), "watchdog 2024-05-01T12:00:45.000Z");
  EXPECT_FALSE(watchdog.isActive());
  EXPECT_EQ(clock.now(), base::Timestamp::parse("2024-05-01T12:00:45Z"));
}

TEST(FakeClock, ACancelledOrDroppedTimerNeverFires) {
  FakeClock clock;
  int fired = 0;
  Timer cancelled = clock.singleShot(1s, [&] { ++fired; });
  cancelled.cancel();
  {
    Timer dropped = clock.periodic(1s, [&] { ++fired; });
  }
  Timer replaced = clock.singleShot(1s, [&] { ++fired; });
  replaced = Timer();
  // Cancelling, leaving the scope and assigning an empty Timer each remove the timer from the
  // clock at once, not just when it falls due.
  EXPECT_EQ(clock.activeTimers(), 0u);
  clock.advance(10s);
  EXPECT_EQ(fired, 0);
}

TEST(FakeClock, CallbacksMayStartAndStopTimers) {
  FakeClock clock;
  std::vector<std::string> fired;
  Timer periodic;
  Timer first = clock.singleShot(5s, [&] {
    fired.push_back("first");
    periodic = clock.periodic(6h, [&] {
      fired.push_back("check");
      if (fired.size() == 3) {
        periodic = {};  // a timer that drops itself
      }
    });
  });
  // The first callback runs at 5 s and starts the 6-hour timer from that moment, within the same
  // advance. Checks follow at 5 s + 6 h and 5 s + 12 h; the second makes the list three long and
  // drops the timer, so nothing fires at 5 s + 18 h.
  clock.advance(5s + 6h * 3);
  EXPECT_THAT(fired, ElementsAre("first", "check", "check"));
  EXPECT_EQ(clock.activeTimers(), 0u);
}

TEST(FakeClock, TheWallClockCanJumpWithoutFiringTimers) {
  FakeClock clock;
  const base::Timestamp start = clock.now();
  int ticks = 0;
  Timer check = clock.periodic(5s, [&] { ++ticks; });
  clock.advanceWallClock(20s);  // the computer slept
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(clock.now(), start.plusMicros(20'000'000));
  clock.advance(5s);
  EXPECT_EQ(ticks, 1);
  // The jump of 20 s and the advance of 5 s both count for the wall clock, but only the advance
  // counted towards the tick.
  EXPECT_EQ(clock.now(), start.plusMicros(25'000'000));
}

TEST(FakeClock, RefusesDelaysATimerCannotTake) {
  FakeClock clock;
  EXPECT_THROW((void)clock.singleShot(-1ms, [] {}), base::ArgumentError);
  EXPECT_THROW((void)clock.periodic(0ms, [] {}), base::ArgumentError);
  // 30 days are 2,592,000,000 ms, more than an int can hold.
  EXPECT_THROW((void)clock.singleShot(std::chrono::hours(24 * 30), [] {}), base::ArgumentError);
  EXPECT_NO_THROW((void)clock.singleShot(0ms, [] {}));
}

TEST(FakeClock, ReplacesTheClockOfAContainer) {
  auto clock = std::make_shared<FakeClock>();
  ProviderContainer container({override(clockProvider, clock)});
  int fired = 0;
  Timer timer = container.read(clockProvider)->singleShot(20s, [&] { ++fired; });
  clock->advance(20s);
  EXPECT_EQ(fired, 1);
}

// Processes events until `done` holds or about 5 s have passed; a time-out shows as false.
bool runEventsUntil(const std::function<bool()>& done) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (!done() && elapsed.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return done();
}

TEST(SystemClock, RunsQtTimersAndReportsCallbacksThatThrow) {
  std::vector<std::string> failures;
  SystemClock clock([&](std::string_view what, std::exception_ptr) { failures.emplace_back(what); });
  int ticks = 0;
  bool once = false;
  Timer periodic = clock.periodic(1ms, [&] {
    // Stopping at exactly 3 matters, because the wait below tests for equality and a further tick
    // would overshoot it.
    if (++ticks == 3) {
      periodic = {};  // drops itself from its own callback
    }
  });
  Timer single = clock.singleShot(0ms, [&] { once = true; });
  Timer failing = clock.singleShot(1ms, [] { throw std::runtime_error("broken"); });
  ASSERT_TRUE(runEventsUntil([&] { return ticks == 3 && once && !failures.empty(); }));
  EXPECT_FALSE(single.isActive());
  EXPECT_FALSE(periodic.isActive());
  EXPECT_THAT(failures, ElementsAre("A timer callback failed"));
  EXPECT_GE(clock.now(), base::Timestamp::fromMillis(1'704'067'200'000));
}

}  // namespace
}  // namespace platform
