#pragma once
// Turns one local folder into one asset on the service: lists its files, works out each one's content type
// and size, declares them, sends the files the service names to their signed addresses with four workers at
// a time (each taking the last transfer left), reports progress after every file, and completes the asset
// once every transfer has succeeded.
//
//   AssetUploader uploader(repository, http);
//   QString assetId = co_await uploader.uploadFolder(campaignId, folder, AssetKind::map, 8192, 8192,
//                                                    std::nullopt, [](const UploadProgress& p) { ... });
//
// A signed address carries its credential in its query, so no error text names it; it gets exactly the
// transfer's headers, only over https (or http to a loopback host), and no redirect is followed.
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QNetworkAccessManager>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/state/state.h"
#include "vtt_app/assets/asset_repository.h"

namespace app {

struct UploadProgress {
  int files = 0;
  int filesDone = 0;
  std::int64_t bytes = 0;
  std::int64_t bytesDone = 0;
  friend bool operator==(const UploadProgress&, const UploadProgress&) = default;
};

// The stages of a map upload, in order.
enum class UploadStage { preparing, uploading };

// A transfer the receiving end refused: "Upload of <path> failed (HTTP <status>)".
class UploadFailed : public std::runtime_error {
 public:
  UploadFailed(const QString& path, int status);
  const QString& path() const { return _path; }
  int status() const { return _status; }

 private:
  QString _path;
  int _status;
};

// A transfer that got no HTTP answer (refused, reset, timed out); its text never holds the address.
class TransferUnreachable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AssetUploader {
 public:
  using OnProgress = std::function<void(const UploadProgress&)>;

  AssetUploader(std::shared_ptr<const AssetRepository> repository, std::shared_ptr<QNetworkAccessManager> client,
                int workers = 4);

  // The new asset's id. Failures of listing, reading, declaring and completing reach the caller unchanged;
  // a refused transfer is `UploadFailed`, a repeated transport failure `TransferUnreachable`; either way
  // nothing reaches "complete".
  QCoro::Task<QString> uploadFolder(QString campaignId, QString folder, AssetKind kind, int width, int height,
                                    std::optional<QString> name, OnProgress onProgress = {}) const;

  // From the name's ending, else from the file's first 12 bytes; "application/octet-stream" when neither says.
  static QCoro::Task<QString> contentTypeOf(QString path, QString file);
  // "image/png", "image/jpeg" or "image/webp" from a file's first bytes; none for anything else.
  static std::optional<QString> sniffImageType(QByteArrayView head);
  // Whether a signed address may be used: https, or http to a loopback host.
  static bool isTransferAddress(const QUrl& url);

  // One file to one transfer: at most `attempts` (1 or 2), the second at once after a status of 500 or more
  // or a transport failure.
  static QCoro::Task<> send(std::shared_ptr<QNetworkAccessManager> client, FileTransfer transfer, QByteArray bytes,
                            int attempts = 2);

 private:
  std::shared_ptr<const AssetRepository> _repository;
  std::shared_ptr<QNetworkAccessManager> _client;
  int _workers;
};

extern const platform::Provider<std::shared_ptr<const AssetUploader>> assetUploaderProvider;
extern const platform::Provider<std::shared_ptr<const AssetUploader>> homebrewAssetUploaderProvider;

}  // namespace app
