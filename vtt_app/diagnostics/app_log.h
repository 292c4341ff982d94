#pragma once
// The app's one diagnostic log. Every area writes short tagged lines:
//
//   AppLog::info("api", "GET /api/me → 200");
//   AppLog::warn("ws", "socket closed");
//   AppLog::error("Saving the settings failed", std::current_exception());
//   platform::detach(updates.check(), "Checking for updates", AppLog::shared().failureSink("update"));
//
// A line is "<UTC ISO-8601 time> <level padded to 5> <tag padded to 4> <message>[: <error>]", redacted
// (see redaction.h), with newlines turned into spaces and cut to 500 characters; a stack trace adds at most
// 12 indented lines. Lines go to an in-memory tail of the last 500 (for feedback reports) and, once `init`
// has started file logging, to "brindlemoor.log", which becomes "brindlemoor.1.log" before a write that
// would take it past 1 MiB.
//
// Logging never fails its caller and never blocks it: files are read and written on one worker thread,
// in batches, one write after another. A failed write turns file logging off for the rest of the run.
// `add` may be called from any thread.
#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>

#include "base/timestamp.h"
#include "platform/state/detached_task.h"

namespace app {

enum class LogLevel { info, warn, error };

// "INFO", "WARN", "ERROR".
QString logLevelLabel(LogLevel level);

class AppLog {
 public:
  using Clock = std::function<base::Timestamp()>;

  static constexpr int tailLimit = 500;
  static constexpr qint64 fileSizeLimit = 1024 * 1024;
  static constexpr int lineLimit = 500;
  static constexpr int stackLineLimit = 12;
  static inline const QString fileName = QStringLiteral("brindlemoor.log");
  static inline const QString previousFileName = QStringLiteral("brindlemoor.1.log");

  explicit AppLog(Clock clock = &base::Timestamp::now);
  // Waits for the writes already scheduled.
  ~AppLog();
  AppLog(const AppLog&) = delete;
  AppLog& operator=(const AppLog&) = delete;

  // The process's log, made on first use and never destroyed (each write has flushed its bytes already).
  static AppLog& shared();
  static void info(const QString& tag, const QString& message);
  static void warn(const QString& tag, const QString& message);
  // Tag "error"; either the error or the stack may be absent.
  static void error(const QString& message, std::exception_ptr error = nullptr, const QString& stack = {});

  // The one operation behind the three above. Never throws.
  void add(LogLevel level, const QString& tag, const QString& message, std::exception_ptr error = nullptr,
           const QString& stack = {}) noexcept;

  // Starts file logging in `folder` (created when missing): the lines of the previous run's files go in
  // front of the tail, and this run's lines so far are written first. Completes normally whatever happens;
  // the caller need not wait.
  QCoro::Task<> init(const QString& folder);

  // Completes once every line accepted so far has been written, or dropped by a failed write.
  QCoro::Task<> flush();

  // The last lines, oldest first.
  QStringList tail() const;

  // Where work nobody waits for reports its failure (`platform::detach`, a provider container): an error
  // line under `tag`, "<what> failed: <error>".
  platform::FailureSink failureSink(const QString& tag = QStringLiteral("error"));

  // An error's own description: what() for a std::exception, else a fixed text.
  static QString describe(std::exception_ptr error);

 private:
  QStringList finishLines(LogLevel level, const QString& tag, const QString& message, std::exception_ptr error,
                          const QString& stack) const;
  void trimTail();
  void scheduleFlush();
  void start(const QString& folder);
  void write();

  const Clock _clock;

  mutable std::mutex _mutex;  // guards the members below up to _pool
  std::deque<QString> _tail;
  QStringList _pending;
  bool _fileOn = false;
  bool _flushQueued = false;

  // Only the worker touches these.
  QString _folder;
  qint64 _fileSize = 0;

  QThreadPool _pool;  // one thread: the writes run one after another, in the order they were scheduled
};

}  // namespace app
