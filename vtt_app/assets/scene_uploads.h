#pragma once
// Uploads of pictures for one scope (a campaign, or the user's homebrew when the campaign id is empty). A
// token picture is checked against the 20 MiB limit before anything is read, prepared off the UI thread,
// uploaded from a work folder of its own by the `AssetUploader`, and kept in the local cache under the new
// asset id.
//
//   SceneUploads uploads(campaignId, repository, http, cache);
//   QString assetId = co_await uploads.uploadTokenImage(path);   // throws FileTooBig past 20 MiB
#include <qcoro/qcorotask.h>

#include <QNetworkAccessManager>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "vtt_app/assets/asset_repository.h"
#include "vtt_app/assets/asset_uploader.h"

namespace app {

class RemoteAssetSource;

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
  QString _campaignId;
  std::shared_ptr<const AssetUploader> _uploader;
  std::shared_ptr<RemoteAssetSource> _cache;
};

}  // namespace app
