#pragma once
// The service's pictures of one scope, the user's homebrew or a campaign: listing the token pictures,
// declaring a new asset and completing it, the signed download addresses of an asset's files, and deleting
// one. The files themselves never travel through the REST interface: uploads go to the addresses a
// declaration gives and downloads come from those `downloads` gives, both through the shared HTTP client.
//
//   const AssetRepository assets(api, /*homebrew=*/true);
//   std::vector<AssetSummary> pictures = co_await assets.list(QString());
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/timestamp.h"
#include "platform/state/state.h"

namespace app {

class ApiClient;

struct AssetSummary {
  QString id;
  std::optional<QString> name;
  std::optional<int> width;
  std::optional<int> height;

  // "id" required; "name", "width", "height" (any number, truncated) optional.
  static AssetSummary fromJson(const base::Json& object);
  friend bool operator==(const AssetSummary&, const AssetSummary&) = default;
};

// What an asset holds, in its wire order.
enum class AssetKind { map, token, handout, cover };

// "MAP", "TOKEN", "HANDOUT", "COVER".
QString assetKindWire(AssetKind kind);

// One signed address for one file of an asset.
struct FileTransfer {
  QString path;
  QByteArray method = "GET";
  QUrl url;
  std::vector<std::pair<QByteArray, QByteArray>> headers;

  // "path" and "url" required; "method" defaults to `defaultMethod`; "headers" an object of texts.
  static FileTransfer fromJson(const base::Json& object, const QByteArray& defaultMethod = "GET");
};

struct UploadSession {
  QString assetId;
  std::vector<FileTransfer> uploads;

  // {"asset": {"id"}, "expiresAt", "uploads": [...]}; "expiresAt" must be a date and time. A transfer
  // without "method" is a PUT: an upload's bytes must never go out as a GET.
  static UploadSession fromJson(const base::Json& object);
};

struct AssetDownloads {
  // By path; a later entry of a path replaces an earlier one.
  std::map<QString, FileTransfer> files;
  base::Timestamp expiresAt;

  static AssetDownloads fromJson(const base::Json& object);
};

// One file of a declaration.
struct AssetFileSpec {
  QString path;
  QString contentType;
  std::int64_t bytes = 0;

  // {"path", "contentType", "bytes"}
  base::Json toJson() const;
  friend bool operator==(const AssetFileSpec&, const AssetFileSpec&) = default;
};

class AssetRepository {
 public:
  AssetRepository(std::shared_ptr<ApiClient> api, bool homebrew) : _api(std::move(api)), _homebrew(homebrew) {}

  bool homebrew() const { return _homebrew; }
  // "api/homebrew/assets", or "api/campaigns/<id>/assets".
  QString base(const QString& campaignId) const;

  // The token pictures of the scope, in the service's order.
  QCoro::Task<std::vector<AssetSummary>> list(QString campaignId) const;
  // Declares an asset; a name only when given.
  QCoro::Task<UploadSession> create(QString campaignId, std::vector<AssetFileSpec> files, AssetKind kind, int width,
                                    int height, std::optional<QString> name) const;
  QCoro::Task<> complete(QString campaignId, QString assetId) const;
  QCoro::Task<AssetDownloads> downloads(QString campaignId, QString assetId) const;
  // Deletes the asset; a refusal is the service's `ApiProblem`.
  QCoro::Task<> remove(QString campaignId, QString assetId) const;

  // The declaration body, keys in order: "kind", "width", "height", "files", then "name" when given.
  static base::Json declaration(const std::vector<AssetFileSpec>& files, AssetKind kind, int width, int height,
                                const std::optional<QString>& name);

 private:
  std::shared_ptr<ApiClient> _api;
  bool _homebrew;
};

extern const platform::Provider<std::shared_ptr<const AssetRepository>> assetRepositoryProvider;
extern const platform::Provider<std::shared_ptr<const AssetRepository>> homebrewAssetRepositoryProvider;
// The token pictures of a campaign, by campaign id; invalidated after an upload or a delete.
extern const platform::AsyncFamily<std::vector<AssetSummary>, QString> tokenImagesProvider;
// The token pictures of the user's homebrew; disposed when no page watches it.
extern const platform::AsyncProvider<std::vector<AssetSummary>> homebrewImagesProvider;

}  // namespace app
