#pragma once
// Runs the event loop until a task ends and gives its result or rethrows its exception, so a test reads
// like synchronous code:
//
//   base::Json me = testing_support::await(api.get("api/me"));
//   EXPECT_THROW(testing_support::await(api.get("api/missing")), app::ApiProblem);
//
// QCoro::waitFor never returns when the task throws; this one does. A task still running after `limit`
// fails the test and throws, so a broken test ends instead of hanging the run.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace testing_support {

namespace detail {

template <class T>
struct Outcome {
  std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
  std::exception_ptr error;
  bool done = false;
  QEventLoop* loop = nullptr;
};

// Owns the task and the outcome, so both live on if the waiting side gives up.
template <class T>
QCoro::Task<> settle(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
    } else {
      outcome->value.emplace(co_await task);
    }
  } catch (...) {
    outcome->error = std::current_exception();
  }
  outcome->done = true;
  if (outcome->loop) outcome->loop->quit();
}

}  // namespace detail

template <class T>
T await(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto outcome = std::make_shared<detail::Outcome<T>>();
  detail::settle(std::move(task), outcome);
  if (!outcome->done) {
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(limit);
    outcome->loop = &loop;
    loop.exec();
    outcome->loop = nullptr;
  }
  if (!outcome->done) {
    ADD_FAILURE() << "the task did not finish in time";
    throw std::runtime_error("the task did not finish in time");
  }
  if (outcome->error) std::rethrow_exception(outcome->error);
  if constexpr (!std::is_void_v<T>) return std::move(*outcome->value);
}

// Runs the event loop until `condition` holds; false (and a test failure) when it still does not after
// `limit`. For what arrives over real sockets: frames, connections, closes.
//
//   ASSERT_TRUE(testing_support::waitUntil([&] { return service.connections().size() == 2; }));
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  QDeadlineTimer deadline(limit);
  while (!condition()) {
    if (deadline.hasExpired()) {
      ADD_FAILURE() << "the condition did not come true in time";
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// A fixture member that turns the event loop a few times as it goes. Declare it after what late callbacks
// still use (a log) and before what ends them (an HTTP client, whose calls in flight then fail), so those
// calls finish while what they use is still there.
struct EventDrain {
  EventDrain() = default;
  EventDrain(const EventDrain&) = delete;
  EventDrain& operator=(const EventDrain&) = delete;
  ~EventDrain() {
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
  }
};

}  // namespace testing_support
