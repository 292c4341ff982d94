/*
 * Turns asset calls into REST paths and JSON bodies, and checks the service's answers into typed
 * records before a caller sees them. An upload takes two calls with the transfers between them:
 * `create` declares the files and gets signed addresses, and `complete` then closes the asset by
 * the id from that answer. A malformed answer throws out of the `fromJson` that reads it, so no
 * half-filled record is returned. The providers at the end build one repository per scope, and
 * these differ only in the flag that `base` reads.
 */
#include "vtt_app/assets/asset_repository.h"

#include "base/errors.h"
#include "base/json_read.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/api/api_path.h"
#include "vtt_app/auth/auth_controller.h"

namespace app {

namespace {

QString assetText(const std::string& text) { return QString::fromStdString(text); }

// `method` goes to entries that name none, which is where the two callers differ: PUT for uploads,
// GET for downloads. One bad entry throws and so refuses the whole list.
std::vector<FileTransfer> transfersIn(const base::Json& object, std::string_view key, const QByteArray& method) {
  std::vector<FileTransfer> out;
  for (const base::Json& each : base::readArray(object, key)) out.push_back(FileTransfer::fromJson(each, method));
  return out;
}

// Keeps the repository alive for the whole listing.
QCoro::Task<std::vector<AssetSummary>> listedTokenImages(std::shared_ptr<const AssetRepository> repository,
                                                         QString campaignId) {
  co_return co_await repository->list(std::move(campaignId));
}

}  // namespace

QString assetKindWire(AssetKind kind) {
  switch (kind) {
    case AssetKind::map:
      return QStringLiteral("MAP");
    case AssetKind::token:
      return QStringLiteral("TOKEN");
    case AssetKind::handout:
      return QStringLiteral("HANDOUT");
    case AssetKind::cover:
      return QStringLiteral("COVER");
  }
  // Reached only by a value outside the enumerators, since every case above returns.
  return QStringLiteral("TOKEN");
}

base::Json AssetFileSpec::toJson() const {
  base::Json entry = base::Json::object();
  entry["path"] = path.toStdString();
  entry["contentType"] = contentType.toStdString();
  entry["bytes"] = bytes;
  return entry;
}

AssetSummary AssetSummary::fromJson(const base::Json& object) {
  base::requireObject(object, "asset");
  AssetSummary summary;
  summary.id = assetText(base::readString(object, "id"));
  if (const auto name = base::readOptionalString(object, "name")) summary.name = assetText(*name);
  summary.width = base::readOptionalTruncatedInt(object, "width");
  summary.height = base::readOptionalTruncatedInt(object, "height");
  return summary;
}

FileTransfer FileTransfer::fromJson(const base::Json& object, const QByteArray& defaultMethod) {
  base::requireObject(object, "transfer");
  FileTransfer transfer;
  // The default goes in first and is replaced only when the entry names a method of its own.
  transfer.method = defaultMethod;
  transfer.path = assetText(base::readString(object, "path"));
  if (const auto method = base::readOptionalString(object, "method")) transfer.method = QByteArray::fromStdString(*method);
  const QString url = assetText(base::readString(object, "url"));
  // Strict parsing refuses an address with illegal characters instead of repairing it, as a
  // repaired one might no longer match its signature. A relative address is refused too, because
  // nothing here could give it a host.
  transfer.url = QUrl(url, QUrl::StrictMode);
  if (!transfer.url.isValid() || transfer.url.isRelative()) {
    throw base::FormatError("The transfer's url is not an absolute address");
  }
  if (const base::Json* headers = base::readOptionalObject(object, "headers")) {
    for (const auto& [name, value] : headers->items()) {
      // Checked before the value is taken as a text, so {"A": 1} ends as a `base::TypeError` like
      // other values of the wrong type.
      if (!value.is_string()) throw base::TypeError("A transfer header is not a text");
      transfer.headers.emplace_back(QByteArray::fromStdString(name), QByteArray::fromStdString(value.get<std::string>()));
    }
  }
  return transfer;
}

UploadSession UploadSession::fromJson(const base::Json& object) {
  base::requireObject(object, "upload session");
  // Read only for its check: a missing or unparsable time throws here, and the value itself is not
  // kept in the session.
  base::readTimestamp(object, "expiresAt");
  UploadSession session;
  session.assetId = assetText(base::readString(base::readObject(object, "asset"), "id"));
  session.uploads = transfersIn(object, "uploads", "PUT");
  return session;
}

AssetDownloads AssetDownloads::fromJson(const base::Json& object) {
  base::requireObject(object, "downloads");
  AssetDownloads downloads{.files = {}, .expiresAt = base::readTimestamp(object, "expiresAt")};
  for (FileTransfer& transfer : transfersIn(object, "files", "GET")) {
    // The key is copied out first because the transfer that owns the path is moved into the map as
    // the value.
    const QString path = transfer.path;
    downloads.files.insert_or_assign(path, std::move(transfer));
  }
  return downloads;
}

// The campaign id is ignored for the homebrew scope, so callers there may pass an empty one. A
// campaign id goes through `pathSegment`, which keeps it a single segment: "c/1" becomes "c%2F1"
// and cannot reach another resource.
QString AssetRepository::base(const QString& campaignId) const {
  return _homebrew ? QStringLiteral("api/homebrew/assets")
                   : QStringLiteral("api/campaigns/") + pathSegment(campaignId) + QStringLiteral("/assets");
}

base::Json AssetRepository::declaration(const std::vector<AssetFileSpec>& files, AssetKind kind, int width,
                                        int height, const std::optional<QString>& name) {
  base::Json body = base::Json::object();
  body["kind"] = assetKindWire(kind).toStdString();
  body["width"] = width;
  body["height"] = height;
  base::Json list = base::Json::array();
  for (const AssetFileSpec& file : files) list.push_back(file.toJson());
  body["files"] = std::move(list);
  // A missing name leaves the key out altogether; it is not sent as null.
  if (name) body["name"] = name->toStdString();
  return body;
}

QCoro::Task<std::vector<AssetSummary>> AssetRepository::list(QString campaignId) const {
  // The filter is the wire name of `AssetKind::token`, so maps, handouts and covers are not asked
  // for.
  const QString path = base(campaignId) + QStringLiteral("?kind=TOKEN");
  const base::Json answer = co_await _api->get(path);
  base::requireArray(answer, "assets");
  std::vector<AssetSummary> out;
  for (const base::Json& each : answer) out.push_back(AssetSummary::fromJson(each));
  co_return out;
}

// The parameters are taken by value because the coroutine still runs after the caller's expression
// has ended. The session returned holds the asset id that `complete` needs later.
QCoro::Task<UploadSession> AssetRepository::create(QString campaignId, std::vector<AssetFileSpec> files, AssetKind kind,
                                                   int width, int height, std::optional<QString> name) const {
  const QString path = base(campaignId);
  std::optional<base::Json> body = declaration(files, kind, width, height, name);
  const base::Json answer = co_await _api->post(path, std::move(body));
  co_return UploadSession::fromJson(answer);
}

// Posts without a body: the asset id in the path says it all. To be called after the files are at
// their addresses, as the uploader does.
QCoro::Task<> AssetRepository::complete(QString campaignId, QString assetId) const {
  const QString path = base(campaignId) + QLatin1Char('/') + pathSegment(assetId) + QStringLiteral("/complete");
  co_await _api->post(path);
}

QCoro::Task<AssetDownloads> AssetRepository::downloads(QString campaignId, QString assetId) const {
  const QString path = base(campaignId) + QLatin1Char('/') + pathSegment(assetId) + QStringLiteral("/files");
  const base::Json answer = co_await _api->get(path);
  co_return AssetDownloads::fromJson(answer);
}

QCoro::Task<> AssetRepository::remove(QString campaignId, QString assetId) const {
  const QString path = base(campaignId) + QLatin1Char('/') + pathSegment(assetId);
  co_await _api->remove(path);
}

const platform::Provider<std::shared_ptr<const AssetRepository>> assetRepositoryProvider{[](platform::Ref& ref) {
  return std::make_shared<const AssetRepository>(ref.watch(apiClientProvider), false);
}};

const platform::Provider<std::shared_ptr<const AssetRepository>> homebrewAssetRepositoryProvider{[](platform::Ref& ref) {
  return std::make_shared<const AssetRepository>(ref.watch(apiClientProvider), true);
}};

// This lambda is no coroutine itself: it watches the repository at once and hands both values to
// `listedTokenImages`, whose parameters live in the task. The `campaignId` reference therefore
// need not outlive this call.
const platform::AsyncFamily<std::vector<AssetSummary>, QString> tokenImagesProvider{
    [](platform::Ref& ref, const QString& campaignId) -> QCoro::Task<std::vector<AssetSummary>> {
      return listedTokenImages(ref.watch(assetRepositoryProvider), campaignId);
    }};

const platform::AsyncProvider<std::vector<AssetSummary>> homebrewImagesProvider{
    platform::autoDispose, [](platform::Ref& ref) -> QCoro::Task<std::vector<AssetSummary>> {
      // The empty id is never used, since the homebrew repository's `base` does not look at it.
      return listedTokenImages(ref.watch(homebrewAssetRepositoryProvider), QString());
    }};

}  // namespace app
