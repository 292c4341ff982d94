#pragma once
// Summaries of the game loop's frame timings for the developer views: a `Spread` (mean, 95th percentile
// and maximum) of millisecond values, and `FrameStats` over a run of frames, whose build is the frame's
// update, raster its paint and total the time from its start to the end of its paint.
//
//   const FrameStats stats = FrameStats::of(frames, 1.0);
//   QString line = stats.total.text();   // "4.20 / 6.81 / 9.02"
//   double fps = FrameStats::rateOf(frames);
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/game/game.h"

namespace app {

struct Spread {
  double mean = 0;
  double p95 = 0;
  double max = 0;

  // All 0 without values; p95 is the value at ceil(n × 0.95) − 1 of the sorted values.
  static Spread of(std::vector<double> values);
  // The three values with 2 decimals, joined by " / ".
  QString text() const;

  friend bool operator==(const Spread&, const Spread&) = default;
};

struct FrameStats {
  // A frame whose total exceeds this is slow (one frame at 60 Hz).
  static constexpr double slowFrameMs = 1000.0 / 60.0;
  static constexpr bool isSlow(double totalMs) { return totalMs > slowFrameMs; }

  std::int64_t frames = 0;
  double seconds = 0;
  Spread build;
  Spread raster;
  Spread total;
  std::int64_t slowFrames = 0;

  static FrameStats of(const std::vector<platform::FrameTiming>& frames, double seconds);
  // Frames per second between the first and the last frame's start; 0 with fewer than two frames or when
  // they started at the same time.
  static double rateOf(const std::vector<platform::FrameTiming>& frames);

  friend bool operator==(const FrameStats&, const FrameStats&) = default;
};

}  // namespace app
