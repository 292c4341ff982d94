/*
 * Refuses an empty campaign id on construction, whether or not a time is given.
 */
#include "vtt_app/campaigns/last_played.h"

#include <utility>

#include "base/errors.h"

namespace app {

LastPlayed::LastPlayed(QString campaignId, std::optional<RecordTime> playedAt)
    : _campaignId(std::move(campaignId)), _playedAt(playedAt) {
  // Tests the member, since the parameter has been moved from by now.
  if (_campaignId.isEmpty()) throw base::ArgumentError("campaignId", "must not be empty");
}

}  // namespace app
