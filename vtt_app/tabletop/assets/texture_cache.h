#pragma once
// The table's decoded pictures, counted by reference. A component that draws a picture acquires it and
// releases it when done; a picture nobody holds survives four collection passes (the game runs one per
// frame), so a tile scrolled out and back in is reused without a new load, and goes in the fifth.
//
//   QImage art = cache.acquire("art:goblin", [] { return paintGoblin(); });
//   QFuture<QImage> tile = cache.acquireAsync(key, [=] { return loadTile(key); });
//   ...
//   cache.release(key);
//   cache.collect();  // once per frame
//
// Everything runs on the UI thread; asynchronous loads complete on its event loop. Every asynchronous
// holder of one entry shares its one result.
#include <qcoro/qcorotask.h>

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QString>
#include <functional>
#include <list>
#include <memory>
#include <optional>

namespace app {

class TextureCache {
 public:
  using Loader = std::function<QImage()>;
  using AsyncLoader = std::function<QCoro::Task<QImage>()>;

  // An unreferenced picture is disposed in the collection pass that takes its idle count above this.
  static constexpr int idlePasses = 4;

  TextureCache();
  // Disposes every picture; loads that finish later drop their results.
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The picture under `key`, made by `loader` when there is none (a loader that throws leaves no entry);
  // adds one reference. Throws base::StateError "<key> is loaded asynchronously; use acquireAsync" for an
  // entry still loading or failed.
  QImage acquire(const QString& key, const Loader& loader);
  // The picture under `key`, loaded by `loader` when there is none; adds one reference. The result fails
  // with the load's error, or with base::StateError "<key> was released while it loaded" when every holder
  // let go (or the cache was disposed) before the load finished.
  QFuture<QImage> acquireAsync(const QString& key, const AsyncLoader& loader);
  // Drops one reference; nothing for an unknown key. A loading or failed entry goes at once when its last
  // holder lets go.
  void release(const QString& key);

  std::optional<QImage> imageFor(const QString& key) const;
  bool failed(const QString& key) const;

  // One ageing pass: disposes the pictures unreferenced for more than `idlePasses` passes.
  void collect();

  // Held entries, held entries still loading, and 4 bytes per pixel of the held pictures.
  int length() const;
  int loading() const;
  qint64 bytes() const;

  // Lets go of every picture; loads still running are dropped when they finish.
  void dispose();
  bool isDisposed() const;

 private:
  struct Entry;
  struct Core;
  static QCoro::Task<> load(std::shared_ptr<Core> core, QString key, std::shared_ptr<Entry> entry, AsyncLoader loader);

  std::shared_ptr<Core> _core;
};

}  // namespace app
