#pragma once
// A frame benchmark's tail, reported the same way by every one: the 95th percentile under `name` (e.g.
// "p95_ms", "frame_p95_us") and beside it the longest under the same name with "max" for "p95" (e.g.
// "max_ms"): a single long freeze among many short frames leaves the p95 unchanged.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench_application.h"

inline void benchReportTail(benchmark::State& state, const std::string& name, const std::vector<double>& samples,
                            double p95) {
  std::string longest = name;
  if (const auto at = longest.find("p95"); at != std::string::npos) longest.replace(at, 3, "max");
  state.counters[name] = p95;
  state.counters[longest] = samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
}

// The same with the p95 by `benchPercentile`.
inline void benchReportTail(benchmark::State& state, const std::string& name, const std::vector<double>& samples) {
  benchReportTail(state, name, samples, benchPercentile(samples, 0.95));
}
