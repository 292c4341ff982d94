#include "vtt_app/diagnostics/app_log.h"

#include <qcoro/qcorofuture.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include "vtt_app/diagnostics/redaction.h"

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace app {

namespace {

// Only the last lines of an old file are kept, so reading it never needs more than this.
constexpr qint64 readLimit = 2 * AppLog::fileSizeLimit;

// Any of "\r\n", "\r" and "\n" ends a line.
QStringList splitLines(QString text) {
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text.split(QLatin1Char('\n'));
}

// Redacted, on one line, and at most `AppLog::lineLimit` characters, "…" last when cut.
QString finishLine(const QString& line) {
  QString result = redact(line);
  result.replace(QLatin1String("\r\n"), QLatin1String(" "));
  result.replace(QLatin1Char('\n'), QLatin1Char(' '));
  result.replace(QLatin1Char('\r'), QLatin1Char(' '));
  if (result.size() > AppLog::lineLimit) {
    qsizetype keep = AppLog::lineLimit - 1;
    if (result.at(keep - 1).isHighSurrogate()) --keep;  // never split a character in two
    result = result.left(keep) + QChar(0x2026);
  }
  return result;
}

// The non-empty lines of a log file; none when it is missing or unreadable.
QStringList readLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const qint64 size = file.size();
  const bool partial = size > readLimit;
  if (partial && !file.seek(size - readLimit)) return {};
  const QByteArray bytes = file.readAll();
  QStringList lines = splitLines(QString::fromUtf8(bytes));
  if (partial && !lines.isEmpty()) lines.removeFirst();  // the cut-off end of an older line
  lines.removeIf([](const QString& line) { return line.isEmpty(); });
  return lines;
}

QCoro::Task<> completion(QFuture<void> work) { co_await work; }

bool syncToDisk(QFile& file) {
#if defined(Q_OS_WIN)
  return _commit(file.handle()) == 0;
#else
  return ::fsync(file.handle()) == 0;
#endif
}

}  // namespace

QString logLevelLabel(LogLevel level) {
  switch (level) {
    case LogLevel::info:
      return QStringLiteral("INFO");
    case LogLevel::warn:
      return QStringLiteral("WARN");
    case LogLevel::error:
      return QStringLiteral("ERROR");
  }
  return QStringLiteral("INFO");
}

AppLog::AppLog(Clock clock) : _clock(std::move(clock)) { _pool.setMaxThreadCount(1); }

AppLog::~AppLog() { _pool.waitForDone(); }

AppLog& AppLog::shared() {
  static AppLog* const log = new AppLog();
  return *log;
}

void AppLog::info(const QString& tag, const QString& message) { shared().add(LogLevel::info, tag, message); }

void AppLog::warn(const QString& tag, const QString& message) { shared().add(LogLevel::warn, tag, message); }

void AppLog::error(const QString& message, std::exception_ptr error, const QString& stack) {
  shared().add(LogLevel::error, QStringLiteral("error"), message, std::move(error), stack);
}

