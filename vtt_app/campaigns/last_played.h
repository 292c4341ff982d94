#pragma once
// The campaign played last on this computer, and when.
#include <QString>
#include <optional>

#include "vtt_app/campaigns/record_time.h"

namespace app {

class LastPlayed {
 public:
  // Throws base::ArgumentError for an empty campaign id.
  LastPlayed(QString campaignId, std::optional<RecordTime> playedAt);

  const QString& campaignId() const { return _campaignId; }
  const std::optional<RecordTime>& playedAt() const { return _playedAt; }

  friend bool operator==(const LastPlayed&, const LastPlayed&) = default;

 private:
  QString _campaignId;
  std::optional<RecordTime> _playedAt;
};

}  // namespace app
