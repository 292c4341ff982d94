#pragma once
// Runs a piece of pixel or file work in a background worker and awaits it on the calling thread, with
// whatever it threw rethrown whole (QtConcurrent alone wraps every non-Qt exception in one type).
//
//   const std::function<QImage()> work = [side] { return TestMaps::paint(side, side); };
//   QImage map = co_await inWorker(work);
//
// Callers pass a named function, and the worker's future is made in its own statement: g++ 12 destroys a
// temporary inside a co_await twice.
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "base/vector_uppers.h"

namespace app {

namespace detail {

// What a worker hands back: the value, or the error it threw.
template <class T>
struct WorkerOutcome {
  std::optional<T> value;
  std::exception_ptr error;
};

template <class T>
WorkerOutcome<T> runWorkerTask(const std::function<T()>& work) {
  // Workers inherit the dirty vector state of the thread that started them (see base/vector_uppers.h).
  base::clearVectorUppers();
  WorkerOutcome<T> outcome;
  try {
    outcome.value = work();
  } catch (...) {
    outcome.error = std::current_exception();
  }
  return outcome;
}

}  // namespace detail

template <class T>
QCoro::Task<T> inWorker(std::function<T()> work) {
  const QFuture<detail::WorkerOutcome<T>> running = QtConcurrent::run(&detail::runWorkerTask<T>, work);
  detail::WorkerOutcome<T> outcome = co_await running;
  if (outcome.error) std::rethrow_exception(outcome.error);
  co_return std::move(*outcome.value);
}

}  // namespace app
