#pragma once
// Pictures stored as assets, through the texture cache: an AssetKey becomes the cache key
// "asset:<source>/<path>", its file is read from the asset source and decoded off the UI thread on first use,
// and each map's manifest is read once and shared.
//
//   AssetTextures textures(source, cache);
//   QFuture<QImage> tile = textures.acquire({"map-1", "tiles/0/0_0.jpg"});
//   tabletop::MapImage map = co_await textures.mapImage("map-1");
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "tabletop_core/maps/asset_key.h"
#include "tabletop_core/maps/map_image.h"
#include "vtt_app/tabletop/assets/directory_asset_source.h"
#include "vtt_app/tabletop/assets/texture_cache.h"

namespace app {

class AssetTextures {
 public:
  // Turns file bytes into a picture; runs on a worker thread, so it must touch nothing shared.
  using Decode = std::function<QImage(const QByteArray&)>;

  // Loads keep the source alive, so they may finish after the cache or this object is gone.
  AssetTextures(std::shared_ptr<DirectoryAssetSource> source, TextureCache& cache, Decode decode = &decodeImage);

  // "asset:<source>/<path>"
  static QString cacheKeyOf(const tabletop::AssetKey& key);

  QFuture<QImage> acquire(const tabletop::AssetKey& key);
  void release(const tabletop::AssetKey& key);
  std::optional<QImage> imageFor(const tabletop::AssetKey& key) const;
  // Whether the key's entry exists and its load failed.
  bool failed(const tabletop::AssetKey& key) const;
  // The cache the pictures are held in, which also holds pictures made on the table (token art).
  TextureCache& cache() const { return _cache; }
  // The source the pictures are read from.
  const std::shared_ptr<DirectoryAssetSource>& source() const { return _source; }

  // The manifest of map `id`, read once and shared; a failed read is forgotten, so the next call reads again.
  QCoro::Task<tabletop::MapImage> mapImage(QString id);

  // The first frame of the picture. Qt's image allocation limit holds: a picture whose header promises more
  // (an 8192 × 8192 RGBA picture is the most) is refused from its header, before anything is decoded.
  // Throws std::runtime_error for bytes that are no readable picture.
  static QImage decodeImage(const QByteArray& bytes);

 private:
  std::shared_ptr<DirectoryAssetSource> _source;
  TextureCache& _cache;
  Decode _decode;
  // Shared with the reads, which may finish after this object is gone.
  std::shared_ptr<QHash<QString, std::shared_ptr<QFuture<tabletop::MapImage>>>> _manifests =
      std::make_shared<QHash<QString, std::shared_ptr<QFuture<tabletop::MapImage>>>>();
};

}  // namespace app
