/*
 * Tracks the size, last use and users of each asset folder under a cache root, and deletes the
 * longest unused folders once the total passes a limit. Callers mark uses and holds directly in a
 * state guarded by a mutex, while the file work runs as jobs on a single worker thread whose first
 * job loads the index. Changes set a dirty flag; a delayed batch, a trim, an explicit save or the
 * destructor then writes the index file.
 */
#include "vtt_app/assets/asset_cache_index.h"

#include <qcoro/qcorofuture.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "base/json.h"
#include "base/timestamp.h"
#include "tabletop_core/maps/asset_key.h"
#include "vtt_app/assets/seen_map_source.h"

namespace app {

// The jobs share this state with the index object. `total` is the sum of the bytes in `assets`, so
// both change under the same lock. `dirty` means the file is behind the memory. `holds` is never
// saved. `root` is set before the worker starts and only read afterwards, so it needs no lock.
struct AssetCacheIndex::State {
  QString root;
  mutable std::mutex mutex;
  std::int64_t limit = AssetCacheIndex::defaultLimit;
  std::map<QString, AssetCacheIndex::Usage> assets;
  std::map<QString, int> holds;
  std::int64_t total = 0;
  bool dirty = false;
  bool saveScheduled = false;
};

namespace {

constexpr std::int64_t kPartialLeftoverMillis = std::int64_t{24} * 60 * 60 * 1000;
// No cache holds a pebibyte: an index that counts more is broken, and its sums would overflow.
constexpr std::int64_t kMostIndexedBytes = std::int64_t{1} << 50;

std::int64_t cacheNowMillis() { return base::Timestamp::now().millis(); }

bool isCacheAssetFolderName(const QString& name) { return tabletop::isAssetPathSegment(name.toStdString()); }

// One asset folder's bytes and newest change; ".partial-" files older than a day are deleted on the way.
AssetCacheIndex::Usage measureCacheFolder(const QString& folder, std::int64_t now) {
  // A folder without files keeps zero bytes and a last use of zero, which makes it the first to go
  // in a trim.
  AssetCacheIndex::Usage usage;
  for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
    const QFileInfo file(it.next());
    const std::int64_t changed = file.lastModified().toMSecsSinceEpoch();
    if (file.fileName().contains(QLatin1String(".partial-"))) {
      if (now - changed > kPartialLeftoverMillis) QFile::remove(file.filePath());
      // Younger partial files stay on disk but count neither towards the size nor as a use.
      continue;
    }
    usage.bytes += file.size();
    usage.lastUseMillis = std::max(usage.lastUseMillis, changed);
  }
  return usage;
}

// The index file's assets, or none when it is missing or unreadable.
std::optional<std::map<QString, AssetCacheIndex::Usage>> readCacheIndexFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Parsing does not throw here: broken text gives a value that is no object, so the next check
  // rejects it.
  const base::Json json = base::Json::parse(file.readAll().toStdString(), nullptr, false);
  if (!json.is_object() || !json.contains("assets") || !json["assets"].is_object()) return std::nullopt;
  std::map<QString, AssetCacheIndex::Usage> assets;
  std::int64_t total = 0;
  for (const auto& [id, entry] : json["assets"].items()) {
    if (!entry.is_object() || !entry.contains("bytes") || !entry["bytes"].is_number_integer() ||
        !entry.contains("lastUse") || !entry["lastUse"].is_number_integer()) {
      // One malformed entry rejects the whole file. The loader then measures the folders instead
      // of working with a partial count.
      return std::nullopt;
    }
    const QString name = QString::fromStdString(id);
    // The name is later joined to the root and that folder removed with all its content, so only
    // names that pass the asset check get in.
    if (!isCacheAssetFolderName(name)) return std::nullopt;
    const std::int64_t bytes = std::max<std::int64_t>(0, entry["bytes"].get<std::int64_t>());
    // Compared by subtraction so the sum cannot overflow: `total` never exceeds the maximum, so
    // with 10 bytes left an entry of 10 passes and one of 11 is rejected.
    if (bytes > kMostIndexedBytes - total) return std::nullopt;
    total += bytes;
    AssetCacheIndex::Usage usage{bytes, entry["lastUse"].get<std::int64_t>(), {}};
    if (entry.contains("users")) {
      if (!entry["users"].is_array()) return std::nullopt;
      for (const base::Json& user : entry["users"]) {
        if (!user.is_string()) return std::nullopt;
        usage.users.insert(QString::fromStdString(user.get<std::string>()));
      }
    }
    assets[name] = std::move(usage);
  }
  return assets;
}

