#pragma once
// The asset store on the local disk: maps and token pictures imported straight into "<root>/<asset id>".
// An asset is written into "<root>/.partial-<id>-<16 hex>" and appears by one rename when complete, so a
// reader never sees half a map; a failed write deletes its partial folder, and leftovers of an earlier run
// are deleted the first time the root is resolved.
//
//   LocalAssetLibrary library(LocalAssetLibrary::supportFolderRoot());
//   auto [id, map] = co_await library.importMap(path);      // "map-0a1b2c3d4e5f6071"
//   QString token = co_await library.importTokenImage(path);  // "<token id>/image"
//
// Calls must end before the library goes.
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>

#include "tabletop_core/maps/map_image.h"
#include "vtt_app/tabletop/assets/directory_asset_source.h"

namespace app {

struct ImportedMap {
  QString assetId;
  tabletop::MapImage map;
};

class LocalAssetLibrary : public DirectoryAssetSource {
 public:
  // Fills the bytes from a secure random source.
  using RandomBytes = std::function<void(unsigned char* bytes, std::size_t count)>;
  // Writes an asset's files into the partial folder it is given.
  using Create = std::function<QCoro::Task<>(QString partialFolder)>;

  explicit LocalAssetLibrary(RootResolver resolver, RandomBytes random = &secureRandomBytes);

  static void secureRandomBytes(unsigned char* bytes, std::size_t count);
  // The folder "assets" in the application support folder, created when missing.
  static RootResolver supportFolderRoot();
  // Resolves the root, then deletes every folder in it named ".partial-…", one after another and never
  // following a symbolic link; only the run's first resolution of a root sweeps it, later stores on the same
  // root wait for that sweep. A leftover that cannot be deleted is logged and skipped rather than making
  // the whole store unusable for the run; a root that cannot be listed fails the resolution.
  static RootResolver withoutLeftovers(RootResolver resolver);

  QCoro::Task<bool> contains(QString id);
  // A new map id and the pyramid tiled into its folder.
  QCoro::Task<ImportedMap> importMap(QString picture);
  // A new token id whose folder holds "image", the prepared token picture.
  QCoro::Task<QString> importTokenImage(QString picture);
  // Stores the bytes as "<id>/image" unless the asset exists.
  QCoro::Task<> putTokenImage(QString id, QByteArray bytes);
  // Completes when the asset exists, creating it with `create` unless it is there; concurrent calls for one
  // id share one creation (and its failure).
  QCoro::Task<> putIfAbsent(QString id, Create create);

 private:
  // "<kind>-" and 16 lowercase hex digits.
  QString newId(const QString& kind) const;
  QCoro::Task<> createAsset(QString id, Create create);
  static QCoro::Task<> runCreation(LocalAssetLibrary* library, QString id, Create create,
                                   std::shared_ptr<QPromise<bool>> promise);

  RandomBytes _random;
  QHash<QString, std::shared_ptr<QFuture<bool>>> _pending;
};

}  // namespace app
