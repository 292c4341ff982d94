#pragma once
// Collects the game loop's frame timings while started: each frame that painted is appended until the
// owner takes them and resets. Frames that drew nothing are left out, as a screen's own frame reports
// would: they never reached the screen.
//
//   PerformanceMonitor monitor(game);
//   monitor.start();
//   ... std::vector<platform::FrameTiming> frames = monitor.frames(); monitor.reset();
#include <vector>

#include "platform/game/game.h"
#include "platform/state/subscription.h"

namespace app {

class PerformanceMonitor {
 public:
  explicit PerformanceMonitor(platform::Game& game) : _game(game) {}
  PerformanceMonitor(const PerformanceMonitor&) = delete;
  PerformanceMonitor& operator=(const PerformanceMonitor&) = delete;

  // Listens to the game's frame timings; a second start while started changes nothing.
  void start();
  void stop();
  bool started() const { return _started; }
  void reset() { _frames.clear(); }
  std::vector<platform::FrameTiming> frames() const { return _frames; }

  // What the game reports of one frame.
  void record(const platform::FrameTiming& timing);

 private:
  platform::Game& _game;
  std::vector<platform::FrameTiming> _frames;
  platform::Subscription _listening;
  bool _started = false;
};

}  // namespace app
