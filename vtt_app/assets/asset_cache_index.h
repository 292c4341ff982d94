#pragma once
// What keeps the asset cache under its bound: each asset folder's bytes and last use, held in memory and in
// "<root>/.cache-index.json" (a dot name, which no asset id can take). The file is read on the cache's
// worker thread when the index is made, and rebuilt there by one walk of the root when it is missing or
// unreadable; later changes are written back in batches on the same worker.
//
//   std::shared_ptr<AssetCacheIndex> index = AssetCacheIndex::of(root);
//   index->used(assetId);                           // a file read from disk: memory only, no file access
//   platform::detach(index->grew(assetId, bytes));  // a download: trims on the worker past the bound
//
// Trimming deletes whole asset folders, least recently used first, until the cache is down to 90 % of its
// bound; it never takes a folder used in the last 10 minutes (an open table's map stays) or one that a
// pending read holds. A dropped file is simply downloaded again on its next read. The walk also deletes
// ".partial-" files inside asset folders that are older than a day: a write cut short by a crash leaves one.
//
// The cache is shared by everyone who signs in on this computer account, so each folder also lists the
// users who read or wrote it. A deleted account's folders go (`forgetUser`) unless another user listed
// them; a folder that lists nobody (from before users were listed, or a rebuilt index) goes too, since it
// may be that user's and costs anyone else only a download.
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>

namespace app {

class AssetCacheIndex {
 public:
  static constexpr std::int64_t defaultLimit = std::int64_t{2} << 30;  // 2 GiB
  static constexpr std::chrono::minutes recentUse{10};
  static constexpr std::chrono::milliseconds saveDelay{2000};
  static constexpr char fileName[] = ".cache-index.json";

  // The one index of `root` in this process, made on first use; all sources over one root share it.
  static std::shared_ptr<AssetCacheIndex> of(const QString& root);

  explicit AssetCacheIndex(QString root);
  ~AssetCacheIndex();
  AssetCacheIndex(const AssetCacheIndex&) = delete;
  AssetCacheIndex& operator=(const AssetCacheIndex&) = delete;

  // The bound in bytes; tests set it lower.
  void setLimit(std::int64_t bytes);

  // A file of the asset was read from disk: marks its use (by `user`, unless empty) in memory.
  void used(const QString& assetId, const QString& user = {});
  // Keeps the asset's folder from being trimmed while a read of it is pending; counted.
  void hold(const QString& assetId);
  void release(const QString& assetId);

  // `bytes` were written into the asset's folder; trims on the worker when that takes the cache past its bound.
  QCoro::Task<> grew(const QString& assetId, std::int64_t bytes, const QString& user = {});
  // The asset's folder came whole (an adopted upload): measured on the worker, then trimmed as above.
  QCoro::Task<> filled(const QString& assetId, const QString& user = {});
  // The account `user` is gone: deletes every folder no other user is listed on, takes `user` off the
  // others' lists and writes the index. Run once no table reads the cache (after signing out).
  QCoro::Task<> forgetUser(QString user);
  // Trims on the worker now if the cache is past its bound.
  QCoro::Task<> trim();
  // Writes the index file on the worker after everything queued there before.
  QCoro::Task<> save();

  struct Usage {
    std::int64_t bytes = 0;
    std::int64_t lastUseMillis = 0;
    std::set<QString> users;  // who read or wrote it on this computer; empty when not known
  };
  std::optional<Usage> usageOf(const QString& assetId) const;
  std::int64_t total() const;

  struct State;

 private:
  void scheduleSave();

  std::shared_ptr<State> _state;
  QObject _timers;      // the context of the save timer
  QThreadPool _worker;  // one thread: the load, the trims and the writes run in order
};

}  // namespace app
