#pragma once
// Uploads of pictures for one scope (a campaign, or the user's homebrew when the campaign id is empty): maps
// (as a file or as bytes), token, handout and cover pictures. Each checks the chosen file against its limit
// before anything is read, prepares the asset's files off the UI thread in a work folder of the cache,
// sends them with the `AssetUploader` and makes that folder the new asset's cache folder, so this device
// never downloads its own upload. A failed upload leaves no work folder and never touches the chosen file.
//
//   SceneUploads uploads(campaignId, repository, http, cache);
//   QString assetId = co_await uploads.uploadTokenImage(path);   // throws FileTooBig past 20 MB
//   MapUpload map = co_await uploads.uploadMap(path, onProgress, [](UploadStage stage) { ... });
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "tabletop_core/maps/map_image.h"
#include "vtt_app/assets/asset_repository.h"
#include "vtt_app/assets/asset_uploader.h"

namespace app {

class RemoteAssetSource;

// The display name made from a picked file's name: the last part of the path without its extension, runs
// of "_" and "-" as one space, at most 100 characters; none when nothing is left.
std::optional<QString> tokenNameOf(const QString& path);

// An uploaded map: the new asset and its tile plan.
struct MapUpload {
  QString assetId;
  tabletop::MapImage map;
};

// A picture ready to be sent: its bytes and the size to declare.
struct PreparedPicture {
  QByteArray bytes;
  int width = 0;
  int height = 0;
};

class SceneUploads {
 public:
  using OnProgress = AssetUploader::OnProgress;
  using OnStage = std::function<void(UploadStage)>;

  // In MB of 1,048,576 bytes; a file of exactly the limit is accepted.
  static constexpr int mapLimitMb = 50;
  static constexpr int pictureLimitMb = 20;

  SceneUploads(QString campaignId, std::shared_ptr<const AssetRepository> repository,
               std::shared_ptr<QNetworkAccessManager> http, std::shared_ptr<RemoteAssetSource> cache);

  // Tiled in a background worker; `onStage` hears preparing before the tiling and uploading after it. No
  // name is declared.
  QCoro::Task<MapUpload> uploadMap(QString path, OnProgress onProgress, OnStage onStage);
  // The same for a picture in memory, through a file in a "vtt-import" temporary folder that goes afterwards.
  QCoro::Task<MapUpload> uploadMapBytes(QByteArray bytes, OnProgress onProgress, OnStage onStage);
  // Shrunk to at most 512 pixels, declared at the chosen file's size. The new asset's id.
  QCoro::Task<QString> uploadTokenImage(QString path);
  // Sent unchanged. The new asset's id.
  QCoro::Task<QString> uploadHandoutImage(QString path, OnProgress onProgress = {});
  // The centred 16:9 crop as JPEG, at most 1280 × 720. The new asset's id.
  QCoro::Task<QString> uploadCoverImage(QString path, OnProgress onProgress = {});

  // Throws FileTooBig when the file is longer than `limitMb`.
  static void checkSize(const QString& path, int limitMb);

  const QString& campaignId() const { return _campaignId; }
  const std::shared_ptr<const AssetRepository>& repository() const { return _repository; }
  // Where the campaign's pictures are read.
  const std::shared_ptr<RemoteAssetSource>& cache() const { return _cache; }

 private:
  // What an upload's preparation and transfer give: the new asset's id and the operation's result.
  template <class T>
  using Uploaded = std::pair<QString, T>;
  template <class T>
  using InFolder = std::function<QCoro::Task<Uploaded<T>>(QString folder)>;

  // Runs `action` in a new work folder of the cache and adopts the folder as the asset's; on any failure the
  // work folder is deleted.
  template <class T>
  QCoro::Task<Uploaded<T>> inWorkFolder(InFolder<T> action);
  // A picture made by `prepare` (in a background worker, from the chosen file) as the file "image" of a new
  // asset named after the file.
  QCoro::Task<QString> uploadPicture(QString path, AssetKind kind, std::function<PreparedPicture()> prepare,
                                     OnProgress onProgress);

  QString _campaignId;
  std::shared_ptr<const AssetRepository> _repository;
  std::shared_ptr<const AssetUploader> _uploader;
  std::shared_ptr<RemoteAssetSource> _cache;
};

}  // namespace app
