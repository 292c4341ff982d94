/*
 * Holds a subscription to the game's frame timings between start and stop, and passes each report
 * through record.
 */
#include "vtt_app/tabletop/debug/performance_monitor.h"

namespace app {

void PerformanceMonitor::start() {
  if (_started) return;
  _started = true;
  _listening = _game.listenFrameTiming([this](const platform::FrameTiming& timing) { record(timing); });
}

void PerformanceMonitor::stop() {
  if (!_started) return;
  _started = false;
  // Ends the listening; frames already collected stay until reset.
  _listening = {};
}

void PerformanceMonitor::record(const platform::FrameTiming& timing) {
  if (timing.painted) _frames.push_back(timing);
}

}  // namespace app
