/*
 * Keeps reference-counted pictures under string keys and makes a missing one by a plain call or a
 * coroutine. The state lives in Core, which running loads share, so a load can finish after the
 * cache is gone. An Entry with an image is loaded, one with an error has failed, and one with
 * neither is still loading. Once the last reference is dropped, release removes an entry without a
 * picture at once, while collect ages a loaded one and removes it later.
 */
#include "vtt_app/tabletop/assets/texture_cache.h"

#include <QFuture>
#include <QPromise>
#include <exception>
#include <utility>

#include "base/errors.h"
#include "platform/state/detached_task.h"

namespace app {

struct TextureCache::Entry {
  std::optional<QImage> image;
  std::exception_ptr error;
  std::shared_ptr<QPromise<QImage>> promise;  // only for entries loaded asynchronously
  QFuture<QImage> future;
  int refs = 0;
  int idle = 0;
};

struct TextureCache::Core {
  using Order = std::list<std::pair<QString, std::shared_ptr<Entry>>>;
  Order order;  // insertion order, the order of collection
  // List iterators survive inserts and the removal of other elements, so they can be stored here;
  // list and hash must change together.
  QHash<QString, Order::iterator> index;
  bool disposed = false;

  std::shared_ptr<Entry> find(const QString& key) const {
    const auto it = index.constFind(key);
    return it == index.constEnd() ? nullptr : (*it)->second;
  }
  void insert(const QString& key, std::shared_ptr<Entry> entry) {
    order.emplace_back(key, std::move(entry));
    index.insert(key, std::prev(order.end()));
  }
  void remove(const QString& key) {
    const auto it = index.find(key);
    if (it == index.end()) return;
    order.erase(*it);
    index.erase(it);
  }
};

TextureCache::TextureCache() : _core(std::make_shared<Core>()) {}

TextureCache::~TextureCache() { dispose(); }

QImage TextureCache::acquire(const QString& key, const Loader& loader) {
  std::shared_ptr<Entry> entry = _core->find(key);
  if (!entry) {
    entry = std::make_shared<Entry>();
    entry->image = loader();
    _core->insert(key, entry);
  }
  // Checked before the count goes up, so a refused call holds nothing. An asynchronous entry whose
  // picture has arrived passes.
  if (!entry->image) throw base::StateError((key + " is loaded asynchronously; use acquireAsync").toStdString());
  ++entry->refs;
  return *entry->image;
}

QFuture<QImage> TextureCache::acquireAsync(const QString& key, const AsyncLoader& loader) {
  std::shared_ptr<Entry> entry = _core->find(key);
  if (!entry) {
    entry = std::make_shared<Entry>();
    entry->promise = std::make_shared<QPromise<QImage>>();
    entry->promise->start();
    entry->future = entry->promise->future();
    // Stored before load is called: the coroutine starts running at once, and a loader that is
    // ready immediately must find its entry under the key.
    _core->insert(key, entry);
    platform::detach(load(_core, key, entry, loader), "Loading a texture", {});
  }
  ++entry->refs;
  if (entry->promise) return entry->future;
  return QtFuture::makeReadyFuture(*entry->image);
}

// The parameters are values so that the coroutine's frame owns them across the wait.
QCoro::Task<> TextureCache::load(std::shared_ptr<Core> core, QString key, std::shared_ptr<Entry> entry,
                                 AsyncLoader loader) {
  std::optional<QImage> image;
  std::exception_ptr error;
  try {
    image = co_await loader();
  } catch (...) {
    error = std::current_exception();
  }
  // Only the entry still stored under the key takes the result: a late load must neither revive a
  // released entry nor mark a newer one for the same key as failed.
  const bool current = !core->disposed && core->find(key) == entry;
  QPromise<QImage>& promise = *entry->promise;
  if (error) {
    if (current) entry->error = error;
    promise.setException(error);
  } else if (current) {
    // Set before the promise finishes, so a holder woken by it already finds the picture with
    // imageFor.
    entry->image = std::move(image);
    promise.addResult(*entry->image);
  } else {
    image.reset();
    promise.setException(
        std::make_exception_ptr(base::StateError((key + " was released while it loaded").toStdString())));
  }
  promise.finish();
}

void TextureCache::release(const QString& key) {
  const std::shared_ptr<Entry> entry = _core->find(key);
  // An extra release of an entry nobody holds changes nothing: below zero it would never be collected.
  if (!entry || entry->refs <= 0) return;
  if (--entry->refs > 0) return;
  // Without a picture there is nothing to reuse, and forgetting a failure lets the next
  // acquireAsync load again.
  if (!entry->image) {
    _core->remove(key);
  } else {
    entry->idle = 0;
  }
}

std::optional<QImage> TextureCache::imageFor(const QString& key) const {
  const std::shared_ptr<Entry> entry = _core->find(key);
  return entry ? entry->image : std::nullopt;
}

bool TextureCache::failed(const QString& key) const {
  const std::shared_ptr<Entry> entry = _core->find(key);
  return entry && entry->error;
}

void TextureCache::collect() {
  for (auto it = _core->order.begin(); it != _core->order.end();) {
    Entry& entry = *it->second;
    // idle rises only while nobody holds the entry: passes 1 to 4 keep it, and in the fifth 5 > 4
    // removes it.
    if (entry.refs == 0 && ++entry.idle > idlePasses) {
      // The hash goes first, since the key is read from the list node that erase destroys.
      _core->index.remove(it->first);
      it = _core->order.erase(it);
    } else {
      ++it;
    }
  }
}

int TextureCache::length() const {
  int count = 0;
  for (const auto& [key, entry] : _core->order) count += entry->refs > 0 ? 1 : 0;
  return count;
}

int TextureCache::loading() const {
  int count = 0;
  for (const auto& [key, entry] : _core->order) count += entry->refs > 0 && !entry->image && !entry->error ? 1 : 0;
  return count;
}

qint64 TextureCache::bytes() const {
  qint64 total = 0;
  for (const auto& [key, entry] : _core->order) {
    // Widened before multiplying, so the product is not limited to int.
    if (entry->refs > 0 && entry->image) total += qint64(entry->image->width()) * entry->image->height() * 4;
  }
  return total;
}

void TextureCache::dispose() {
  // Running loads share the Core and see this flag when they finish. A second call changes
  // nothing, as when the destructor follows an explicit dispose.
  _core->disposed = true;
  _core->index.clear();
  _core->order.clear();
}

bool TextureCache::isDisposed() const { return _core->disposed; }

}  // namespace app
