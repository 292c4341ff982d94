#include "vtt_app/updates/update_downloader.h"

#include <qcoro/qcorofuture.h>
#include <sodium.h>

#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "vtt_app/api/http_transfer.h"
#include "vtt_app/updates/update_reply.h"

namespace app {

struct UpdateCancel::State {
  bool cancelled = false;
  int nextId = 0;
  std::map<int, std::function<void()>> listeners;
};

namespace {

namespace fs = std::filesystem;

// What Qt's readers may hold of a body before we take it: a chunk at a time, never the whole installer.
constexpr qint64 downloadReadBuffer = 1024 * 1024;
constexpr std::size_t digestBlock = 64 * 1024;

fs::path downloadPath(const QString& file) { return fs::path(file.toStdU16String()); }

// 28: no space left on the device (POSIX); 39 and 112: the Windows codes of a full disk.
bool isDiskFull(const std::error_code& code) {
  const int value = code.value();
  return value == 28 || value == 39 || value == 112;
}

[[noreturn]] void throwFileError(const QString& what, const QString& file, int code) {
  throw fs::filesystem_error(what.toStdString(), downloadPath(file), std::error_code(code, std::generic_category()));
}

// The part file, appended to chunk by chunk, each write reaching the system before the next chunk.
class PartFile {
 public:
  explicit PartFile(QString path) : _file(std::move(path)) {}

  void open() {
    errno = 0;
    if (!_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
      throwFileError(QStringLiteral("Cannot open the partial update: ") + _file.errorString(), _file.fileName(),
                     errno != 0 ? errno : EIO);
    }
  }
  bool isOpen() const { return _file.isOpen(); }

  void append(const QByteArray& chunk) {
    qint64 written = 0;
    while (written < chunk.size()) {
      errno = 0;
      const qint64 step = _file.write(chunk.constData() + written, chunk.size() - written);
      if (step <= 0) {
        int code = errno;
        if (code == 0) code = _file.error() == QFileDevice::ResourceError ? ENOSPC : EIO;
        throwFileError(QStringLiteral("Cannot write the partial update: ") + _file.errorString(), _file.fileName(),
                       code);
      }
      written += step;
    }
  }

  void close() {
    if (_file.isOpen()) _file.close();
  }

 private:
  QFile _file;
};

struct DigestResult {
  QString digest;
  std::exception_ptr failure;
};

DigestResult sha256OfFile(const QString& path) {
  DigestResult result;
  try {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      throwFileError(QStringLiteral("Cannot read the update: ") + file.errorString(), path, ENOENT);
    }
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::vector<char> block(digestBlock);
    for (;;) {
      const qint64 count = file.read(block.data(), static_cast<qint64>(block.size()));
      if (count < 0) throwFileError(QStringLiteral("Cannot read the update: ") + file.errorString(), path, EIO);
      if (count == 0) break;
      crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(block.data()),
                                static_cast<unsigned long long>(count));
    }
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    result.digest = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex());
  } catch (...) {
    result.failure = std::current_exception();
  }
  return result;
}

}  // namespace

UpdateCancel::UpdateCancel() : _state(std::make_shared<State>()) {}

void UpdateCancel::cancel() const {
  if (_state->cancelled) return;
  _state->cancelled = true;
  const std::map<int, std::function<void()>> listeners = std::exchange(_state->listeners, {});
  for (const auto& [id, listener] : listeners) listener();
}

bool UpdateCancel::isCancelled() const { return _state->cancelled; }

std::shared_ptr<void> UpdateCancel::onCancel(std::function<void()> callback) const {
  if (_state->cancelled) {
    callback();
    return nullptr;
  }
  const int id = _state->nextId++;
  _state->listeners.emplace(id, std::move(callback));
  std::weak_ptr<State> weak = _state;
  return std::shared_ptr<void>(nullptr, [weak, id](void*) {
    if (auto state = weak.lock()) state->listeners.erase(id);
  });
}

QString downloadProgressText(qint64 received, qint64 total) {
  constexpr double mebibyte = 1024.0 * 1024.0;
  const int decimals = total < 10 * 1024 * 1024 ? 1 : 0;
  return QString::number(static_cast<double>(received) / mebibyte, 'f', decimals) + QStringLiteral(" of ") +
         QString::number(static_cast<double>(total) / mebibyte, 'f', decimals) + QStringLiteral(" MB");
}

UpdateDownloader::UpdateDownloader(std::shared_ptr<QNetworkAccessManager> http, std::shared_ptr<platform::Clock> clock,
                                   DebugConsole console)
    : _http(std::move(http)), _clock(std::move(clock)), _console(std::move(console)) {
  if (!_clock) _clock = std::make_shared<platform::SystemClock>();
  if (!_console) _console = &printToDebugConsole;
}

