#include "vtt_app/assets/scene_uploads.h"

#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "vtt_app/api/http_transfer.h"
#include "vtt_app/assets/remote_asset_source.h"
#include "vtt_app/tabletop/assets/file_too_big.h"
#include "vtt_app/tabletop/assets/map_tiler.h"

namespace app {

UploadFailed::UploadFailed(QString path, int status)
    : std::runtime_error(("Uploading " + path + " failed (HTTP " + QString::number(status) + ")").toStdString()),
      _status(status) {}

std::optional<QString> uploadNameOf(const QString& path) {
  const QString name = QFileInfo(path).completeBaseName().trimmed();
  if (name.isEmpty()) return std::nullopt;
  return name;
}

SceneUploads::SceneUploads(QString campaignId, std::shared_ptr<const AssetRepository> repository,
                           std::shared_ptr<QNetworkAccessManager> http, std::shared_ptr<RemoteAssetSource> cache)
    : _campaignId(std::move(campaignId)),
      _repository(std::move(repository)),
      _http(std::move(http)),
      _cache(std::move(cache)) {}

QCoro::Task<QString> SceneUploads::uploadTokenImage(QString path) {
  // Checked before anything is read.
  if (QFileInfo(path).size() > maxTokenBytes) throw FileTooBig(20);
  const std::shared_ptr<const AssetRepository> repository = _repository;
  const std::shared_ptr<RemoteAssetSource> cache = _cache;
  const QString campaignId = _campaignId;
  const QByteArray picture = co_await MapTiler::prepareTokenFile(path);
  const QSize size = MapTiler::sizeOf(picture);
  // A JPEG that already fits comes back unchanged; everything else is PNG.
  const QString type = picture.startsWith("\xFF\xD8") ? QStringLiteral("image/jpeg") : QStringLiteral("image/png");
  std::vector<DeclaredFile> files{{.path = QStringLiteral("image"), .contentType = type, .bytes = picture.size()}};
  const UploadSession session = co_await repository->create(campaignId, std::move(files), QStringLiteral("TOKEN"),
                                                            size.width(), size.height(), uploadNameOf(path));
  for (const FileTransfer& transfer : session.uploads) {
    if (transfer.path != QStringLiteral("image")) continue;
    co_await send(transfer, picture);
  }
  co_await repository->complete(campaignId, session.assetId);
  if (cache) {
    try {
      co_await cache->store({session.assetId.toStdString(), "image"}, picture);
    } catch (...) {
      // The picture is uploaded; the cache fetches it again when it is first shown.
    }
  }
  co_return session.assetId;
}

QCoro::Task<> SceneUploads::send(const FileTransfer& transfer, QByteArray body) {
  const std::shared_ptr<QNetworkAccessManager> http = _http;
  for (int attempt = 0;; ++attempt) {
    QNetworkRequest request(transfer.url);
    for (const auto& [name, value] : transfer.headers) request.setRawHeader(name, value);
    HttpTransferOptions options{};
    const HttpOutcome outcome =
        co_await runHttpTransfer(http->sendCustomRequest(request, transfer.method, body), std::move(options));
    const int status = outcome.status.isValid() ? outcome.status.toInt() : 0;
    if (status > 0 && status < 300 && outcome.end == HttpEnd::finished) co_return;
    if (status >= 300 && status < 500) throw UploadFailed(transfer.path, status);
    if (attempt >= 1) {
      if (status >= 500) throw UploadFailed(transfer.path, status);
      throw std::runtime_error(("Uploading " + transfer.path + " failed: " + outcome.errorString).toStdString());
    }
  }
}

}  // namespace app
