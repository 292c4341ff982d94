/*
 * Runs one-shot and periodic callbacks on Qt's timers and hands out handles that cancel them. A
 * SystemClock owns a Host, whose map from Qt's timer ids to entries is the record of what is
 * active. A SystemTimer holds the id and a weak pointer to the Host, so a Timer may outlive its
 * clock and is then inactive. Qt delivers a due timer to timerEvent, which finds the entry and
 * runs its callback.
 */
#include "platform/state/clock.h"

#include <QObject>
#include <QTimerEvent>
#include <climits>
#include <unordered_map>

#include "base/errors.h"

namespace platform {

void Timer::cancel() {
  if (_control) {
    _control->cancel();
    _control.reset();
  }
}

bool Timer::isActive() const { return _control && _control->isActive(); }

namespace detail {

void checkTimerDelay(const char* name, Clock::Duration delay, bool positive) {
  if (positive ? delay.count() <= 0 : delay.count() < 0) {
    throw base::ArgumentError(name, positive ? "must be > 0" : "must be >= 0", std::to_string(delay.count()));
  }
  // INT_MAX milliseconds are a little over 24.8 days, so 30 days (2,592,000,000 ms) is refused.
  if (delay.count() > INT_MAX) {
    throw base::ArgumentError(name, "must be at most 24 days", std::to_string(delay.count()));
  }
}

}  // namespace detail

// Runs the timers of one SystemClock through QObject::startTimer, so that a callback may cancel or drop
// its own timer safely.
struct SystemClock::Host final : QObject {
  struct Entry {
    std::shared_ptr<std::function<void()>> callback;
    bool periodic;
  };

  explicit Host(FailureSink sink) : onFailure(std::move(sink)) {}

  int start(Clock::Duration delay, std::function<void()> callback, bool periodic) {
    const int id = startTimer(std::chrono::milliseconds(delay), Qt::PreciseTimer);
    // Qt returns 0 when it could not start a timer.
    if (id == 0) {
      throw base::StateError("Qt could not start a timer");
    }
    entries.emplace(id, Entry{std::make_shared<std::function<void()>>(std::move(callback)), periodic});
    return id;
  }

  void stop(int id) {
    // Killing only ids still in the map makes a second stop harmless: Qt may give a freed id to
    // another timer.
    if (entries.erase(id) > 0) {
      killTimer(id);
    }
  }

  void timerEvent(QTimerEvent* event) override {
    auto found = entries.find(event->timerId());
    if (found == entries.end()) {
      return;
    }
    // This copy keeps the function alive while it runs, even if it cancels its own timer and so
    // erases the entry.
    std::shared_ptr<std::function<void()>> callback = found->second.callback;
    // A one-shot timer is removed before its callback runs, so it is already inactive inside the
    // callback and stays stopped if that throws.
    if (!found->second.periodic) {
      stop(event->timerId());
    }
    try {
      (*callback)();
    } catch (...) {
      detail::reportFailure(onFailure, "A timer callback failed", std::current_exception());
    }
  }

  FailureSink onFailure;
  std::unordered_map<int, Entry> entries;
};

namespace {

class SystemTimer final : public detail::TimerControl {
 public:
  SystemTimer(std::weak_ptr<SystemClock::Host> host, int id) : _host(std::move(host)), _id(id) {}
  ~SystemTimer() override { SystemTimer::cancel(); }

  void cancel() override {
    if (std::shared_ptr<SystemClock::Host> host = _host.lock()) {
      host->stop(_id);
    }
    _host.reset();
  }

  bool isActive() const override {
    std::shared_ptr<SystemClock::Host> host = _host.lock();
    return host && host->entries.contains(_id);
  }

 private:
  std::weak_ptr<SystemClock::Host> _host;
  int _id;
};

}  // namespace

SystemClock::SystemClock(FailureSink onFailure) : _host(std::make_shared<Host>(std::move(onFailure))) {}

SystemClock::~SystemClock() = default;

base::Timestamp SystemClock::now() const { return base::Timestamp::now(); }

Timer SystemClock::singleShot(Duration delay, std::function<void()> callback) {
  detail::checkTimerDelay("delay", delay, false);
  return Timer(std::make_unique<SystemTimer>(_host, _host->start(delay, std::move(callback), false)));
}

Timer SystemClock::periodic(Duration interval, std::function<void()> callback) {
  detail::checkTimerDelay("interval", interval, true);
  return Timer(std::make_unique<SystemTimer>(_host, _host->start(interval, std::move(callback), true)));
}

}  // namespace platform