QString AppLog::describe(std::exception_ptr error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

QStringList AppLog::finishLines(LogLevel level, const QString& tag, const QString& message, std::exception_ptr error,
                                const QString& stack) const {
  QString first = QString::fromStdString(_clock().toIso8601());
  first += QLatin1Char(' ') + logLevelLabel(level).leftJustified(5, QLatin1Char(' '));
  first += QLatin1Char(' ') + tag.leftJustified(4, QLatin1Char(' '));
  first += QLatin1Char(' ') + message;
  if (error) first += QLatin1String(": ") + describe(error);

  QStringList lines{finishLine(first)};
  if (!stack.isEmpty()) {
    int taken = 0;
    for (const QString& line : splitLines(stack)) {
      if (taken == stackLineLimit) break;
      if (line.trimmed().isEmpty()) continue;
      lines.append(finishLine(QLatin1String("    ") + line));
      ++taken;
    }
  }
  return lines;
}

void AppLog::add(LogLevel level, const QString& tag, const QString& message, std::exception_ptr error,
                 const QString& stack) noexcept {
  try {
    const QStringList lines = finishLines(level, tag, message, std::move(error), stack);
    std::lock_guard lock(_mutex);
    _tail.insert(_tail.end(), lines.begin(), lines.end());
    trimTail();
    if (_fileOn) {
      _pending.append(lines);
      if (!_flushQueued) scheduleFlush();
    }
  } catch (...) {
    // Logging never fails its caller; this line is lost.
  }
}

void AppLog::trimTail() {
  while (_tail.size() > static_cast<std::size_t>(tailLimit)) _tail.pop_front();
}

// Called with the mutex held.
void AppLog::scheduleFlush() {
  _flushQueued = true;
  _pool.start([this] { write(); });
}

QCoro::Task<> AppLog::flush() {
  QFuture<void> done;
  try {
    std::lock_guard lock(_mutex);
    _flushQueued = true;
    done = QtConcurrent::run(&_pool, [this] { write(); });
  } catch (...) {
    done = QtFuture::makeReadyFuture();
  }
  return completion(std::move(done));
}

QCoro::Task<> AppLog::init(const QString& folder) {
  QFuture<void> done;
  try {
    done = QtConcurrent::run(&_pool, [this, folder] {
      try {
        start(folder);
      } catch (...) {
        // File logging stays off; the tail goes on.
      }
    });
  } catch (...) {
    done = QtFuture::makeReadyFuture();
  }
  return completion(std::move(done));
}

platform::FailureSink AppLog::failureSink(const QString& tag) {
  return [this, tag](std::string_view what, std::exception_ptr error) {
    add(LogLevel::error, tag,
        QString::fromUtf8(what.data(), static_cast<qsizetype>(what.size())) + QStringLiteral(" failed"),
        std::move(error));
  };
}

QStringList AppLog::tail() const {
  std::lock_guard lock(_mutex);
  return QStringList(_tail.begin(), _tail.end());
}

// On the worker.
void AppLog::start(const QString& folder) {
  if (!QDir().mkpath(folder)) return;
  const QDir dir(folder);
  QStringList previous = readLines(dir.filePath(previousFileName));
  previous.append(readLines(dir.filePath(fileName)));
  if (previous.size() > tailLimit) previous = previous.mid(previous.size() - tailLimit);
  const QFileInfo current(dir.filePath(fileName));
  _folder = folder;
  _fileSize = current.exists() ? current.size() : 0;
  {
    std::lock_guard lock(_mutex);
    const QStringList thisRun(_tail.begin(), _tail.end());
    _tail.insert(_tail.begin(), previous.begin(), previous.end());
    trimTail();
    _pending = thisRun + _pending;  // the run's early lines reach the file first
    _fileOn = true;
  }
  write();
}

// On the worker: one batch, everything pending at the moment it starts.
void AppLog::write() {
  try {
    QStringList lines;
    {
      std::lock_guard lock(_mutex);
      _flushQueued = false;
      if (!_fileOn || _pending.isEmpty()) return;
      lines.swap(_pending);
    }
    const QByteArray bytes = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    const QDir dir(_folder);
    const QString path = dir.filePath(fileName);

    bool ok = true;
    // A batch larger than the limit still goes whole into an empty file.
    if (_fileSize > 0 && _fileSize + bytes.size() > fileSizeLimit) {
      const QString previous = dir.filePath(previousFileName);
      ok = (!QFile::exists(previous) || QFile::remove(previous)) && QFile::rename(path, previous);
      if (ok) _fileSize = 0;
    }
    if (ok) {
      QFile file(path);
      ok = file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size() && file.flush() &&
           syncToDisk(file);
    }
    if (ok) {
      _fileSize += bytes.size();
      return;
    }
  } catch (...) {
  }
  // File logging ends for the rest of the run; this batch is lost, the tail goes on.
  std::lock_guard lock(_mutex);
  _fileOn = false;
  _pending.clear();
}

}  // namespace app
