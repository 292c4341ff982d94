#include "vtt_app/updates/update_downloader.h"

#include <qcoro/qcorofuture.h>
#include <sodium.h>

#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "vtt_app/auth/completion.h"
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

struct DownloadTransfer : UpdateTransferEnd {
  bool headSeen = false;
  qint64 received = 0;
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
  auto transfer = std::make_shared<DownloadTransfer>();
  auto file = std::make_shared<PartFile>(partPath);
  std::weak_ptr<DownloadTransfer> weak = transfer;

  QNetworkRequest request(download.url());
  QNetworkReply* started = _http->get(request);
  started->setReadBufferSize(downloadReadBuffer);
  QPointer<QNetworkReply> reply = started;
  UpdateReplyRelease release(started);

  // The first of overflow, a broken stream, the end of the body, cancellation or silence decides.
  const auto end = [weak, reply](std::exception_ptr failure) { endUpdateTransfer(weak, reply, std::move(failure)); };
  const auto rearm = [weak, end, clock = _clock] {
    auto held = weak.lock();
    if (!held || held->ended) return;
    held->timer = clock->singleShot(timeLimit, [end] {
      end(std::make_exception_ptr(
          TransferTimeout("No data for " + std::to_string(UpdateDownloader::timeLimit.count()) + " s")));
    });
  };
  // The head: only a 200 is read, and only then is the part file made.
  const auto takeHead = [weak, reply, end, file]() -> bool {
    auto held = weak.lock();
    if (!held || held->ended || !reply) return false;
    if (held->headSeen) return true;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return false;
    held->headSeen = true;
    if (status.toInt() != 200) {
      end(std::make_exception_ptr(
          UpdateFailed(UpdateFailure::interrupted, QStringLiteral("HTTP ") + QString::number(status.toInt()))));
      return false;
    }
    try {
      file->open();
    } catch (...) {
      end(std::current_exception());
      return false;
    }
    return true;
  };
  const auto readSome = [weak, reply, end, file, takeHead, size, onProgress] {
    if (!takeHead()) return;
    auto held = weak.lock();
    if (!held || held->ended || !reply || !reply->isOpen()) return;
    const QByteArray chunk = reply->readAll();
    if (chunk.isEmpty()) return;
    if (held->received + chunk.size() > size) {
      held->received += chunk.size();
      end(std::make_exception_ptr(UpdateFailed(UpdateFailure::mismatch, QStringLiteral("too long"))));
      return;
    }
    try {
      file->append(chunk);
      held->received += chunk.size();
      if (onProgress) onProgress(held->received);
    } catch (...) {
      end(std::current_exception());
    }
  };

  release.connections.push_back(QObject::connect(started, &QNetworkReply::readyRead, started, [rearm, readSome] {
    rearm();
    readSome();
  }));
  release.connections.push_back(
      QObject::connect(started, &QNetworkReply::downloadProgress, started, [rearm] { rearm(); }));
  const auto finish = [weak, reply, end, readSome, takeHead] {
    auto held = weak.lock();
    if (!held || held->ended || !reply) return;
    readSome();
    if (held->ended) return;
    const QNetworkReply::NetworkError error = reply->error();
    // A connection closed early is a body that ended early: the byte count tells what was missing.
    if (error == QNetworkReply::NoError || error == QNetworkReply::RemoteHostClosedError) {
      if (!takeHead() && !held->ended) {
        end(std::make_exception_ptr(TransferBroken("the answer had no status")));
      }
      end(nullptr);
      return;
    }
    end(std::make_exception_ptr(TransferBroken(updateNetworkErrorName(error).toStdString())));
  };
  release.connections.push_back(QObject::connect(started, &QNetworkReply::finished, started, finish));
  release.connections.push_back(QObject::connect(started, &QObject::destroyed, [end] {
    end(std::make_exception_ptr(TransferBroken("the HTTP client was closed")));
  }));
  const std::shared_ptr<void> listening = cancel.onCancel([end] { end(std::make_exception_ptr(UpdateCancelled())); });
  rearm();
  if (started->isFinished()) finish();

  co_await transfer->done->wait();
  file->close();
  if (transfer->failure) std::rethrow_exception(transfer->failure);
  if (transfer->received != size) {
    throw UpdateFailed(UpdateFailure::interrupted, QStringLiteral("%1 of %2 bytes").arg(transfer->received).arg(size));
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
