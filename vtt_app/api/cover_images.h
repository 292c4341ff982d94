#pragma once
// The bytes of campaign cover pictures, downloaded once per asset id and shared by every view that shows
// them (the hall's cards and continue panel, the cover dialog, the book reader's cover). The most recently
// read 32 are kept; a failed download is forgotten, so the next read tries again.
//
//   auto covers = container.read(coverImagesProvider);
//   std::shared_ptr<const CoverDownload> cover = covers->read(assetId, url);
//   if (const QByteArray* bytes = cover->bytes()) show(*bytes); else co_await cover->wait();
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/state/completion.h"
#include "platform/state/state.h"
#include "vtt_app/api/http_transfer.h"

namespace app {

// One download of a picture's bytes, pending or finished.
class CoverDownload {
 public:
  CoverDownload() : _done(std::make_shared<platform::Completion<QByteArray>>()) {}

  // The bytes once the download finished well; null while it runs or after it failed.
  const QByteArray* bytes() const { return _bytes ? &*_bytes : nullptr; }
  bool isSettled() const { return _done->isSettled(); }
  // The bytes, or the failure rethrown (a `WebPictureError`).
  QCoro::Task<QByteArray> wait() const { return _done->wait(); }

  void finish(QByteArray bytes);
  void fail(std::exception_ptr failure) { _done->fail(std::move(failure)); }
  const std::shared_ptr<HttpTransferStop>& stopper() const { return _stop; }

 private:
  std::shared_ptr<platform::Completion<QByteArray>> _done;
  std::shared_ptr<HttpTransferStop> _stop = std::make_shared<HttpTransferStop>();
  std::optional<QByteArray> _bytes;
};

class CoverImages : public std::enable_shared_from_this<CoverImages> {
 public:
  static constexpr int maxEntries = 32;
  static constexpr qint64 maxPictureBytes = 16 * 1024 * 1024;

  explicit CoverImages(std::shared_ptr<QNetworkAccessManager> http) : _http(std::move(http)) {}
  // Ends the downloads it still holds.
  ~CoverImages();
  CoverImages(const CoverImages&) = delete;
  CoverImages& operator=(const CoverImages&) = delete;

  // The download of the asset's bytes: a known asset id moves to the most recent end and keeps its download
  // whatever address comes with it; an unknown one drops the least recently read past 32 and starts a GET
  // of `url`. Only http and https addresses are fetched; an answer of 300 or more fails with
  // "Cover: HTTP <status>".
  std::shared_ptr<const CoverDownload> read(const QString& assetId, const QString& url);

  // The asset ids held, least recently read first.
  std::vector<QString> assetIds() const;

 private:
  QCoro::Task<> download(std::shared_ptr<CoverDownload> into, QString assetId, QString url);
  void forget(const QString& assetId, const CoverDownload* download);

  std::shared_ptr<QNetworkAccessManager> _http;
  std::vector<std::pair<QString, std::shared_ptr<CoverDownload>>> _entries;  // most recently read last
};

// The app's one cover cache, over `httpClientProvider`; a new HTTP client makes a new, empty cache.
extern const platform::Provider<std::shared_ptr<CoverImages>> coverImagesProvider;

}  // namespace app
