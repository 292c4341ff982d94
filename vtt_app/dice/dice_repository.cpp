/*
 * Fetches a campaign's stored rolls or makes one private roll over REST, and turns the JSON
 * answers into protocol records, letting errors pass to the caller.
 */
#include "vtt_app/dice/dice_repository.h"

#include "base/json_list.h"
#include "vtt_app/api/api_path.h"

namespace app {

QString DiceRepository::historyPath(const QString& campaignId) {
  return QStringLiteral("api/campaigns/") + pathSegment(campaignId) + QStringLiteral("/rolls?limit=") +
         QString::number(historyLimit);
}

std::vector<protocol::DiceRoll> DiceRepository::readHistory(const base::Json& answer) {
  return base::readArrayOfRecords(answer, "The roll history answer", protocol::DiceRoll::fromJson);
}

QCoro::Task<std::vector<protocol::DiceRoll>> DiceRepository::history(QString campaignId) const {
  const QString path = historyPath(campaignId);  // before the first co_await: a bad id fails at once
  // The coroutine holds its own share of the client, so the request can finish even when this
  // repository is destroyed during the wait.
  const std::shared_ptr<const ApiClient> api = _api;
  co_return readHistory(co_await api->get(path));
}

QCoro::Task<protocol::RollResult> DiceRepository::rollPrivately(QString expression) const {
  const std::shared_ptr<const ApiClient> api = _api;
  const base::Json body{{"expression", expression.toStdString()}};
  co_return protocol::RollResult::fromJson(co_await api->post(QStringLiteral("api/rolls"), body));
}

}  // namespace app
