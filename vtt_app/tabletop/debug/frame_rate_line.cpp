/*
 * Turns the frames collected by the monitor into the text of one label. The first show starts the
 * monitor and then the timer. Each timeout runs tick, which trims the frames, stores a Result,
 * writes it out through textOf and empties the monitor for the next interval.
 */
#include "vtt_app/tabletop/debug/frame_rate_line.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "vtt_app/ui/theme.h"

namespace app {

FrameRateLine::FrameRateLine(platform::Game& game, QWidget* parent) : QLabel(parent), _monitor(game) {
  setObjectName(QStringLiteral("frame-rate-line"));
  setTextFormat(Qt::PlainText);
  const TextStyle& style = appTheme().text.bodySmall;
  setFont(style.font());
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, palette::onSurfaceVariant);
  setPalette(colours);
  setText(textOf(std::nullopt));
  _timer.setInterval(intervalMs);
  connect(&_timer, &QTimer::timeout, this, &FrameRateLine::tick);
}

FrameRateLine::~FrameRateLine() {
  _timer.stop();
  _monitor.stop();
}

// A later show, after the line was hidden, finds the monitor started and returns, so the running
// timer keeps its phase.
void FrameRateLine::showEvent(QShowEvent* event) {
  QLabel::showEvent(event);
  if (_monitor.started()) return;
  _monitor.start();
  _timer.start();
}

void FrameRateLine::tick() {
  std::vector<platform::FrameTiming> frames = _monitor.frames();
  if (frames.empty()) return;
  // Only the last second, measured back from the last frame's start.
  const std::int64_t from = frames.back().startMicros - 1'000'000;
  // The bound is inclusive: with the last start at 2,250,000 µs, frames at or before 1,250,000 go.
  // The last frame itself stays, so the summary has at least one.
  std::erase_if(frames, [from](const platform::FrameTiming& frame) { return frame.startMicros <= from; });
  _result = Result{FrameStats::rateOf(frames), FrameStats::of(frames, 1.0)};
  setText(textOf(_result));
  _monitor.reset();
}

QString FrameRateLine::textOf(const std::optional<Result>& result) {
  if (!result) return QStringLiteral("Measuring frames…");
  return QString::number(static_cast<long long>(std::llround(result->rate))) + QStringLiteral(" fps · frame ") +
         QString::number(result->stats.total.mean, 'f', 1) + QStringLiteral(" ms avg, ") +
         QString::number(result->stats.total.max, 'f', 1) + QStringLiteral(" max");
}

}  // namespace app
