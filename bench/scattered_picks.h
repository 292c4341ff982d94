#pragma once
// The pointer of a pick benchmark: 1024 positions scattered over a square map, picked at in turn, so branch
// and cache behaviour look like hovering rather than one spot.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

#include "tabletop_core/world_point.h"

// `pick` takes a point and returns what it finds (a vector); "found" is the average number found per pick.
template <typename Pick>
void pickAtScatteredPointer(benchmark::State& state, double mapSide, const Pick& pick) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> place(0, mapSide);
  std::vector<tabletop::WorldPoint> pointer;
  for (int i = 0; i < 1024; ++i) pointer.emplace_back(place(random), place(random));
  std::size_t next = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    const auto under = pick(pointer[next++ % pointer.size()]);
    found += under.size();
    benchmark::DoNotOptimize(under.data());
  }
  state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
