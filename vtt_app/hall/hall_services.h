#pragma once
// What the hall's views share, read once from the container: the HTTP client for faces, the cover cache,
// the clock and the computer's zone for the date wording.
//
//   auto* card = new CampaignCard(HallServices::of(container), campaign, grid);
#include <QNetworkAccessManager>
#include <memory>

#include "base/timestamp.h"
#include "platform/state/clock.h"
#include "platform/state/state.h"
#include "vtt_app/api/cover_images.h"
#include "vtt_app/hall/hall_dates.h"
#include "vtt_app/scenes/map_preview.h"

namespace app {

struct HallServices {
  std::shared_ptr<QNetworkAccessManager> http = nullptr;  // none: no faces are loaded
  std::shared_ptr<CoverImages> covers = nullptr;          // none: every cover is the letter cover
  std::shared_ptr<platform::Clock> clock = nullptr;
  MapPreviewWatch previews = nullptr;  // none: a fallback map shows no preview
  LocalZone zone = LocalZone::system();

  base::Timestamp now() const { return clock->now(); }

  static HallServices of(platform::ProviderContainer& container);
};

}  // namespace app
