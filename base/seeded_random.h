#pragma once
// The project's one seeded generator, for content that must come out the same on every machine and every
// run (the benchmark dungeon, the demo and benchmark scenes). The engine's output sequence is fixed by the
// standard; the draws below use no library distribution, whose algorithms differ between libraries.
//
//   base::SeededRandom random(3);
//   int size = random.nextInt(20);     // 0 to 19
//   double f = random.nextDouble();    // [0, 1)
#include <cstdint>
#include <limits>
#include <random>

namespace base {

class SeededRandom {
 public:
  explicit SeededRandom(std::uint64_t seed) : _engine(seed) {}

  // A whole number from 0 to n − 1 (n > 0), by rejection so that every value is equally likely.
  int nextInt(int n) {
    const auto range = static_cast<std::uint64_t>(n);
    const std::uint64_t limit =
        std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % range;
    std::uint64_t x = _engine();
    while (x >= limit) x = _engine();
    return static_cast<int>(x % range);
  }
  // A number in [0, 1) from the top 53 bits.
  double nextDouble() { return static_cast<double>(_engine() >> 11) * 0x1.0p-53; }

 private:
  std::mt19937_64 _engine;
};

}  // namespace base
