/*
 * Gathers the hall's shared services into one value: three come from providers, the map previews
 * from their own helper, the zone from the system.
 */
#include "vtt_app/hall/hall_services.h"

#include "vtt_app/api/api_providers.h"

namespace app {

HallServices HallServices::of(platform::ProviderContainer& container) {
  return HallServices{.http = container.read(httpClientProvider),
                      .covers = container.read(coverImagesProvider),
                      .clock = container.read(platform::clockProvider),
                      .previews = mapPreviewWatchOf(container),
                      .zone = LocalZone::system()};
}

}  // namespace app
