/*
 * Checks the frame figures from the arithmetic up to the label: the spreads and rates over
 * hand-made timings, then the monitor on a real game's frames, then the line that joins them. The
 * line's test feeds the monitor through record and calls tick itself, so its numbers do not depend
 * on how fast the machine paints.
 */
#include "vtt_app/tabletop/debug/frame_stats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/game/game_widget.h"
#include "vtt_app/tabletop/debug/frame_rate_line.h"
#include "vtt_app/tabletop/debug/performance_monitor.h"
#include "vtt_app/tabletop/game/tabletop_game.h"

namespace app {
namespace {

// A painted frame starting at `start` µs that lasted `totalMicros`, with its build and raster halves.
platform::FrameTiming paintedFrame(std::int64_t start, std::int64_t totalMicros = 4000) {
  // Dividing by 2e6 both halves the total and turns it into seconds: 4000 µs gives 0.002 s of
  // update and 0.002 s of render.
  return {.update = static_cast<double>(totalMicros) / 2e6,
          .render = static_cast<double>(totalMicros) / 2e6,
          .painted = true,
          .startMicros = start,
          .endMicros = start + totalMicros};
}

TEST(SpreadTest, SummarisesMeanNinetyFifthPercentileAndMaximum) {
  std::vector<double> twenty;
  for (int i = 20; i >= 1; --i) twenty.push_back(i);  // unsorted on purpose
  const Spread ofTwenty = Spread::of(twenty);
  EXPECT_DOUBLE_EQ(ofTwenty.mean, 10.5);
  EXPECT_EQ(ofTwenty.p95, 19) << "the 19th smallest of 20";
  EXPECT_EQ(ofTwenty.max, 20);
  EXPECT_EQ(Spread::of({7.5}), (Spread{7.5, 7.5, 7.5}));
  EXPECT_EQ(Spread::of({}), (Spread{0, 0, 0}));
  EXPECT_EQ((Spread{1, 2.345, 10}).text(), QStringLiteral("1.00 / 2.35 / 10.00"));
}

TEST(FrameStatsTest, TotalsRunFromTheStartToTheEndOfThePaintAndOnlyLongerThanASixtiethAreSlow) {
  EXPECT_FALSE(FrameStats::isSlow(16.666666666666668)) << "exactly one sixtieth of a second";
  EXPECT_TRUE(FrameStats::isSlow(16.667));
  // The totals are 2 and 30 ms, so their mean is 16. The halves are 1 and 15 ms, which makes the
  // largest build 15 and the mean raster 8. Only the 30 ms frame is over a sixtieth of a second.
  const FrameStats stats = FrameStats::of({paintedFrame(0, 2000), paintedFrame(20000, 30000)}, 1.0);
  EXPECT_EQ(stats.frames, 2);
  EXPECT_EQ(stats.seconds, 1.0);
  EXPECT_DOUBLE_EQ(stats.total.mean, 16);
  EXPECT_DOUBLE_EQ(stats.total.max, 30);
  EXPECT_DOUBLE_EQ(stats.build.max, 15);
  EXPECT_DOUBLE_EQ(stats.raster.mean, 8);
  EXPECT_EQ(stats.slowFrames, 1);
}

TEST(FrameStatsTest, TheRateCountsIntervalsBetweenTheFirstAndLastStart) {
  EXPECT_EQ(FrameStats::rateOf({}), 0);
  EXPECT_EQ(FrameStats::rateOf({paintedFrame(5)}), 0) << "one frame";
  EXPECT_EQ(FrameStats::rateOf({paintedFrame(5), paintedFrame(5)}), 0) << "two frames at the same start";
  EXPECT_DOUBLE_EQ(FrameStats::rateOf({paintedFrame(0), paintedFrame(10000), paintedFrame(20000)}), 100);
}

TEST(PerformanceMonitorTest, KeepsThePaintedFramesTheGameReportsWhileStarted) {
  TabletopGame game;
  PerformanceMonitor monitor(game);
  const auto paint = [] {};
  game.frame(0.016, paint);
  EXPECT_TRUE(monitor.frames().empty()) << "not started";
  monitor.start();
  // The second start is on purpose: were it to add another listener, the count of frames below
  // would exceed the painted ones.
  monitor.start();
  std::size_t painted = 0;
  for (int i = 0; i < 5; ++i) {
    // A render is requested for i = 0, 2 and 4, hence at least three painted frames. Whether the
    // other two paint is the game's decision, so the expected number is counted from lastFrame.
    if (i % 2 == 0) game.requestRender();
    game.frame(0.016, paint);
    painted += game.lastFrame().painted ? 1 : 0;
  }
  ASSERT_EQ(monitor.frames().size(), painted) << "one report a painted frame, however often it was started";
  EXPECT_GE(painted, 3u);
  EXPECT_LE(monitor.frames()[0].startMicros, monitor.frames()[0].endMicros);
  monitor.record({.painted = false});
  EXPECT_EQ(monitor.frames().size(), painted) << "a frame that painted nothing is left out";
  monitor.reset();
  EXPECT_TRUE(monitor.frames().empty());
  monitor.stop();
  // The request gives the game something to paint, so that the list stays empty because of the
  // stop and not for want of a painted frame.
  game.requestRender();
  game.frame(0.016, paint);
  EXPECT_TRUE(monitor.frames().empty());
}

TEST(FrameRateLineTest, SummarisesTheLastSecondEachTickAndKeepsItsNumbersThroughAnEmptyTick) {
  TabletopGame game;
  FrameRateLine line(game);
  EXPECT_EQ(line.text(), QStringLiteral("Measuring frames…"));
  line.show();
  EXPECT_TRUE(line.monitor().started()) << "started when first shown";

  // No event loop runs in this test, so the ticks come from the direct calls. This one empties the
  // monitor, and the frame at 0 plays no part in the next summary.
  line.monitor().record(paintedFrame(0));
  line.tick();
  ASSERT_TRUE(line.result());
  EXPECT_EQ(line.result()->rate, 0) << "one frame";
  EXPECT_EQ(line.text(), QStringLiteral("0 fps · frame 4.0 ms avg, 4.0 max"));

  // The frame a whole second before the last is left out.
  for (std::int64_t start : {1'000'000, 1'500'000, 2'000'000}) line.monitor().record(paintedFrame(start, 9000));
  // The last start puts the cut at 1,250,000 µs, which leaves three frames. Their two intervals
  // cover 0.75 s, or 2.67 frames a second, shown as 3; the mean total is (9 + 9 + 3) / 3 = 7 ms.
  line.monitor().record(paintedFrame(2'250'000, 3000));
  line.tick();
  EXPECT_EQ(line.result()->stats.frames, 3);
  EXPECT_EQ(line.text(), QStringLiteral("3 fps · frame 7.0 ms avg, 9.0 max"));
  EXPECT_TRUE(line.monitor().frames().empty()) << "reset every tick";

  line.tick();
  EXPECT_EQ(line.text(), QStringLiteral("3 fps · frame 7.0 ms avg, 9.0 max")) << "a tick without frames";
}

}  // namespace
}  // namespace app
