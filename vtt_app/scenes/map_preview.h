#pragma once
// The preview of a campaign's map without opening a table: the bytes of the single tile of the coarsest
// level of its pyramid, read from the asset's manifest through the campaign's asset cache, so a thumbnail
// costs at most the manifest and that one tile. One value per map, shared by every page that shows it.
//
//   _sub = container.listen(mapPreviewProvider({assetId, campaignId}), show, {.fireImmediately = true});
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "platform/state/state.h"

namespace app {

class DirectoryAssetSource;

struct MapPreviewKey {
  QString assetId;
  QString campaignId;
  friend bool operator==(const MapPreviewKey&, const MapPreviewKey&) = default;
};

// The preview tile's bytes of the map `assetId` in `source`. Throws what the source throws, and
// base::FormatError for a manifest that is no JSON object or no readable map manifest.
QCoro::Task<QByteArray> mapPreviewOf(std::shared_ptr<DirectoryAssetSource> source, QString assetId);

extern const platform::AsyncFamily<QByteArray, MapPreviewKey> mapPreviewProvider;

// Watches a map's preview bytes: calls back with them once they are there, for as long as the subscription
// lives; a failure calls nothing, so the caller keeps its placeholder.
using MapPreviewWatch =
    std::function<platform::Subscription(const MapPreviewKey& key, std::function<void(const QByteArray&)> onBytes)>;
// The watch over `container`'s `mapPreviewProvider`; the container must outlive the subscriptions.
MapPreviewWatch mapPreviewWatchOf(platform::ProviderContainer& container);

}  // namespace app

template <>
struct std::hash<app::MapPreviewKey> {
  std::size_t operator()(const app::MapPreviewKey& key) const noexcept {
    return std::hash<QString>()(key.assetId) * 31 + std::hash<QString>()(key.campaignId);
  }
};
