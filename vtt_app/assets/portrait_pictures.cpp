/*
 * Adapts the provider of token image bytes to the callback a portrait expects, turning each
 * asynchronous state into loaded, failed or loading.
 */
#include "vtt_app/assets/portrait_pictures.h"

#include <utility>

#include "vtt_app/assets/asset_sources.h"

namespace app {

PortraitBytesSource portraitBytesFromAssets() {
  return [](platform::ProviderContainer& container, const QString& assetId, const std::optional<QString>& campaignId,
            std::function<void(const PortraitBytes&)> told) {
    TokenImageKey key{.assetId = assetId, .campaignId = campaignId};
    // The listener reports the present state at once, so a portrait whose bytes are already cached
    // need not wait for a change.
    return container.listen(
        tokenImageBytesProvider(std::move(key)),
        [told = std::move(told)](const platform::AsyncValue<QByteArray>& bytes) {
          // Tested first, so bytes win whenever the state has them.
          if (bytes.hasValue()) {
            told({.state = PortraitBytes::State::loaded, .bytes = bytes.requireValue()});
          } else if (bytes.hasError()) {
            told({.state = PortraitBytes::State::failed});
          } else {
            told({.state = PortraitBytes::State::loading});
          }
        },
        {.fireImmediately = true});
  };
}

}  // namespace app
