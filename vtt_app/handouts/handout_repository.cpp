#include "vtt_app/handouts/handout_repository.h"

#include <string>
#include <utility>

#include "base/json_read.h"
#include "vtt_app/api/api_path.h"

namespace app {

namespace {

// Takes the client by value, so a call in flight never reaches back into the repository.
template <class Record>
QCoro::Task<std::vector<Record>> fetchList(std::shared_ptr<const ApiClient> api, QString path, std::string what) {
  const base::Json answer = co_await api->get(path);
  base::requireArray(answer, what);
  std::vector<Record> records;
  records.reserve(answer.size());
  for (std::size_t index = 0; index < answer.size(); ++index) {
    records.push_back(Record::fromJson(base::requireObject(answer[index], what + "[" + std::to_string(index) + "]")));
  }
  co_return records;
}

QString campaignPath(const QString& campaignId, const char* rest) {
  return QStringLiteral("api/campaigns/") + pathSegment(campaignId) + QLatin1String(rest);
}

}  // namespace

QCoro::Task<std::vector<Handout>> HandoutRepository::handouts(QString campaignId) const {
  return fetchList<Handout>(_api, campaignPath(campaignId, "/handouts"), "The handout list answer");
}

QCoro::Task<std::vector<RollTable>> HandoutRepository::tables(QString campaignId) const {
  return fetchList<RollTable>(_api, campaignPath(campaignId, "/tables"), "The roll table list answer");
}

}  // namespace app
