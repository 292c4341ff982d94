#pragma once
// A one-shot result that several coroutines can wait for: settled once with a value or a failure, later
// settlements ignored. By default waiters resume from the event loop, never inside `settle`, so whoever
// settles (a request handler, a timer, a stack change) is never re-entered by the code it woke;
// `Wake::now` resumes them inside `settle`, for code that must see its waiters run before it goes on.
//
//   auto done = std::make_shared<platform::Completion<QString>>();
//   server.onCallback([done](QString code) { done->settle(code); });
//   QString code = co_await done->wait();
//
//   auto ended = std::make_shared<platform::Completion<>>();   // no value: settle() and co_await wait()
//
// A failure that nobody waits for is dropped silently. Everything runs on the UI thread.
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

enum class Wake { later, now };

template <class T = void>
class Completion : public std::enable_shared_from_this<Completion<T>> {
 public:
  using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

  explicit Completion(Wake wake = Wake::later) : _wake(wake) {}
  Completion(const Completion&) = delete;
  Completion& operator=(const Completion&) = delete;

  bool isSettled() const { return _value.has_value() || _failure != nullptr; }
  bool hasWaiters() const { return !_waiters.empty(); }

  // False when it was settled already.
  bool settle(Value value) {
    if (isSettled()) return false;
    _value.emplace(std::move(value));
    wake();
    return true;
  }
  bool settle() requires std::is_void_v<T> { return settle(std::monostate{}); }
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
    if constexpr (std::is_void_v<T>) {
      co_return;
    } else {
      co_return T(*self->_value);  // a copy: QCoro moves from a non-const lvalue given to co_return
    }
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
    if (_wake == Wake::now) {
      for (std::coroutine_handle<> waiter : waiters) waiter.resume();
      return;
    }
    // The waiters' frames keep this object alive (see `wait`), so resuming later is safe.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [waiters = std::move(waiters)] {
          for (std::coroutine_handle<> waiter : waiters) waiter.resume();
        },
        Qt::QueuedConnection);
  }

  Wake _wake;
  std::optional<Value> _value;
  std::exception_ptr _failure;
  std::vector<std::coroutine_handle<>> _waiters;
};

// Settles `done` with what `task` gives, value or failure.
template <class T>
QCoro::Task<> settleWithResultOf(QCoro::Task<T> task, std::shared_ptr<Completion<T>> done) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      done->settle();
    } else {
      done->settle(co_await task);
    }
  } catch (...) {
    done->fail(std::current_exception());
  }
}

}  // namespace platform
