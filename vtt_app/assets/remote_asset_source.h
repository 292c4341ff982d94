#pragma once
// The local cache of the service's asset files: a folder per asset id under one root. A file already there
// is read from disk; a missing one is fetched through the asset's signed download addresses and written into
// the cache for next time. The addresses are asked once per asset, by one request that every reader of the
// asset waits for, and reused until 60 s before they expire; a 403 asks once more. Asset ids
// become folder names only after the segment rule, so a hostile id never leaves the root. With a seen map
// source (a player's live table) every "seen/" key is that source's. Each folder read or written is listed
// in the cache's index under the user `user` names then (the cache is shared by everyone who signs in on
// this computer account), so a deleted account's folders can be told apart.
//
//   RemoteAssetSource cache(rootResolver, campaignId, http, repository);
//   QByteArray picture = co_await cache.read({assetId.toStdString(), "image"});
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "platform/state/completion.h"
#include "platform/state/state.h"
#include "vtt_app/assets/asset_repository.h"
#include "vtt_app/tabletop/assets/directory_asset_source.h"

namespace app {

class AssetCacheIndex;
class SeenMapSource;

class RemoteAssetSource : public DirectoryAssetSource {
 public:
  // The id of the user signed in now; empty for none.
  using User = std::function<QString()>;

  RemoteAssetSource(RootResolver resolver, QString campaignId, std::shared_ptr<QNetworkAccessManager> http,
                    std::shared_ptr<const AssetRepository> repository, std::shared_ptr<SeenMapSource> seenMaps = nullptr,
                    User user = {});

  QCoro::Task<QByteArray> read(tabletop::AssetKey key) override;
  // Writes a file of an asset into the cache (a finished upload's picture), complete or not at all.
  QCoro::Task<> store(tabletop::AssetKey key, QByteArray bytes);
  // A new, empty upload work folder in the root: ".partial-upload-" and 16 random hexadecimal digits, which
  // the next run's first use of the cache sweeps if this one ends first.
  QCoro::Task<QString> newWorkFolder();
  // Makes a finished work folder the asset's folder; when that folder exists already, the work folder is
  // deleted and the existing one kept. Throws base::ArgumentError ("asset path") for an id that breaks the
  // segment rule, and ("work folder") for a folder that is no work folder of this root, touching nothing.
  QCoro::Task<> adopt(QString folder, QString assetId);

 private:
  using PendingUrls = std::shared_ptr<platform::Completion<AssetDownloads>>;

  QCoro::Task<AssetDownloads> urlsFor(QString assetId);
  QCoro::Task<QByteArray> download(tabletop::AssetKey key, bool retried);
  void forgetUrls(const QString& assetId, const PendingUrls& request);
  QCoro::Task<std::shared_ptr<AssetCacheIndex>> cacheIndex();

  QString _campaignId;
  std::shared_ptr<QNetworkAccessManager> _http;
  std::shared_ptr<const AssetRepository> _repository;
  QString userNow() const { return _user ? _user() : QString(); }

  std::shared_ptr<SeenMapSource> _seenMaps;  // a player's live table only
  User _user;
  std::map<QString, PendingUrls> _urls;
  std::shared_ptr<AssetCacheIndex> _index;  // once the root is known  // per asset: the pending or finished address request
};

// The cache root, "<application data>/asset-cache", made once per run with upload leftovers swept.
extern const platform::Provider<DirectoryAssetSource::RootResolver> assetCacheRootProvider;

// The container's signed-in user, asked at each use; it never keeps the sign-in alive.
RemoteAssetSource::User signedInAssetUser(platform::Ref& ref);

}  // namespace app