// The rebuild knows sizes and file dates only: the newest change stands in for the last use, and
// the users are empty.
std::map<QString, AssetCacheIndex::Usage> walkCacheRoot(const QString& root) {
  std::map<QString, AssetCacheIndex::Usage> assets;
  const std::int64_t now = cacheNowMillis();
  // Dot names (the index, upload work folders) are no asset's.
  for (const QString& name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (isCacheAssetFolderName(name)) assets[name] = measureCacheFolder(root + QLatin1Char('/') + name, now);
  }
  return assets;
}

// Has to be the worker's first job, because later ones add to the figures loaded here. The file is
// read outside the lock, so callers can mark uses meanwhile.
void loadCacheIndex(const std::shared_ptr<AssetCacheIndex::State>& state) {
  std::optional<std::map<QString, AssetCacheIndex::Usage>> assets =
      readCacheIndexFile(state->root + QLatin1Char('/') + AssetCacheIndex::fileName);
  const bool rebuilt = !assets;
  if (rebuilt) assets = walkCacheRoot(state->root);
  const std::lock_guard lock(state->mutex);
  // Uses marked while the file was read are newer than what it says.
  for (const auto& [id, usage] : state->assets) {
    // Creates the entry when the file has none, so an asset first used during the load is kept.
    auto& loaded = (*assets)[id];
    loaded.lastUseMillis = std::max(loaded.lastUseMillis, usage.lastUseMillis);
    loaded.bytes += usage.bytes;
    loaded.users.insert(usage.users.begin(), usage.users.end());
  }
  state->assets = std::move(*assets);
  state->total = 0;
  for (const auto& [id, usage] : state->assets) state->total += usage.bytes;
  // Makes the next write store the rebuilt index. Otherwise the flag is left alone, since a use
  // marked during the load may have set it.
  if (rebuilt) state->dirty = true;
}

void writeCacheIndex(const std::shared_ptr<AssetCacheIndex::State>& state) {
  base::Json assets = base::Json::object();
  {
    const std::lock_guard lock(state->mutex);
    if (!state->dirty) return;
    for (const auto& [id, usage] : state->assets) {
      base::Json entry = {{"bytes", usage.bytes}, {"lastUse", usage.lastUseMillis}};
      if (!usage.users.empty()) {
        base::Json users = base::Json::array();
        for (const QString& user : usage.users) users.push_back(user.toStdString());
        entry["users"] = std::move(users);
      }
      assets[id.toStdString()] = std::move(entry);
    }
    // Cleared together with taking the copy and before the slow write, so a change made during the
    // write sets it again and is saved next time.
    state->dirty = false;
  }
  const base::Json json = {{"assets", assets}};
  const QString failed = writeAssetCacheFile(state->root + QLatin1Char('/') + AssetCacheIndex::fileName,
                                             QByteArray::fromStdString(json.dump()));
  if (!failed.isEmpty()) {
    const std::lock_guard lock(state->mutex);
    state->dirty = true;  // the next batch tries again
  }
}

// Does nothing up to the limit. Beyond it, folders go from the longest unused until the total is
// at most nine tenths of the limit, so the next small growth does not trim again. Recently used or
// held folders stay, even if the total then remains above the target.
void trimCache(const std::shared_ptr<AssetCacheIndex::State>& state) {
  std::vector<std::pair<std::int64_t, QString>> oldestFirst;
  std::int64_t target = 0;
  const std::int64_t recent = cacheNowMillis() - std::chrono::milliseconds(AssetCacheIndex::recentUse).count();
  {
    const std::lock_guard lock(state->mutex);
    if (state->total <= state->limit) return;
    // Dividing first avoids overflow with a very large limit and rounds down: 1005 gives 100 * 9 =
    // 900.
    target = state->limit / 10 * 9;
    for (const auto& [id, usage] : state->assets) {
      if (usage.lastUseMillis < recent) oldestFirst.emplace_back(usage.lastUseMillis, id);
    }
  }
  std::sort(oldestFirst.begin(), oldestFirst.end());
  for (const auto& [lastUse, id] : oldestFirst) {
    {
      const std::lock_guard lock(state->mutex);
      // The lock is released while a folder is deleted, so the total is read afresh for each
      // candidate.
      if (state->total <= target) break;
      const auto found = state->assets.find(id);
      // A read may have started, or used the folder, since the list was made.
      if (found == state->assets.end() || found->second.lastUseMillis >= recent || state->holds.count(id)) continue;
      state->total -= found->second.bytes;
      state->assets.erase(found);
      state->dirty = true;
    }
    QDir(state->root + QLatin1Char('/') + id).removeRecursively();
  }
  writeCacheIndex(state);
}

