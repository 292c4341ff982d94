#pragma once
// Makes sure no failure disappears silently: work of the start-up zone that nobody awaits, messages Qt
// reports as critical or fatal, and exceptions that reach std::terminate all become error lines of the
// app log.
//
//   app::installErrorCapture();
//   app::runGuarded(startUp());   // an escaping error: "Uncaught in zone"
#include <qcoro/qcorotask.h>

namespace app {

// Qt's message handler is replaced (critical and fatal messages become error lines, the rest debug
// output), and std::terminate logs "Uncaught" before the handler installed earlier runs.
void installErrorCapture();

// Runs `body` to its end; an error that escapes it becomes AppLog::error("Uncaught in zone", ...).
void runGuarded(QCoro::Task<void> body);

}  // namespace app
