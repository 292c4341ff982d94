#pragma once
// The stored rolls of a campaign over REST: GET "api/campaigns/<id>/rolls?limit=200", newest first as the
// service sends them (filtered by what this user may see; the app shows what it gets).
//
//   auto dice = container.read(app::diceRepositoryProvider);
//   std::vector<protocol::DiceRoll> rolls = co_await dice->history(campaignId);
//
//   protocol::RollResult mine = co_await dice->rollPrivately("1d20+3");   // POST "api/rolls", for no campaign
//
// The campaign id goes into the path as one percent-encoded segment. Errors of the REST client pass
// unchanged; an answer that is not a list of readable rolls fails the whole call.
#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <vector>

#include "vtt_app/api/api_client.h"
#include "vtt_protocol/dice_roll.h"

namespace app {

class DiceRepository {
 public:
  // Both how many stored rolls are asked for and how many the history keeps.
  static constexpr int historyLimit = 200;

  explicit DiceRepository(std::shared_ptr<const ApiClient> api) : _api(std::move(api)) {}

  // Throws base::ArgumentError for an empty id, "." or "..", before anything is sent.
  static QString historyPath(const QString& campaignId);
  QCoro::Task<std::vector<protocol::DiceRoll>> history(QString campaignId) const;
  // The answer read as the history's list; a TypeError or FormatError for any other shape.
  static std::vector<protocol::DiceRoll> readHistory(const base::Json& answer);
  // A roll for this user alone, outside any campaign: the service rolls and keeps nothing.
  QCoro::Task<protocol::RollResult> rollPrivately(QString expression) const;

 private:
  std::shared_ptr<const ApiClient> _api;
};

}  // namespace app
