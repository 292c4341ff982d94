#pragma once
// A one-shot result that several coroutines can wait for: settled once with a value or a failure, later
// settlements ignored. Waiters resume from the event loop, never inside `settle`, so whoever settles (a
// request handler, a timer) is never re-entered by the code it woke.
//
//   auto done = std::make_shared<app::Completion<QString>>();
//   server.onCallback([done](QString code) { done->settle(code); });
//   QString code = co_await done->wait();
//
// A failure that nobody waits for is dropped silently. Everything runs on the UI thread.
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace app {

template <class T>
class Completion : public std::enable_shared_from_this<Completion<T>> {
 public:
  bool isSettled() const { return _value.has_value() || _failure != nullptr; }

  // False when it was settled already.
  bool settle(T value) {
    if (isSettled()) return false;
    _value.emplace(std::move(value));
    wake();
    return true;
  }
  bool fail(std::exception_ptr failure) {
    if (isSettled()) return false;
    _failure = std::move(failure);
    wake();
    return true;
  }

  // The value, or the failure rethrown; waits while unsettled. Keeps the completion alive while waiting.
  QCoro::Task<T> wait() {
    auto self = this->shared_from_this();
    if (!self->isSettled()) co_await Waiting{self.get()};
    if (self->_failure) std::rethrow_exception(self->_failure);
    co_return T(*self->_value);  // a copy: QCoro moves from a non-const lvalue given to co_return
  }

 private:
  struct Waiting {
    Completion* completion;
    bool await_ready() const noexcept { return completion->isSettled(); }
    void await_suspend(std::coroutine_handle<> waiter) { completion->_waiters.push_back(waiter); }
    void await_resume() const noexcept {}
  };

  void wake() {
    if (_waiters.empty()) return;
    auto waiters = std::exchange(_waiters, {});
    // The waiters' frames keep this object alive (see `wait`), so resuming later is safe.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [waiters = std::move(waiters)] {
          for (std::coroutine_handle<> waiter : waiters) waiter.resume();
        },
        Qt::QueuedConnection);
  }

  std::optional<T> _value;
  std::exception_ptr _failure;
  std::vector<std::coroutine_handle<>> _waiters;
};

}  // namespace app
