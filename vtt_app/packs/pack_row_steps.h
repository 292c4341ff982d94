#pragma once
// For Pack screens that make long lists of rows a step at a time: the next step on the event loop's next
// pass, and the height a row or a step of rows takes at a width.
//
//   packOnNextPass(this, [this] { makeRowsStep(); });
#include <QObject>
#include <QWidget>
#include <functional>

namespace app {

// Runs `step` on the event loop's next pass, once what this pass changed has been drawn: a zero timer, since
// a queued call would run among this pass's own posted events, steps piling into one frame.
void packOnNextPass(QObject* context, std::function<void()> step);

// A widget's height at `width`: its height for the width, else its hint's.
int packHeightAt(const QWidget& widget, int width);

}  // namespace app
