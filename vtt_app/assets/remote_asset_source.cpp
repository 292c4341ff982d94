/*
 * Serves asset files from a cache folder on disk and fetches those that are missing from the
 * service. A read tries the disk, and on a miss gets the asset's signed addresses, downloads the
 * one file, stores it and returns its bytes. The cache index is told of each use and each growth,
 * and a hold keeps a folder from being trimmed under a running read. A whole asset can also come
 * in at once, through a work folder that is filled elsewhere and then adopted. Reads overlap at
 * every co_await, so the shared address map and index are checked again after a wait.
 */
#include "vtt_app/assets/remote_asset_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtConcurrent>
#include <qcoro/qcorofuture.h>
#include <functional>
#include <stdexcept>

#include "base/errors.h"
#include "base/timestamp.h"
#include "tabletop_core/maps/seen_tiles.h"
#include "vtt_app/api/http_transfer.h"
#include "platform/state/detached_task.h"
#include "vtt_app/assets/asset_cache_index.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/assets/asset_uploader.h"
#include "vtt_app/assets/seen_map_source.h"
#include "vtt_app/tabletop/assets/local_asset_library.h"
#include "vtt_app/tabletop/assets/worker_task.h"

namespace app {

namespace {

// The most bytes one download may bring, 64 MiB or 67,108,864 bytes.
constexpr qint64 kMaxAssetFileBytes = qint64{64} * 1024 * 1024;
// Shared by newWorkFolder and adopt: adopt refuses any folder whose name does not start with it.
constexpr char kWorkFolderPrefix[] = ".partial-upload-";

// Keeps an asset's folder from being trimmed while a read of it runs.
class CacheFolderHold {
 public:
  // Hold and release are tied to the object's life, so a read that throws releases its folder too.
  // The body uses the members because the parameters have been moved from.
  CacheFolderHold(std::shared_ptr<AssetCacheIndex> index, QString assetId)
      : _index(std::move(index)), _assetId(std::move(assetId)) {
    _index->hold(_assetId);
  }
  ~CacheFolderHold() { _index->release(_assetId); }
  // A copy would release the same hold a second time.
  CacheFolderHold(const CacheFolderHold&) = delete;
  CacheFolderHold& operator=(const CacheFolderHold&) = delete;

