#pragma once
// The developer line with the table's frame rate: once a second it summarises the frames of the last
// second that the monitor collected ("60 fps · frame 4.2 ms avg, 9.0 max") and empties the monitor; a
// second without frames leaves the line as it was. The monitor starts when the line is first shown and
// stops with the line.
//
//   column->addWidget(new FrameRateLine(game));
#include <QLabel>
#include <QTimer>
#include <optional>

#include "vtt_app/tabletop/debug/frame_stats.h"
#include "vtt_app/tabletop/debug/performance_monitor.h"

namespace app {

class FrameRateLine final : public QLabel {
  Q_OBJECT

 public:
  static constexpr int intervalMs = 1000;

  struct Result {
    double rate = 0;
    FrameStats stats;
  };

  explicit FrameRateLine(platform::Game& game, QWidget* parent = nullptr);
  ~FrameRateLine() override;

  PerformanceMonitor& monitor() { return _monitor; }
  const std::optional<Result>& result() const { return _result; }
  // "Measuring frames…" without a result.
  static QString textOf(const std::optional<Result>& result);

  // One interval's summary (the timer's tick).
  void tick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  PerformanceMonitor _monitor;
  QTimer _timer;
  std::optional<Result> _result;
};

}  // namespace app
