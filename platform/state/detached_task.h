#pragma once
// Work that nobody waits for. A QCoro task that is started and dropped keeps running, but a failure in it
// would vanish silently. `detach` runs it to its end and hands any failure to a sink, so an exception never
// escapes a detached coroutine and never goes unseen:
//
//   platform::detach(updates.check(), "Checking for updates", app::AppLog::shared().failureSink("update"));
//
// The sink is a callback because the app log lives above this library; the app passes one that writes an
// error line. Whoever owns the work still guards what the task touches after its awaits (a QPointer, a
// weak pointer, `Notifier::mounted()`): detaching keeps failures visible, it does not cancel anything.
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// Receives a failure that no caller is there to receive: what was running, and the error. Must not throw
// (what it throws is dropped).
using FailureSink = std::function<void(std::string_view what, std::exception_ptr error)>;

// The sink used where none is given: a warning through Qt's message handler.
FailureSink defaultFailureSink();

namespace detail {

void reportFailure(const FailureSink& sink, std::string_view what, std::exception_ptr error) noexcept;

template <class T>
QCoro::Task<void> runDetached(QCoro::Task<T> task, std::string what, FailureSink onFailure) {
  try {
    co_await task;
  } catch (...) {
    reportFailure(onFailure, what, std::current_exception());
  }
}

}  // namespace detail

// Lets `task` run to its end without waiting for it; a failure goes to `onFailure` (or, when that is empty,
// to `defaultFailureSink()`) with `what` naming the work.
template <class T>
void detach(QCoro::Task<T> task, std::string what, FailureSink onFailure) {
  detail::runDetached(std::move(task), std::move(what), std::move(onFailure));
}

}  // namespace platform
