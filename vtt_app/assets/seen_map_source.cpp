/*
 * Reads the files of a scene's seen map, its manifest and tiles, from the asset folder on disk or
 * else from the service, and stores what it fetched. Reads of one key that overlap share a single
 * fetch. While the service answers "map.preparing" a fetch waits and asks again, until `dispose`
 * ends the wait with SeenMapSourceClosed. The coroutines hold the shared state rather than the
 * source, so a read in progress may outlive the object that began it.
 */
#include "vtt_app/assets/seen_map_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <unordered_map>

#include "platform/state/clock.h"
#include "platform/state/completion.h"
#include "tabletop_core/maps/seen_tiles.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/api/api_path.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/tabletop/assets/directory_asset_source.h"
#include "vtt_app/tabletop/assets/worker_task.h"

namespace app {

// It has no lock: the functions handed to workers capture paths and bytes, and none of them
// touches this state.
struct SeenMapSource::State {
  std::shared_ptr<const ApiClient> api;
  QString campaignId;
  std::shared_ptr<platform::Clock> clock;
  bool disposed = false;
  // One entry for each key being fetched, from just before the request until its result is known.
  // Later readers of the key wait on the entry.
  std::unordered_map<tabletop::AssetKey, std::shared_ptr<platform::Completion<QByteArray>>> pending;
  // The waits for "map.preparing" in progress, ended at once by `dispose`.
  std::set<std::shared_ptr<platform::Completion<>>> waits;
  // The keys whose "map.preparing" has been logged: the log's tail must not fill with one every 2 s.
  std::set<std::string> preparingLogged;
};

namespace {

// The file's bytes, or none when it is not there.
std::optional<QByteArray> readSeenFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    // Only a file that does not exist counts as not cached. One that exists but cannot be opened
    // throws, so a disk fault is not hidden behind a new download.
    if (!QFileInfo::exists(path)) return std::nullopt;
    throw std::runtime_error(("Could not read " + path + ": " + file.errorString()).toStdString());
  }
  QByteArray bytes = file.readAll();
  // `readAll` has no way to report an error in its result, so a read that broke off would
  // otherwise pass for a complete file.
  if (file.error() != QFileDevice::NoError) {
    throw std::runtime_error(("Could not read " + path + ": " + file.errorString()).toStdString());
  }
  return bytes;
}

// The scene id, the second segment of "seen/<scene>/...".
std::string seenSceneOf(const std::string& path) {
  // For "seen/abc/x" the slashes are at 4 and 8, so 8 - 4 - 1 = 3 characters from 5 on give "abc".
  // Without a second slash the rest of the path is taken; without any the result is empty.
  const std::size_t start = path.find('/');
  if (start == std::string::npos) return {};
  const std::size_t end = path.find('/', start + 1);
  return path.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

QString seenRequestPath(const QString& campaignId, const tabletop::AssetKey& key, const tabletop::SeenMapKeyParts& parts) {
  const QString asset = QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(key.source())));
  QString path = QStringLiteral("api/campaigns/") + pathSegment(campaignId) + QStringLiteral("/scenes/") +
                 pathSegment(QString::fromStdString(parts.map)) + QStringLiteral("/map/");
  // A key without a tile means the manifest, which is requested without a revision.
  if (!parts.tile) return path + QStringLiteral("manifest?asset=") + asset;
  const tabletop::TileId& tile = *parts.tile;
  return path + QStringLiteral("tiles/%1/%2_%3.%4?asset=%5&rev=%6")
                    .arg(tile.level)
                    .arg(tile.x)
                    .arg(tile.y)
                    .arg(QString::fromStdString(parts.format), asset)
                    .arg(parts.rev);
}

// Stores a fetched file and, for a tile, drops its other revisions.
bool storeSeenFile(const QString& file, const QByteArray& bytes, bool tile) {
  // Runs in a worker. Pruning comes after the write has succeeded, so a failed write leaves the
  // older revisions in place. The returned true carries no information, since failures are thrown.
  const QString failed = writeAssetCacheFile(file, bytes);
  if (!failed.isEmpty()) throw std::runtime_error(("Could not write " + file + ": " + failed).toStdString());
  if (tile) SeenMapSource::pruneOlder(file);
  return true;
}

// The wait ends when the timer fires or when `dispose` settles the same completion. The check of
// `disposed` afterwards tells the two apart.
QCoro::Task<> waitSeenRetry(std::shared_ptr<SeenMapSource::State> state) {
  auto tick = std::make_shared<platform::Completion<>>();
  state->waits.insert(tick);
  const platform::Timer timer = state->clock->singleShot(SeenMapSource::retryDelay, [tick] { tick->settle(); });
  co_await tick->wait();
  state->waits.erase(tick);
  if (state->disposed) throw SeenMapSourceClosed();
}

QCoro::Task<QByteArray> getSeenBytes(std::shared_ptr<SeenMapSource::State> state, tabletop::AssetKey key, QString path) {
  for (;;) {
    if (state->disposed) throw SeenMapSourceClosed();
    // A flag carries the decision out of the handler, because C++ does not allow `co_await` inside
    // a catch block.
    bool preparing = false;
    try {
      const ApiQuietProblem quiet = [state, text = key.toString()](const ApiProblem& problem) {
        // `insert` reports true only for a key that is new to the set, so the first
        // "map.preparing" of a key is logged and its repeats are quiet. Other problems are never
        // quiet here.
        return problem.code() == QLatin1String("map.preparing") && !state->preparingLogged.insert(text).second;
      };
      co_return co_await state->api->getBytes(path, {}, quiet);
    } catch (const ApiProblem& problem) {
      // The code is tested before the status, so a "map.preparing" answer is retried whatever its
      // status. There is no limit on the number of tries.
      if (problem.code() == QLatin1String("map.preparing")) {
        preparing = true;
      } else if (problem.status() == 404) {
        throw AssetNotFoundException(key);
      } else {
        throw;
      }
    }
    if (preparing) co_await waitSeenRetry(state);
  }
}

