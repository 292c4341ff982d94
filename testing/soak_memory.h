#pragma once
// How a long soak judges a user's memory: samples of its heap in use, each taken while its bounded lists
// (the chat log and the roll history) hold just their caps, so that how full they are never moves the
// figure; the first sample is the baseline and every later one must stay within `bound` of it.
//
//   const SoakHeapVerdict verdict = judgeSoakHeap(samples, 0.05);
//   if (!verdict.flat) std::puts(verdict.why.c_str());
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testing_support {

// One sample of a user's memory; `minutes` since the table started playing.
struct SoakHeapSample {
  double minutes = 0;
  std::int64_t heapKb = 0, anonKb = 0, rssKb = 0;
};

struct SoakHeapVerdict {
  bool flat = false;
  double largestClimb = 0;  // of any sample after the baseline, as a share of it
  std::string why;          // when not flat
};

// The middle of a few readings, which a reading taken while a burst is in flight cannot move; 0 for none.
inline std::int64_t medianKb(std::vector<std::int64_t> readings) {
  if (readings.empty()) return 0;
  const auto middle = readings.begin() + static_cast<std::ptrdiff_t>(readings.size() / 2);
  std::nth_element(readings.begin(), middle, readings.end());
  return *middle;
}

// Flat when there is a baseline and at least one sample after it, and none climbs over `bound`.
inline SoakHeapVerdict judgeSoakHeap(const std::vector<SoakHeapSample>& samples, double bound) {
  SoakHeapVerdict verdict;
  if (samples.size() < 2 || samples.front().heapKb <= 0) {
    verdict.why = samples.empty() ? "no baseline was taken" : "no sample after the baseline";
    return verdict;
  }
  const double baseline = static_cast<double>(samples.front().heapKb);
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const double climb = (static_cast<double>(samples[i].heapKb) - baseline) / baseline;
    if (i == 1 || climb > verdict.largestClimb) verdict.largestClimb = climb;
  }
  verdict.flat = verdict.largestClimb <= bound;
  if (!verdict.flat) {
    char why[96];
    std::snprintf(why, sizeof why, "the heap in use climbed %+.1f %% from its baseline", 100 * verdict.largestClimb);
    verdict.why = why;
  }
  return verdict;
}

}  // namespace testing_support
