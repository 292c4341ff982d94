#pragma once
// Assets stored as folders under one root: the folder "<root>/<asset id>" holds the asset's files at their
// paths. The root comes from a resolver that runs once; its result, success or failure, is kept.
//
//   DirectoryAssetSource source([]() -> QCoro::Task<QString> { co_return folder; });
//   QByteArray manifest = co_await source.read({"map-1", "manifest.json"});
//
// Keys come from the service and from scenes, so every key is checked before any file is touched: its
// length, and every segment of its id and path by the segment rule (`tabletop::isAssetPathSegment`). A
// players' seen copy, whose name holds "@", is no file of this reader: the seen-map source reads it after
// `tabletop::SeenMapKeys::parse` has checked it part by part.
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "tabletop_core/maps/asset_key.h"

namespace app {

// An asset file that is not there. "AssetNotFoundException: <key>".
class AssetNotFoundException : public std::runtime_error {
 public:
  explicit AssetNotFoundException(tabletop::AssetKey key);
  const tabletop::AssetKey& key() const { return _key; }

 private:
  tabletop::AssetKey _key;
};

class DirectoryAssetSource {
 public:
  using RootResolver = std::function<QCoro::Task<QString>()>;

  explicit DirectoryAssetSource(RootResolver resolver);
  virtual ~DirectoryAssetSource() = default;
  DirectoryAssetSource(const DirectoryAssetSource&) = delete;
  DirectoryAssetSource& operator=(const DirectoryAssetSource&) = delete;

  // Throws base::ArgumentError "asset path" "is not allowed" with the segment.
  static void checkSegment(std::string_view segment);
  // Throws base::ArgumentError "asset path": "is too long" past `AssetKey::maxLength`, else "is not allowed"
  // with the first segment that breaks the rule.
  static void checkKey(const tabletop::AssetKey& key);

  // The root folder, resolved on the first request.
  QCoro::Task<QString> root();
  // "<root>/<id>" (not created); the id must pass the segment rule.
  QCoro::Task<QString> folderOf(QString id);
  // The bytes of "<root>/<source>/<path>", read off the UI thread. Throws AssetNotFoundException for a
  // missing file and std::runtime_error for any other file error.
  virtual QCoro::Task<QByteArray> read(tabletop::AssetKey key);

 private:
  RootResolver _resolver;
  std::shared_ptr<QFuture<QString>> _root;  // none until the first request
};

}  // namespace app
