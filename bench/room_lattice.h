#pragma once
// The random lattice of rooms the vision benchmarks share: 30 × 30 rooms on a 256-unit pitch with the
// outer ring closed and 60 % of the inner walls standing, about 1,100 walls.
#include <random>
#include <string>
#include <vector>

#include "tabletop_core/vision/wall.h"

namespace bench_support {

inline std::vector<tabletop::Wall> randomRoomLattice() {
  using tabletop::WorldPoint;
  std::mt19937 random(21);
  std::uniform_real_distribution<double> chance(0, 1);
  std::vector<tabletop::Wall> walls;
  constexpr int cells = 30;
  constexpr double pitch = 256;
  for (int line = 0; line <= cells; ++line) {
    for (int step = 0; step < cells; ++step) {
      for (const bool across : {false, true}) {
        const bool outer = line == 0 || line == cells;
        if (!outer && chance(random) >= 0.6) continue;
        const WorldPoint a = across ? WorldPoint(step * pitch, line * pitch) : WorldPoint(line * pitch, step * pitch);
        const WorldPoint b =
            across ? WorldPoint((step + 1) * pitch, line * pitch) : WorldPoint(line * pitch, (step + 1) * pitch);
        walls.emplace_back("lattice-" + std::to_string(walls.size()), a, b);
      }
    }
  }
  return walls;
}

}  // namespace bench_support
