#pragma once
// Fetches a release's installer into its version folder and proves it is the file the signed manifest
// names: the exact size and the SHA-256 digest. The body is streamed to "<folder>/<file name>.part" chunk by
// chunk (never held whole) and renamed to its final name only after both checks pass, so a file with the
// final name is always complete and verified.
//
//   UpdateDownloader downloader(http, clock);
//   UpdateCancel cancel;
//   QString installer = co_await downloader.download(*release.downloadFor(), versionFolder, cancel,
//                                                    [](qint64 received) { ... });
//
// It ends with UpdateCancelled or UpdateFailed only, and leaves neither file behind when it fails. The
// response head and every gap between chunks may take at most `timeLimit` on the given clock.
#include <qcoro/qcorotask.h>

#include <QNetworkAccessManager>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "platform/state/clock.h"
#include "vtt_app/diagnostics/debug_console.h"
#include "vtt_app/updates/release_info.h"
#include "vtt_app/updates/update_errors.h"

namespace app {

// The cancellation of one download; copies share it. `cancel()` a second time does nothing.
class UpdateCancel {
 public:
  UpdateCancel();

  void cancel() const;
  bool isCancelled() const;

  // Calls `callback` once when cancelled (at once when cancelled already) until the returned value goes.
  [[nodiscard]] std::shared_ptr<void> onCancel(std::function<void()> callback) const;

  struct State;

 private:
  std::shared_ptr<State> _state;
};

// "<received> of <total> MB": megabytes with one decimal while the total is below 10 MiB, none from there
// ("1.5 of 3.0 MB", "5 of 19 MB").
QString downloadProgressText(qint64 received, qint64 total);

class UpdateDownloader {
 public:
  static constexpr std::chrono::seconds timeLimit{30};

  // `http` is the shared HTTP client; a download started after it is gone fails as interrupted.
  UpdateDownloader(std::shared_ptr<QNetworkAccessManager> http, std::shared_ptr<platform::Clock> clock,
                   DebugConsole console = &printToDebugConsole);

  // The final file's path. `onProgress` hears the bytes written so far after every chunk.
  QCoro::Task<QString> download(UpdateDownload download, QString folder, UpdateCancel cancel,
                                std::function<void(qint64 received)> onProgress = {}) const;

  // Completes when `file` has the announced size and digest; UpdateFailed(mismatch) otherwise. A file
  // that cannot be read fails with std::filesystem::filesystem_error. The digest is computed on a worker.
  static QCoro::Task<void> verify(QString file, UpdateDownload download);

 private:
  QCoro::Task<void> fetch(const UpdateDownload& download, const QString& part,
                          const std::function<void(qint64)>& onProgress, const UpdateCancel& cancel) const;
  void deletePartial(const QString& file) const;

  std::shared_ptr<QNetworkAccessManager> _http;
  std::shared_ptr<platform::Clock> _clock;
  DebugConsole _console;
};

}  // namespace app
