#include "vtt_app/assets/scene_uploads.h"

#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

#include "vtt_app/assets/remote_asset_source.h"
#include "vtt_app/api/file_too_big.h"
#include "vtt_app/tabletop/assets/map_tiler.h"

namespace app {

namespace {

bool writeTokenWorkFile(const QString& file, const QByteArray& bytes) {
  QFile out(file);
  return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.flush();
}

}  // namespace

std::optional<QString> uploadNameOf(const QString& path) {
  const QString name = QFileInfo(path).completeBaseName().trimmed();
  if (name.isEmpty()) return std::nullopt;
  return name;
}

SceneUploads::SceneUploads(QString campaignId, std::shared_ptr<const AssetRepository> repository,
                           std::shared_ptr<QNetworkAccessManager> http, std::shared_ptr<RemoteAssetSource> cache)
    : _campaignId(std::move(campaignId)),
      _uploader(std::make_shared<const AssetUploader>(std::move(repository), std::move(http))),
      _cache(std::move(cache)) {}

QCoro::Task<QString> SceneUploads::uploadTokenImage(QString path) {
  // Checked before anything is read.
  if (QFileInfo(path).size() > maxTokenBytes) throw FileTooBig(20);
  const std::shared_ptr<const AssetUploader> uploader = _uploader;
  const std::shared_ptr<RemoteAssetSource> cache = _cache;
  const QString campaignId = _campaignId;
  const QByteArray picture = co_await MapTiler::prepareTokenFile(path);
  const QSize size = MapTiler::sizeOf(picture);
  QTemporaryDir work;
  if (!work.isValid() || !writeTokenWorkFile(work.filePath(QStringLiteral("image")), picture)) {
    throw std::runtime_error("Could not prepare the picture for its upload");
  }
  const QString assetId = co_await uploader->uploadFolder(campaignId, work.path(), AssetKind::token, size.width(),
                                                          size.height(), uploadNameOf(path));
  if (cache) {
    try {
      co_await cache->store({assetId.toStdString(), "image"}, picture);
    } catch (...) {
      // The picture is uploaded; the cache fetches it again when it is first shown.
    }
  }
  co_return assetId;
}

}  // namespace app
