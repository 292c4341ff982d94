/*
 * Checks `AppLog` from outside, through its tail and the files it leaves in a temporary folder.
 * Each test builds its own log on a fixed clock, so whole lines compare as literal text. `add`
 * updates the tail before it returns, so tests of the tail alone read it at once. Tests that look
 * at files wait on `init` or `flush` first, because the writes run on a worker thread.
 */
#include "vtt_app/diagnostics/app_log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

#include "platform/state/detached_task.h"

namespace app {
namespace {

// 2024-05-01T12:30:00.000Z
constexpr std::int64_t fixedMillis = 1714566600000;

AppLog::Clock fixedClock(std::int64_t micros = fixedMillis * 1000) {
  return [micros] { return base::Timestamp::fromMicros(micros); };
}

// A missing file and an empty one both give an empty array, so a test that must tell them apart
// needs `QFile::exists`.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because the ASSERT macros need it. A failed one leaves only this helper, and the
// calling test runs on.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray numberedLines(const QString& prefix, int count) {
  QByteArray bytes;
  for (int i = 0; i < count; ++i) bytes += (prefix + QString::number(i) + "\n").toUtf8();
  return bytes;
}

TEST(AppLog, WritesTheLineFormat) {
  AppLog log(fixedClock());
  log.add(LogLevel::info, "api", "GET /api/me → 200");
  log.add(LogLevel::warn, "ws", "closed");
  // Five letters are longer than the tag's padding of 4, which never cuts, so the message starts
  // one column later.
  log.add(LogLevel::error, "error", "Saving failed", std::make_exception_ptr(std::runtime_error("disk full")));
  log.add(LogLevel::info, "update", "checked");

  // A clock off the whole millisecond gives six fraction digits instead of three.
  AppLog precise(fixedClock(fixedMillis * 1000 + 456));
  precise.add(LogLevel::info, "app", "start");

  EXPECT_EQ(log.tail(), QStringList({
                            "2024-05-01T12:30:00.000Z INFO  api  GET /api/me → 200",
                            "2024-05-01T12:30:00.000Z WARN  ws   closed",
                            "2024-05-01T12:30:00.000Z ERROR error Saving failed: disk full",
                            "2024-05-01T12:30:00.000Z INFO  update checked",
                        }));
  EXPECT_EQ(precise.tail(), QStringList({"2024-05-01T12:30:00.000456Z INFO  app  start"}));
}

TEST(AppLog, StoresOneRedactedLineOfAtMost500Characters) {
  AppLog log(fixedClock());
  const QString prefix = "2024-05-01T12:30:00.000Z INFO  app  ";
  log.add(LogLevel::info, "app", "first\nsecond\r\nthird");
  log.add(LogLevel::info, "app", "sent Authorization: Bearer abc.def to ada@example.org");
  // The prefix is 36 characters, so 464 more make exactly 500 and nothing is cut. The next line
  // reaches 501 and keeps 499 plus the ellipsis.
  log.add(LogLevel::info, "app", QString(500 - prefix.size(), 'x'));
  log.add(LogLevel::info, "app", QString(501 - prefix.size(), 'y'));
  // A cut never splits a character that takes two UTF-16 units.
  log.add(LogLevel::info, "app", QString(498 - prefix.size(), 'z') + QString::fromUtf8("😀😀"));

  const QStringList tail = log.tail();
  ASSERT_EQ(tail.size(), 5);
  EXPECT_EQ(tail[0], prefix + "first second third");
  EXPECT_EQ(tail[1], prefix + "sent Authorization: Bearer [redacted] to [email]");
  EXPECT_EQ(tail[2], prefix + QString(500 - prefix.size(), 'x'));
  EXPECT_EQ(tail[3].size(), 500);
  EXPECT_EQ(tail[3], prefix + QString(499 - prefix.size(), 'y') + QChar(0x2026));
  // 498 characters and two emoji of two units each make 502. A cut at 499 would end on the first
  // half of an emoji, so one unit more is dropped and the line ends up 499 long.
  EXPECT_EQ(tail[4], prefix + QString(498 - prefix.size(), 'z') + QChar(0x2026));
}

TEST(AppLog, AddsAtMostTwelveNonBlankStackLines) {
  AppLog log(fixedClock());
  QString stack;
  // Each round adds a frame, a line of spaces and, from the "\r\n", a line end. The blank lines
  // are skipped without counting towards the 12, so frames #0 to #11 are kept.
  for (int i = 0; i < 30; ++i) stack += "#" + QString::number(i) + " frame token=abc\n  \r\n";
  log.add(LogLevel::error, "error", "crash", nullptr, stack);

  const QStringList tail = log.tail();
  ASSERT_EQ(tail.size(), 13);
  EXPECT_EQ(tail[0], "2024-05-01T12:30:00.000Z ERROR error crash");
  EXPECT_EQ(tail[1], "    #0 frame token=[redacted]");  // stack lines are redacted too
  EXPECT_EQ(tail[12], "    #11 frame token=[redacted]");
}

TEST(AppLog, KeepsTheLast500Lines) {
  AppLog log(fixedClock());
  for (int i = 0; i < 600; ++i) log.add(LogLevel::info, "app", QString::number(i));
  const QStringList tail = log.tail();
  ASSERT_EQ(tail.size(), 500);
  EXPECT_TRUE(tail.front().endsWith(" 100"));
  EXPECT_TRUE(tail.back().endsWith(" 599"));
}

// The `co_return` is never reached, but it makes this a coroutine: the exception is then held in
// the task instead of leaving the call itself.
QCoro::Task<> failWith(const char* message) {
  throw std::runtime_error(message);
  co_return;
}

TEST(AppLog, TakesTheFailuresOfDetachedWork) {
  AppLog log(fixedClock());
  platform::detach(failWith("no answer"), "Checking for updates", log.failureSink("update"));
  platform::detach(failWith("refused with refresh_token=r1"), "Renewing the session", log.failureSink());
  // Nothing is awaited here, so this also needs the sink to have run by the time `detach` returns.
  EXPECT_EQ(log.tail(), QStringList({
                            "2024-05-01T12:30:00.000Z ERROR update Checking for updates failed: no answer",
                            "2024-05-01T12:30:00.000Z ERROR error Renewing the session failed: refused with "
                            "refresh_token=[redacted]",
                        }));
}

TEST(AppLog, WritesEarlyLinesFirstThenLaterOnes) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("support/logs");
  AppLog log(fixedClock());
  // File logging is still off, so this line enters only the tail; `init` copies it from there to
  // the front of the pending lines.
  log.add(LogLevel::info, "app", "early");
  QCoro::waitFor(log.init(folder));
  log.add(LogLevel::warn, "api", "later");
  // The line above has already queued a write. The one `flush` queues runs after it on the single
  // worker thread, so both are over when this returns.
  QCoro::waitFor(log.flush());