QCoro::Task<QByteArray> fetchSeen(std::shared_ptr<SeenMapSource::State> state, tabletop::AssetKey key,
                                  tabletop::SeenMapKeyParts parts, QString file) {
  const QByteArray bytes = co_await getSeenBytes(state, key, seenRequestPath(state->campaignId, key, parts));
  const std::function<bool()> store = [file, bytes, tile = parts.tile.has_value()] {
    return storeSeenFile(file, bytes, tile);
  };
  // The bytes are returned only after they are stored, so a failed write fails the read as well.
  co_await inWorker(store);
  co_return bytes;
}

QCoro::Task<QByteArray> readSeen(std::shared_ptr<SeenMapSource::State> state, tabletop::AssetKey key,
                                 QString assetFolder) {
  if (state->disposed) throw SeenMapSourceClosed();
  // Every part is checked before a file is named: a scene id like ".." or "a\b" never reaches the disk.
  DirectoryAssetSource::checkSegment(seenSceneOf(key.path()));
  const std::optional<tabletop::SeenMapKeyParts> parts = tabletop::SeenMapKeys::parse(key);
  if (!parts) throw AssetNotFoundException(key);
  const QString file = assetFolder + QLatin1Char('/') + QString::fromStdString(key.path());
  const std::function<std::optional<QByteArray>()> read = [file] { return readSeenFile(file); };
  const std::optional<QByteArray> cached = co_await inWorker(read);
  if (cached) co_return *cached;
  // Looked up only after the disk read, during which another read may have begun the fetch.
  // Between this lookup and the `emplace` nothing is awaited, so no other coroutine on this thread
  // can slip in and start a second one.
  if (const auto pending = state->pending.find(key); pending != state->pending.end()) {
    // A copy of the pointer keeps the completion alive after the fetching read erases its entry.
    const std::shared_ptr<platform::Completion<QByteArray>> shared = pending->second;
    co_return co_await shared->wait();
  }
  auto fetch = std::make_shared<platform::Completion<QByteArray>>();
  state->pending.emplace(key, fetch);
  std::exception_ptr failure;
  QByteArray bytes;
  try {
    bytes = co_await fetchSeen(state, key, *parts, file);
  } catch (...) {
    failure = std::current_exception();
  }
  // Erased on success and failure alike, and before the waiters are told. A reader that tries
  // again after a failure thus starts a new fetch instead of joining the finished one.
  state->pending.erase(key);
  if (failure) {
    fetch->fail(failure);
    std::rethrow_exception(failure);
  }
  fetch->settle(bytes);
  co_return bytes;
}

}  // namespace

// Returns an empty string on success, otherwise the reason. The bytes go to a partial file beside
// the target and are renamed at the end, so the target's name never stands for a half-written
// file.
QString writeAssetCacheFile(const QString& target, const QByteArray& bytes) {
  if (!QDir().mkpath(QFileInfo(target).absolutePath())) return QStringLiteral("cannot make the folder");
  // A name nobody can guess, so no other process can plant the file that is renamed in.
  const QString partial = target + QStringLiteral(".partial-") + QString::number(QRandomGenerator::system()->generate());
  QFile file(partial);
  // QFile buffers its writes, so an error such as a full disk may show only at the flush.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
    // Saved first, because removing the file can replace the error text.
    const QString error = file.errorString();
    file.remove();
    return error;
  }
  file.close();
  // QFile::rename refuses to replace an existing file.
  QFile::remove(target);
  if (!QFile::rename(partial, target)) {
    QFile::remove(partial);
    return QStringLiteral("cannot rename the file");
  }
  return {};
}

SeenMapSource::SeenMapSource(std::shared_ptr<const ApiClient> api, QString campaignId,
                             std::shared_ptr<platform::Clock> clock)
    : _state(std::make_shared<State>()) {
  _state->api = std::move(api);
  _state->campaignId = std::move(campaignId);
  // Without a clock from the caller, the system's clock times the retries.
  _state->clock = clock ? std::move(clock) : std::make_shared<platform::SystemClock>();
}

SeenMapSource::~SeenMapSource() { dispose(); }

QCoro::Task<QByteArray> SeenMapSource::read(tabletop::AssetKey key, QString assetFolder) {
  // Passes the state and not `this`, so the coroutine does not depend on the source's lifetime.
  return readSeen(_state, std::move(key), std::move(assetFolder));
}

void SeenMapSource::dispose() {
  _state->disposed = true;
  // The set is emptied before anything is settled, since a resumed wait erases itself from `waits`
  // and would disturb the loop. It also makes a second call harmless.
  const auto waits = std::exchange(_state->waits, {});
  for (const auto& wait : waits) wait->settle();
}

void SeenMapSource::pruneOlder(const QString& file) {
  const QFileInfo info(file);
  const QString name = info.fileName();
  const qsizetype at = name.indexOf(QLatin1Char('@'));
  // A name without "@" carries no revision, so there is nothing to prune.
  if (at < 0) return;
  const QString prefix = name.left(at + 1);
  const QDir folder = info.dir();
  const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& entry : entries) {
    // Partial files are left alone, as another write may still be about to rename one.
    if (entry == name || !entry.startsWith(prefix) || entry.contains(QLatin1String(".partial-"))) continue;
    if (!QFile::remove(folder.filePath(entry))) return;
  }
}

}  // namespace app
