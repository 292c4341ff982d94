/*
 * Reduces a run of frame timings to a few figures. FrameStats::of turns each frame into build,
 * raster and total milliseconds and hands each list to Spread::of, while rateOf looks only at the
 * start times.
 */
#include "vtt_app/tabletop/debug/frame_stats.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace app {

Spread Spread::of(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const auto n = static_cast<double>(values.size());
  // The nearest rank, counted from 0: 20 values give ceil(19) − 1 = 18, the 19th smallest, and a
  // single value gives 0.
  const double at = std::ceil(n * 0.95) - 1;
  const auto index = static_cast<std::size_t>(std::max(0.0, at));
  return {.mean = std::accumulate(values.begin(), values.end(), 0.0) / n,
          .p95 = values[std::min(index, values.size() - 1)],
          .max = values.back()};
}

QString Spread::text() const {
  return QString::number(mean, 'f', 2) + QStringLiteral(" / ") + QString::number(p95, 'f', 2) +
         QStringLiteral(" / ") + QString::number(max, 'f', 2);
}

FrameStats FrameStats::of(const std::vector<platform::FrameTiming>& frames, double seconds) {
  std::vector<double> build, raster, total;
  build.reserve(frames.size());
  raster.reserve(frames.size());
  total.reserve(frames.size());
  std::int64_t slow = 0;
  for (const platform::FrameTiming& frame : frames) {
    // Update and render are in seconds, hence × 1000; the start and end are in microseconds, hence
    // / 1000 below.
    build.push_back(frame.update * 1000);
    raster.push_back(frame.render * 1000);
    const double ms = static_cast<double>(frame.endMicros - frame.startMicros) / 1000;
    total.push_back(ms);
    if (isSlow(ms)) ++slow;
  }
  return {.frames = static_cast<std::int64_t>(frames.size()),
          .seconds = seconds,
          .build = Spread::of(std::move(build)),
          .raster = Spread::of(std::move(raster)),
          .total = Spread::of(std::move(total)),
          .slowFrames = slow};
}

double FrameStats::rateOf(const std::vector<platform::FrameTiming>& frames) {
  if (frames.size() < 2) return 0;
  const std::int64_t first = frames.front().startMicros;
  const std::int64_t last = frames.back().startMicros;
  if (first >= last) return 0;
  // n frames span n − 1 intervals: starts at 0, 10000 and 20000 µs give 2 × 1e6 / 20000 = 100.
  return static_cast<double>(frames.size() - 1) * 1e6 / static_cast<double>(last - first);
}

}  // namespace app