  EXPECT_EQ(readFile(QDir(folder).filePath(AppLog::fileName)),
            "2024-05-01T12:30:00.000Z INFO  app  early\n"
            "2024-05-01T12:30:00.000Z WARN  api  later\n");
}

TEST(AppLog, RotatesBeforeAWriteThatWouldPassOneMebibyte) {
  struct Case {
    qint64 existing;
    bool rotates;
  };
  // One line of exactly 1,000 bytes with its "\n": 36 prefix bytes and 321 three-byte characters.
  const QString message(321, QChar(0x20AC));
  // The limit is 1,048,576 bytes. 1,048,000 + 1,000 passes it and rotates; 1,047,576 + 1,000 lands
  // exactly on it and is still appended.
  for (const Case c : {Case{1'048'000, true}, Case{1'047'576, false}}) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QByteArray old = QByteArray(c.existing - 1, 'o') + "\n";
    writeFile(folder.filePath(AppLog::fileName), old);
    // An older rotated file has to be removed first, since `QFile::rename` does not overwrite.
    writeFile(folder.filePath(AppLog::previousFileName), "older\n");

    AppLog log(fixedClock());
    log.add(LogLevel::info, "app", message);
    QCoro::waitFor(log.init(folder.path()));
    QCoro::waitFor(log.flush());

    const QByteArray batch = ("2024-05-01T12:30:00.000Z INFO  app  " + message + "\n").toUtf8();
    ASSERT_EQ(batch.size(), 1000);
    if (c.rotates) {
      EXPECT_EQ(readFile(folder.filePath(AppLog::fileName)), batch);
      EXPECT_EQ(readFile(folder.filePath(AppLog::previousFileName)), old);
    } else {
      EXPECT_EQ(readFile(folder.filePath(AppLog::fileName)), old + batch);
      EXPECT_EQ(readFile(folder.filePath(AppLog::previousFileName)), "older\n");
    }
  }
}

