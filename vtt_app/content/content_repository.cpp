#include "vtt_app/content/content_repository.h"

#include "base/json_read.h"
#include "vtt_app/api/api_path.h"

namespace app {

namespace {

// The coroutines take the client by value, so a call in flight never reaches back into the repository.
QCoro::Task<rules::ContentLibrary> askEntries(std::shared_ptr<const ApiClient> api, QString path,
                                              rules::ContentLibrary::Options options) {
  const base::Json answer = co_await api->get(path);
  co_return rules::ContentLibrary(ContentRepository::readEntries(answer), std::move(options));
}

}  // namespace

std::vector<rules::ContentEntry> ContentRepository::readEntries(const base::Json& answer) {
  base::requireArray(answer, "The content entries answer");
  std::vector<rules::ContentEntry> entries;
  entries.reserve(answer.size());
  for (std::size_t index = 0; index < answer.size(); ++index) {
    entries.push_back(rules::ContentEntry::fromJson(
        base::requireObject(answer[index], "The content entries answer element " + std::to_string(index))));
  }
  return entries;
}

QCoro::Task<rules::ContentLibrary> ContentRepository::entries() const {
  return askEntries(_api, QStringLiteral("api/homebrew/content/entries"), {});
}

QCoro::Task<rules::ContentLibrary> ContentRepository::library(QString campaignId) const {
  return askEntries(_api, QStringLiteral("api/campaigns/") + pathSegment(campaignId) + QStringLiteral("/content/entries"),
                    {.tableRules = rules::TableRules(), .campaignId = campaignId.toStdString()});
}

}  // namespace app
