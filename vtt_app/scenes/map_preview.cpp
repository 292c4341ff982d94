/*
 * Fetches a map's preview in two reads from the campaign's asset source: first the manifest, then
 * the tile that the manifest names as the preview. The provider wraps this per map and campaign,
 * and the watch turns it into a plain callback for widgets.
 */
#include "vtt_app/scenes/map_preview.h"

#include "base/errors.h"
#include "base/json_parse.h"
#include "tabletop_core/maps/map_image.h"
#include "vtt_app/assets/asset_sources.h"
#include "vtt_app/tabletop/assets/directory_asset_source.h"

namespace app {

QCoro::Task<QByteArray> mapPreviewOf(std::shared_ptr<DirectoryAssetSource> source, QString assetId) {
  const std::string id = assetId.toStdString();
  const QByteArray manifest = co_await source->read(tabletop::AssetKey(id, "manifest.json"));
  const base::Json json = base::parseJson(std::string_view(manifest.constData(), static_cast<std::size_t>(manifest.size())), 16,
                                          "The map manifest");
  // Checked before the manifest's reader, which is given an object.
  if (!json.is_object()) throw base::FormatError("The map manifest is no JSON object.");
  // Tile paths come from the manifest's own reader, which allows only plain file extensions.
  const tabletop::MapImage map = tabletop::MapImage::fromJson(json);
  co_return co_await source->read(tabletop::AssetKey(id, map.pathOf(map.previewTile())));
}

const platform::AsyncFamily<QByteArray, MapPreviewKey> mapPreviewProvider{
    [](platform::Ref& ref, const MapPreviewKey& key) -> QCoro::Task<QByteArray> {
      std::shared_ptr<DirectoryAssetSource> source = ref.watch(campaignAssetsProvider(key.campaignId));
      // Returns the task without waiting in the lambda, so the key isn't used after the call; the
      // task has its own copy of the id.
      return mapPreviewOf(std::move(source), key.assetId);
    }};

MapPreviewWatch mapPreviewWatchOf(platform::ProviderContainer& container) {
  return [&container](const MapPreviewKey& key, std::function<void(const QByteArray&)> onBytes) {
    return container.listen(
        mapPreviewProvider(key),
        [onBytes = std::move(onBytes)](const platform::AsyncValue<QByteArray>& preview) {
          // Loading and failure carry no value, so they pass silently.
          if (preview.value()) onBytes(*preview.value());
        },
        {.fireImmediately = true});
  };
}

}  // namespace app