TEST(AppLog, StartsTheTailWithThePreviousRunsLines) {
  QTemporaryDir dir;
  const QDir folder(dir.path());
  writeFile(folder.filePath(AppLog::previousFileName), numberedLines("one ", 300));
  // The blank lines around the numbered ones must not take up places in the tail.
  writeFile(folder.filePath(AppLog::fileName), "\n" + numberedLines("two ", 300) + "\n\n");

  AppLog log(fixedClock());
  for (int i = 0; i < 10; ++i) log.add(LogLevel::info, "app", "run " + QString::number(i));
  QCoro::waitFor(log.init(folder.path()));

  const QStringList tail = log.tail();
  ASSERT_EQ(tail.size(), 500);
  EXPECT_EQ(tail[0], "one 110");  // the last 500 old lines, then 10 of this run, less 10 from the oldest end
  EXPECT_EQ(tail[189], "one 299");
  EXPECT_EQ(tail[190], "two 0");
  EXPECT_EQ(tail[489], "two 299");
  EXPECT_TRUE(tail[490].endsWith("run 0"));
  EXPECT_TRUE(tail[499].endsWith("run 9"));
}

TEST(AppLog, KeepsWorkingInMemoryWhenTheFolderCannotBeMade) {
  QTemporaryDir dir;
  // A plain file where a parent folder is needed makes `mkpath` fail, so `init` completes with
  // file logging still off.
  writeFile(dir.filePath("file"), "not a folder\n");
  AppLog log(fixedClock());
  QCoro::waitFor(log.init(dir.filePath("file/logs")));
  log.add(LogLevel::info, "app", "still here");
  QCoro::waitFor(log.flush());
  EXPECT_EQ(log.tail(), QStringList({"2024-05-01T12:30:00.000Z INFO  app  still here"}));
}

TEST(AppLog, StopsFileLoggingAfterAFailedWrite) {
  QTemporaryDir dir;
  const QDir folder(dir.path());
  const QString path = folder.filePath(AppLog::fileName);
  AppLog log(fixedClock());
  QCoro::waitFor(log.init(folder.path()));
  log.add(LogLevel::info, "app", "one");
  QCoro::waitFor(log.flush());
  ASSERT_FALSE(readFile(path).isEmpty());

  // A folder in the file's place makes the next append fail.
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(folder.mkdir(AppLog::fileName));
  log.add(LogLevel::info, "app", "two");
  QCoro::waitFor(log.flush());
  // With the obstacle gone, a write could succeed again. That the file stays missing after "three"
  // shows logging to it was switched off, not just failing.
  ASSERT_TRUE(folder.rmdir(AppLog::fileName));

  log.add(LogLevel::info, "app", "three");
  QCoro::waitFor(log.flush());
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(log.tail().size(), 3);
}

}  // namespace
}  // namespace app