// Takes the user off every asset and deletes those left with no user, including any that had none
// recorded. Assets that other users share stay.
void forgetCacheUser(const std::shared_ptr<AssetCacheIndex::State>& state, const QString& user) {
  std::vector<QString> gone;
  {
    const std::lock_guard lock(state->mutex);
    for (auto it = state->assets.begin(); it != state->assets.end();) {
      AssetCacheIndex::Usage& usage = it->second;
      usage.users.erase(user);
      if (!usage.users.empty()) {
        ++it;
        continue;
      }
      // The name and size are taken before the erase, which invalidates both references.
      gone.push_back(it->first);
      state->total -= usage.bytes;
      it = state->assets.erase(it);
    }
    state->dirty = true;
  }
  for (const QString& id : gone) QDir(state->root + QLatin1Char('/') + id).removeRecursively();
  writeCacheIndex(state);
}

// The future lives in the coroutine's own frame. Callers queue the job before they come here, so
// the work runs even if the returned task is dropped.
QCoro::Task<> awaitCacheWork(QFuture<void> running) { co_await running; }

// Holds weak pointers, so an index lives only as long as its callers keep it. The map has no lock
// of its own: calls to `of` must not overlap on different threads.
std::map<QString, std::weak_ptr<AssetCacheIndex>>& cacheIndexes() {
  static std::map<QString, std::weak_ptr<AssetCacheIndex>> indexes;
  return indexes;
}

}  // namespace

// The cleaned absolute path is the key, so "cache" and "cache/" share one index. Two indexes on
// one root would count separately and overwrite each other's file.
std::shared_ptr<AssetCacheIndex> AssetCacheIndex::of(const QString& root) {
  const QString key = QDir::cleanPath(QDir(root).absolutePath());
  std::weak_ptr<AssetCacheIndex>& slot = cacheIndexes()[key];
  std::shared_ptr<AssetCacheIndex> index = slot.lock();
  if (!index) {
    index = std::make_shared<AssetCacheIndex>(key);
    slot = index;
  }
  return index;
}

AssetCacheIndex::AssetCacheIndex(QString root) : _state(std::make_shared<State>()) {
  _state->root = std::move(root);
  // One thread runs the jobs in the order they are queued, which puts the load before everything
  // else; without an expiry the thread is kept between jobs.
  _worker.setMaxThreadCount(1);
  _worker.setExpiryTimeout(-1);
  _worker.start([state = _state] { loadCacheIndex(state); });
}

AssetCacheIndex::~AssetCacheIndex() {
  // Queued jobs finish first, so the write below sees their changes and nothing else writes the
  // file at the same time.
  _worker.waitForDone();
  // What the last batch had not written yet.
  writeCacheIndex(_state);
}

// Only stores the number; a lower limit takes effect at the next trim.
void AssetCacheIndex::setLimit(std::int64_t bytes) {
  const std::lock_guard lock(_state->mutex);
  _state->limit = bytes;
}

// May run before the index is loaded: the loader merges the entry made here. It adds no bytes, so
// `total` stays right.
void AssetCacheIndex::used(const QString& assetId, const QString& user) {
  {
    const std::lock_guard lock(_state->mutex);
    Usage& usage = _state->assets[assetId];
    usage.lastUseMillis = cacheNowMillis();
    if (!user.isEmpty()) usage.users.insert(user);
    _state->dirty = true;
  }
  scheduleSave();
}

// Holds are counted: two reads of one asset need two releases before a trim may take it.
void AssetCacheIndex::hold(const QString& assetId) {
  const std::lock_guard lock(_state->mutex);
  ++_state->holds[assetId];
}

