/*
 * Turns each read, write and change into a job on a one-thread pool and lets the calling coroutine
 * await its future. The path is worked out before the job is queued, so a folder that changes
 * later doesn't affect it. `change` does its reading, editing and writing inside one job, which
 * keeps other jobs of this object from landing in between. The outcome of a write is awaited but
 * dropped, so a caller learns only that the attempt has ended.
 */
#include "vtt_app/book/support_file.h"

#include <qcoro/qcorofuture.h>

#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QStandardPaths>
#include <string_view>

#include "base/errors.h"
#include "base/json_parse.h"
#include "vtt_app/app/whole_file.h"

namespace app {

namespace {

// Our files are two or three levels deep; the cap only keeps a hostile file from recursing the parser.
constexpr std::size_t supportFileMaxDepth = 32;

// Runs `work` on the disk thread and hands its result to the UI thread's awaiter.
template <class T, class Work>
QFuture<T> onDisk(QThreadPool& disk, Work work) {
  // QPromise can only be moved; sharing it keeps the lambda copyable and the promise alive until
  // the job has run, after this function has returned.
  auto promise = std::make_shared<QPromise<T>>();
  QFuture<T> future = promise->future();
  promise->start();
  disk.start([promise, work = std::move(work)] {
    promise->addResult(work());
    promise->finish();
  });
  return future;
}

std::optional<base::Json> readSupportFile(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  QFile file(path);
  if (!file.exists() || file.size() > SupportJsonFile::maxFileBytes || !file.open(QIODevice::ReadOnly)) {
    return std::nullopt;
  }
  // Asks for one byte beyond the cap, so a file that grew after the size check shows up as 4194305
  // bytes and is refused instead of being cut off.
  const QByteArray bytes = file.read(SupportJsonFile::maxFileBytes + 1);
  if (bytes.size() > SupportJsonFile::maxFileBytes || file.error() != QFileDevice::NoError) return std::nullopt;
  try {
    return base::parseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                           supportFileMaxDepth, "A preference file");
  } catch (const base::FormatError&) {
    return std::nullopt;
  }
}

// Through a temporary file: a write that fails leaves the old content.
bool writeSupportFile(const QString& path, const base::Json& json) {
  if (path.isEmpty()) return false;
  QByteArray text;
  try {
    // The text is complete before the file is touched, so a value that can't be encoded leaves the
    // old content alone.
    text = QByteArray::fromStdString(json.dump());
  } catch (const std::exception&) {
    return false;
  }
  return !saveWholeFile(path, text);
}

}  // namespace

QString SupportJsonFile::supportFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

SupportJsonFile::SupportJsonFile(QString fileName, Folder folder)
    : _fileName(std::move(fileName)), _folder(std::move(folder)), _disk(std::make_unique<QThreadPool>()) {
  _disk->setMaxThreadCount(1);
  // A negative timeout keeps the idle thread alive between jobs.
  _disk->setExpiryTimeout(-1);
}

SupportJsonFile::~SupportJsonFile() { _disk->waitForDone(); }

QString SupportJsonFile::path() const {
  const QString folder = _folder ? _folder() : QString();
  return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + _fileName;
}

QCoro::Task<std::optional<base::Json>> SupportJsonFile::read() {
  const QString file = path();
  QFuture<std::optional<base::Json>> reading =
      onDisk<std::optional<base::Json>>(*_disk, [file] { return readSupportFile(file); });
  std::optional<base::Json> json = co_await reading;
  co_return json;
}

QCoro::Task<> SupportJsonFile::write(base::Json json) {
  const QString file = path();
  QFuture<bool> writing = onDisk<bool>(*_disk, [file, json = std::move(json)] { return writeSupportFile(file, json); });
  co_await writing;
}

QCoro::Task<> SupportJsonFile::change(Edit edit) {
  const QString file = path();
  QFuture<bool> changing = onDisk<bool>(*_disk, [file, edit = std::move(edit)] {
    // An exception thrown by `edit` stops here with nothing written, and the awaiting task still
    // completes normally.
    try {
      std::optional<base::Json> next = edit(readSupportFile(file));
      return next && writeSupportFile(file, *next);
    } catch (...) {
      return false;
    }
  });
  co_await changing;
}

}  // namespace app