 private:
  std::shared_ptr<AssetCacheIndex> _index;
  QString _assetId;
};

}  // namespace

// The source of seen maps may be null; read then treats every key as an ordinary file.
RemoteAssetSource::RemoteAssetSource(RootResolver resolver, QString campaignId,
                                     std::shared_ptr<QNetworkAccessManager> http,
                                     std::shared_ptr<const AssetRepository> repository,
                                     std::shared_ptr<SeenMapSource> seenMaps, User user)
    : DirectoryAssetSource(std::move(resolver)),
      _campaignId(std::move(campaignId)),
      _http(std::move(http)),
      _repository(std::move(repository)),
      _seenMaps(std::move(seenMaps)),
      _user(std::move(user)) {}

QCoro::Task<QByteArray> RemoteAssetSource::read(tabletop::AssetKey key) {
  if (_seenMaps && tabletop::SeenMapKeys::owns(key)) {
    // The local pointer keeps the source alive while this read is suspended.
    const std::shared_ptr<SeenMapSource> seen = _seenMaps;
    const QString assetId = QString::fromStdString(key.source());
    const QString folder = co_await folderOf(assetId);
    // The seen copies live in the map's folder: their use keeps it, though their bytes are counted only
    // when a walk rebuilds the index.
    const std::shared_ptr<AssetCacheIndex> index = co_await cacheIndex();
    const CacheFolderHold hold(index, assetId);
    QByteArray bytes = co_await seen->read(std::move(key), folder);
    index->used(assetId, userNow());
    co_return bytes;
  }
  checkKey(key);
  const QString assetId = QString::fromStdString(key.source());
  const std::shared_ptr<AssetCacheIndex> index = co_await cacheIndex();
  // Stays in force through the download below, so the folder is not trimmed between the miss and
  // the write.
  const CacheFolderHold hold(index, assetId);
  bool missing = false;
  try {
    QByteArray bytes = co_await DirectoryAssetSource::read(key);
    index->used(assetId, userNow());
    co_return bytes;
  } catch (const AssetNotFoundException&) {
    // A co_await is not allowed inside a catch block, so the miss is only noted here and the
    // download starts after it. Other failures pass through to the caller.
    missing = true;
  }
  if (missing) co_return co_await download(std::move(key), false);
  co_return QByteArray();
}

// Made on first use. Another reader may have set the index while root() was awaited, hence the
// second test: all readers keep the first one.
QCoro::Task<std::shared_ptr<AssetCacheIndex>> RemoteAssetSource::cacheIndex() {
  if (!_index) {
    const QString folder = co_await root();
    if (!_index) _index = AssetCacheIndex::of(folder);
  }
  co_return _index;
}

// Lets concurrent readers of one asset share a single address request. The reader that finds no
// entry makes the request and returns its answer without checking the expiry, so the loop ends
// even when the service hands out short-lived addresses; the others wait for the entry and check
// it.
QCoro::Task<AssetDownloads> RemoteAssetSource::urlsFor(QString assetId) {
  for (;;) {
    const auto found = _urls.find(assetId);
    if (found == _urls.end()) {
      // Stored before the request goes out, so readers arriving meanwhile wait for this one.
      auto request = std::make_shared<platform::Completion<AssetDownloads>>();
      _urls.emplace(assetId, request);
      const std::shared_ptr<const AssetRepository> repository = _repository;
      try {
        AssetDownloads fresh = co_await repository->downloads(_campaignId, assetId);
        request->settle(fresh);
        co_return fresh;
      } catch (...) {
        // Removed before the waiters are woken, so one that asks again starts a new request and
        // does not meet the failed one.
        forgetUrls(assetId, request);
        request->fail(std::current_exception());
        throw;
      }
    }
    // Copied out of the map, because the entry may be erased or replaced during the wait and the
    // iterator would then be invalid.
    const PendingUrls request = found->second;
    bool usable = false;
    AssetDownloads known;
    try {
      known = co_await request->wait();
      // Addresses need more than 60 seconds left, given in microseconds: with 59 seconds to go
      // they are dropped and asked for again, which leaves time for the download to start.
      usable = known.expiresAt > base::Timestamp::now().plusMicros(60000000);
    } catch (...) {
      // The reader that made the request reports its failure; this one asks again.
    }
    if (usable) co_return known;
    forgetUrls(assetId, request);
  }
}

// Erases only the very request the caller saw. If two readers wake to the same expired entry and
// the first has already stored a new request, the second must not throw that one away.
void RemoteAssetSource::forgetUrls(const QString& assetId, const PendingUrls& request) {
  const auto found = _urls.find(assetId);
  if (found != _urls.end() && found->second == request) _urls.erase(found);
}

QCoro::Task<QByteArray> RemoteAssetSource::download(tabletop::AssetKey key, bool retried) {
  const QString assetId = QString::fromStdString(key.source());
  const AssetDownloads urls = co_await urlsFor(assetId);
  const auto file = urls.files.find(QString::fromStdString(key.path()));
  // The service's list decides: a path it does not name counts as not found, without a request.
  if (file == urls.files.end()) throw AssetNotFoundException(key);
  const QUrl address = file->second.url;
  // A signed address carries its secret in the query: only the scheme is told.
  if (!AssetUploader::isTransferAddress(address)) {
    throw base::ArgumentError("download address", "is not allowed", address.scheme().toStdString());
  }
  const std::shared_ptr<QNetworkAccessManager> http = _http;
  // A plain GET: the transfer's method and headers are for uploads, and a redirect would take the signed
  // request somewhere the service did not sign.
  QNetworkRequest request(address);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  HttpTransferOptions options{.maxBytes = kMaxAssetFileBytes};
  const HttpOutcome outcome = co_await runHttpTransfer(http->get(request), std::move(options));
  // Without an HTTP answer there is no status, and the error below then says HTTP 0.
  const int status = outcome.status.isValid() ? outcome.status.toInt() : 0;
  // A refused address may have run out early, so the known ones are dropped and new ones asked
  // for, once. A second 403 arrives with retried set and ends in the error below.
  if (status == 403 && !retried) {
    _urls.erase(assetId);
    co_return co_await download(std::move(key), true);
  }
  if (status == 404) throw AssetNotFoundException(key);
  // Both are needed: a transfer can report 200 and still break off, and a partial body must not
  // reach the cache.
  if (outcome.end != HttpEnd::finished || status != 200) {
    throw std::runtime_error("Downloading " + key.toString() + " failed (HTTP " + std::to_string(status) + ")");
  }
  // Awaited before returning, so a failed write fails the read although the bytes have arrived.
  co_await store(key, outcome.body);
  co_return outcome.body;
}

QCoro::Task<> RemoteAssetSource::store(tabletop::AssetKey key, QByteArray bytes) {
  checkKey(key);
  const QString target = co_await folderOf(QString::fromStdString(key.source())) + QLatin1Char('/') +
                         QString::fromStdString(key.path());
  // The write runs on a pool thread with its own copies of the arguments and reports failure as
  // text; an empty text means success. The index hears of the bytes only after that.
  const QString failed = co_await QtConcurrent::run(&writeAssetCacheFile, target, bytes);
  if (!failed.isEmpty()) throw std::runtime_error(("Could not write " + target + ": " + failed).toStdString());
  const std::shared_ptr<AssetCacheIndex> index = co_await cacheIndex();
  // The download does not wait for a trim its bytes set off.
  platform::detach(index->grew(QString::fromStdString(key.source()), bytes.size(), userNow()), "Trimming the asset cache", {});
}

QCoro::Task<QString> RemoteAssetSource::newWorkFolder() {
  const QString base = co_await root();
  QString digits;
  // Two 32-bit numbers, each padded to eight hex digits (42 becomes "0000002a"), give a 16-digit
  // suffix. The folder lies inside the cache root, so adopt can move it with a plain rename.
  for (int i = 0; i < 2; ++i) digits += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
  const QString folder = base + QStringLiteral("/") + QLatin1String(kWorkFolderPrefix) + digits;
  // mkdir, not mkpath, for the folder itself: a name that exists already is never shared.
  if (!QDir().mkpath(base) || !QDir().mkdir(folder)) throw std::runtime_error(("Could not make the folder " + folder).toStdString());
  co_return folder;
}

// Takes over a folder made by newWorkFolder: it becomes the asset's folder, or is deleted if the
// asset already has one. It must be a directory, carry the prefix and lie directly in the cache
// root.
QCoro::Task<> RemoteAssetSource::adopt(QString folder, QString assetId) {
  const QString target = co_await folderOf(assetId);
  const QFileInfo work(folder);
  // Whatever is not one of our work folders is never deleted or moved.
  if (!work.fileName().startsWith(QLatin1String(kWorkFolderPrefix)) ||
      QDir::cleanPath(work.absolutePath()) != QDir::cleanPath(QDir(co_await root()).absolutePath()) || !work.isDir()) {
    throw base::ArgumentError("work folder", "is not allowed", folder.toStdString());
  }
  // Captures copies because it runs on a worker. An existing target wins and false is returned, so
  // the index is not told of a folder that did not change.
  const std::function<bool()> move = [folder, target] {
    if (QFileInfo::exists(target)) {
      QDir(folder).removeRecursively();
      return false;
    }
    if (!QDir().rename(folder, target)) {
      throw std::runtime_error(("Could not move " + folder + " to " + target).toStdString());
    }
    return true;
  };
  const bool moved = co_await inWorker(move);
  if (!moved) co_return;
  const std::shared_ptr<AssetCacheIndex> index = co_await cacheIndex();
  platform::detach(index->filled(assetId, userNow()), "Trimming the asset cache", {});
}

const platform::Provider<DirectoryAssetSource::RootResolver> assetCacheRootProvider{[](platform::Ref&) {
  return LocalAssetLibrary::withoutLeftovers([]() -> QCoro::Task<QString> {
    const QString root =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/asset-cache");
    // Succeeds for a folder that exists already, so the resolver can run repeatedly.
    QDir().mkpath(root);
    co_return root;
  });
}};

// The returned function looks up the session at each call, so it follows a sign-in or sign-out. It
// holds the controller weakly and gives an empty id once that is gone or unmounted, or while
// nobody is signed in.
RemoteAssetSource::User signedInAssetUser(platform::Ref& ref) {
  std::weak_ptr<platform::detail::NotifierBase> auth = ref.read(authProvider.notifier()).weak_from_this();
  return [auth]() -> QString {
    const auto controller = std::static_pointer_cast<AuthController>(auth.lock());
    if (!controller || !controller->mounted()) return {};
    const auto& session = controller->state().value();
    return session && *session ? (*session)->user().id() : QString();
  };
}

}  // namespace app