void AssetCacheIndex::release(const QString& assetId) {
  const std::lock_guard lock(_state->mutex);
  const auto found = _state->holds.find(assetId);
  // The entry goes at zero because the trim only looks whether one exists. A release without a
  // hold is ignored.
  if (found != _state->holds.end() && --found->second <= 0) _state->holds.erase(found);
}

QCoro::Task<> AssetCacheIndex::grew(const QString& assetId, std::int64_t bytes, const QString& user) {
  // Counted on the worker, after the index is loaded, so the file's figures and this one add up.
  QFuture<void> running = QtConcurrent::run(&_worker, [state = _state, assetId, bytes, user] {
    {
      const std::lock_guard lock(state->mutex);
      Usage& usage = state->assets[assetId];
      usage.bytes += bytes;
      usage.lastUseMillis = cacheNowMillis();
      if (!user.isEmpty()) usage.users.insert(user);
      state->total += bytes;
      state->dirty = true;
    }
    // The asset was stamped just now, so this trim passes over it.
    trimCache(state);
  });
  // The trim writes the index only when the total is over the limit; the timer covers the usual
  // case.
  scheduleSave();
  return awaitCacheWork(std::move(running));
}

// Measures the folder and replaces the old figure, where `grew` adds to it, so repeating it does
// not count bytes twice.
QCoro::Task<> AssetCacheIndex::filled(const QString& assetId, const QString& user) {
  QFuture<void> running = QtConcurrent::run(&_worker, [state = _state, assetId, user] {
    const std::int64_t now = cacheNowMillis();
    const Usage measured = measureCacheFolder(state->root + QLatin1Char('/') + assetId, now);
    {
      const std::lock_guard lock(state->mutex);
      Usage& usage = state->assets[assetId];
      // Only the difference counts: an entry of 300 bytes measured at 500 raises the total by 200.
      state->total += measured.bytes - usage.bytes;
      usage.bytes = measured.bytes;
      usage.lastUseMillis = now;
      if (!user.isEmpty()) usage.users.insert(user);
      state->dirty = true;
    }
    trimCache(state);
  });
  scheduleSave();
  return awaitCacheWork(std::move(running));
}

QCoro::Task<> AssetCacheIndex::trim() {
  QFuture<void> running = QtConcurrent::run(&_worker, [state = _state] { trimCache(state); });
  return awaitCacheWork(std::move(running));
}

QCoro::Task<> AssetCacheIndex::forgetUser(QString user) {
  QFuture<void> running = QtConcurrent::run(&_worker, [state = _state, user = std::move(user)] { forgetCacheUser(state, user); });
  return awaitCacheWork(std::move(running));
}

// Queued behind the jobs already waiting, so it includes their changes; it writes nothing when
// nothing changed.
QCoro::Task<> AssetCacheIndex::save() {
  QFuture<void> running = QtConcurrent::run(&_worker, [state = _state] { writeCacheIndex(state); });
  return awaitCacheWork(std::move(running));
}

std::optional<AssetCacheIndex::Usage> AssetCacheIndex::usageOf(const QString& assetId) const {
  const std::lock_guard lock(_state->mutex);
  const auto found = _state->assets.find(assetId);
  if (found == _state->assets.end()) return std::nullopt;
  // Returns a copy, which stays valid once the lock is released.
  return found->second;
}

// Zero until the worker has loaded the index.
std::int64_t AssetCacheIndex::total() const {
  const std::lock_guard lock(_state->mutex);
  return _state->total;
}

void AssetCacheIndex::scheduleSave() {
  {
    const std::lock_guard lock(_state->mutex);
    // A use that comes while a timer is pending is saved by that timer's batch.
    if (_state->saveScheduled) return;
    _state->saveScheduled = true;
  }
  // Uses come with every tile drawn: they reach the file at most once per delay. The timer ends with the index.
  QTimer::singleShot(saveDelay, &_timers, [this] {
    {
      const std::lock_guard lock(_state->mutex);
      // Cleared before the write is queued, so a use arriving from here on starts a new timer and
      // is not missed.
      _state->saveScheduled = false;
    }
    _worker.start([state = _state] { writeCacheIndex(state); });
  });
}

}  // namespace app
