#pragma once
// For benchmarks of live tables: the local service (testing/local_service.h) in a process of its own, as
// `scripts/run` starts it, so its work is not counted in the measuring process; and a wait for a task that
// runs the event loop meanwhile. The program's path comes from the build (BRINDLE_LOCAL_SERVICE); each
// process keeps a data folder of its own, gone with it.
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QUrl>
#include <exception>
#include <optional>
#include <QStringList>
#include <QTemporaryDir>
#include <stdexcept>
#include <type_traits>

class LocalServiceProcess {
 public:
  // `arguments` are the service's start options ("--many-homebrew").
  explicit LocalServiceProcess(const QStringList& arguments = {}) {
    _process.start(QStringLiteral(BRINDLE_LOCAL_SERVICE), QStringList{QStringLiteral("--data"), _data.path()} + arguments);
    if (_process.waitForStarted(10000) && _process.waitForReadyRead(10000))
      _url = QUrl(QString::fromUtf8(_process.readLine()).trimmed());
  }
  ~LocalServiceProcess() {
    _process.kill();
    _process.waitForFinished(5000);
  }
  LocalServiceProcess(const LocalServiceProcess&) = delete;
  LocalServiceProcess& operator=(const LocalServiceProcess&) = delete;

  // Empty when the service did not start.
  const QUrl& url() const { return _url; }

 private:
  QTemporaryDir _data;
  QProcess _process;
  QUrl _url;
};

// Runs the event loop until `task` ends; gives its value or passes its failure on.
template <class T>
T benchAwait(QCoro::Task<T> task) {
  bool done = false;
  std::exception_ptr failure;
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  auto run = [&](QCoro::Task<T> inner) -> QCoro::Task<> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(inner);
      } else {
        value.emplace(co_await std::move(inner));
      }
    } catch (...) {
      failure = std::current_exception();
    }
    done = true;
  };
  QCoro::Task<> running = run(std::move(task));
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  if (failure) std::rethrow_exception(failure);
  if constexpr (!std::is_void_v<T>) return std::move(*value);
}

// Runs the event loop until `condition` holds, at most `limitMs`; whether it held.
template <class Condition>
bool benchSpinUntil(Condition condition, int limitMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return true;
}
