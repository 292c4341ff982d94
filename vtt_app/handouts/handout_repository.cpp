#include "vtt_app/handouts/handout_repository.h"

#include <string>
#include <utility>

#include "base/json_read.h"
#include "vtt_app/api/api_path.h"

namespace app {

namespace {

// Takes the client by value, so a call in flight never reaches back into the repository.
QCoro::Task<std::vector<Handout>> fetchHandouts(std::shared_ptr<const ApiClient> api, QString path) {
  const base::Json answer = co_await api->get(path);
  base::requireArray(answer, "The handout list answer");
  std::vector<Handout> handouts;
  handouts.reserve(answer.size());
  for (std::size_t index = 0; index < answer.size(); ++index) {
    handouts.push_back(Handout::fromJson(
        base::requireObject(answer[index], "The handout list answer[" + std::to_string(index) + "]")));
  }
  co_return handouts;
}

}  // namespace

QCoro::Task<std::vector<Handout>> HandoutRepository::handouts(QString campaignId) const {
  return fetchHandouts(_api, QStringLiteral("api/campaigns/") + pathSegment(campaignId) + QStringLiteral("/handouts"));
}

}  // namespace app
