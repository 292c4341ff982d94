#pragma once
// Work that comes a step at a time across frames (long lists of rows made in steps): the next step on the
// event loop's next pass, once what this pass changed has been drawn.
//
//   onNextPass(this, [this] { makeRowsStep(); });
#include <QObject>
#include <functional>

namespace app {

// Runs `step` on the event loop's next pass, unless `context` is gone by then. A zero timer: Qt makes a
// zero-time single shot a queued call, which runs among this pass's own posted events, steps piling into
// one frame.
void onNextPass(QObject* context, std::function<void()> step);

}  // namespace app
