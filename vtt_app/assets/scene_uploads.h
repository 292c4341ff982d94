#pragma once
// Uploads of pictures for one scope (a campaign, or the user's homebrew when the campaign id is empty). A
// token picture is checked against the 20 MiB limit before anything is read, prepared off the UI thread,
// declared with its size and the file's name, sent to the address the service signs for it, completed, and
// kept in the local cache under the new asset id.
//
//   SceneUploads uploads(campaignId, repository, http, cache);
//   QString assetId = co_await uploads.uploadTokenImage(path);   // throws FileTooBig past 20 MiB
#include <qcoro/qcorotask.h>

#include <QNetworkAccessManager>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

#include "vtt_app/assets/asset_repository.h"

namespace app {

class RemoteAssetSource;

// A transfer the service's address refused: "Uploading <path> failed (HTTP <status>)".
class UploadFailed : public std::runtime_error {
 public:
  UploadFailed(QString path, int status);
  int status() const { return _status; }

 private:
  int _status;
};

// The display name made from a picked file's name: its base name, none when that is empty.
std::optional<QString> uploadNameOf(const QString& path);

class SceneUploads {
 public:
  static constexpr std::int64_t maxTokenBytes = std::int64_t{20} * 1048576;

  SceneUploads(QString campaignId, std::shared_ptr<const AssetRepository> repository,
               std::shared_ptr<QNetworkAccessManager> http, std::shared_ptr<RemoteAssetSource> cache);

  // The new asset's id.
  QCoro::Task<QString> uploadTokenImage(QString path);

 private:
  QCoro::Task<> send(const FileTransfer& transfer, QByteArray body);

  QString _campaignId;
  std::shared_ptr<const AssetRepository> _repository;
  std::shared_ptr<QNetworkAccessManager> _http;
  std::shared_ptr<RemoteAssetSource> _cache;
};

}  // namespace app