QCoro::Task<QString> UpdateDownloader::download(UpdateDownload download, QString folder, UpdateCancel cancel,
                                                std::function<void(qint64)> onProgress) const {
  const QString finalFile = folder + QLatin1Char('/') + download.fileName();
  const QString part = finalFile + QStringLiteral(".part");
  std::exception_ptr failure;
  try {
    fs::create_directories(downloadPath(folder));
    fs::remove(downloadPath(finalFile));
    co_await fetch(download, part, onProgress, cancel);
    if (cancel.isCancelled()) throw UpdateCancelled();
    co_await verify(part, download);
    fs::rename(downloadPath(part), downloadPath(finalFile));
    co_return finalFile;
  } catch (...) {
    failure = std::current_exception();
  }
  deletePartial(part);
  deletePartial(finalFile);
  try {
    std::rethrow_exception(failure);
  } catch (const UpdateFailed&) {
    throw;
  } catch (const UpdateCancelled&) {
    throw;
  } catch (const fs::filesystem_error& error) {
    if (isDiskFull(error.code())) throw UpdateFailed(UpdateFailure::diskFull);
    throw UpdateFailed(UpdateFailure::interrupted, QString::fromLocal8Bit(error.what()));
  } catch (...) {
    throw UpdateFailed(UpdateFailure::interrupted, errorTypeName(std::current_exception()));
  }
}

QCoro::Task<void> UpdateDownloader::fetch(const UpdateDownload& download, const QString& partPath,
                                          const std::function<void(qint64)>& onProgress,
                                          const UpdateCancel& cancel) const {
  if (cancel.isCancelled()) throw UpdateCancelled();
  if (!_http) throw TransferBroken("no HTTP client");
  const qint64 size = download.size();
  auto file = std::make_shared<PartFile>(partPath);
  auto received = std::make_shared<qint64>(0);

  QNetworkReply* started = _http->get(QNetworkRequest(download.url()));
  started->setReadBufferSize(downloadReadBuffer);
  auto stop = std::make_shared<HttpTransferStop>();
  const std::shared_ptr<void> listening =
      cancel.onCancel([stop] { stop->stop(std::make_exception_ptr(UpdateCancelled())); });
  // The first of overflow, a broken stream, the end of the body, cancellation or silence decides. Only a 200
  // is read, and only then is the part file made.
  HttpTransferOptions options{
      .maxBytes = size,
      .idleLimit = timeLimit,
      .clock = _clock,
      .onHead =
          [file](int status) {
            if (status != 200) {
              throw UpdateFailed(UpdateFailure::interrupted, QStringLiteral("HTTP ") + QString::number(status));
            }
            file->open();
          },
      .sink =
          [file, received, onProgress](const QByteArray& chunk) {
            file->append(chunk);
            *received += chunk.size();
            if (onProgress) onProgress(*received);
          },
      .stop = stop};
  const HttpOutcome outcome = co_await runHttpTransfer(started, std::move(options));
  file->close();
  switch (outcome.end) {
    case HttpEnd::failed:
      std::rethrow_exception(outcome.failure);
    case HttpEnd::tooLarge:
      throw UpdateFailed(UpdateFailure::mismatch, QStringLiteral("too long"));
    case HttpEnd::idle:
      throw TransferTimeout("No data for " + std::to_string(UpdateDownloader::timeLimit.count()) + " s");
    case HttpEnd::closed:
      throw TransferBroken("the HTTP client was closed");
    case HttpEnd::finished:
      break;
  }
  // A connection closed early is a body that ended early: the byte count tells what was missing.
  if (outcome.error != QNetworkReply::NoError && outcome.error != QNetworkReply::RemoteHostClosedError) {
    throw TransferBroken(updateNetworkErrorName(outcome.error).toStdString());
  }
  if (!outcome.status.isValid()) throw TransferBroken("the answer had no status");
  if (outcome.received != size) {
    throw UpdateFailed(UpdateFailure::interrupted, QStringLiteral("%1 of %2 bytes").arg(outcome.received).arg(size));
  }
}

QCoro::Task<void> UpdateDownloader::verify(QString file, UpdateDownload download) {
  if (static_cast<qint64>(fs::file_size(downloadPath(file))) != download.size()) {
    throw UpdateFailed(UpdateFailure::mismatch, QStringLiteral("size"));
  }
  QFuture<DigestResult> digesting = QtConcurrent::run([file] { return sha256OfFile(file); });
  const DigestResult result = co_await digesting;
  if (result.failure) std::rethrow_exception(result.failure);
  if (result.digest != download.sha256()) throw UpdateFailed(UpdateFailure::mismatch, QStringLiteral("sha256"));
}

void UpdateDownloader::deletePartial(const QString& file) const {
  try {
    fs::remove(downloadPath(file));
  } catch (const fs::filesystem_error& error) {
    _console(QStringLiteral("Could not delete a partial update: ") + QString::fromLocal8Bit(error.what()));
  }
}

}  // namespace app
