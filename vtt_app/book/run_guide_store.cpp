/*
 * Keeps one flag per campaign id in a shared JSON object: `closed` looks it up in a fresh read,
 * while `setClosed` hands over an edit that runs as a single queued job, so two quick changes
 * can't lose each other's entry.
 */
#include "vtt_app/book/run_guide_store.h"

#include <string>

namespace app {

FileRunGuideStore::FileRunGuideStore(SupportJsonFile::Folder folder) : _file(fileName, std::move(folder)) {}

QCoro::Task<bool> FileRunGuideStore::closed(QString campaignId) {
  QCoro::Task<std::optional<base::Json>> reading = _file.read();
  const std::optional<base::Json> json = co_await std::move(reading);
  if (!json || !json->is_object()) co_return false;
  const auto entry = json->find(campaignId.toStdString());
  if (entry == json->end() || !entry->is_object()) co_return false;
  const auto closed = entry->find("closed");
  co_return closed != entry->end() && closed->is_boolean() && closed->get<bool>();
}

QCoro::Task<> FileRunGuideStore::setClosed(QString campaignId, bool closed) {
  const std::string key = campaignId.toStdString();
  // Captures its key and flag by value because it runs later on the disk thread, away from this
  // coroutine's locals.
  SupportJsonFile::Edit edit = [key, closed](std::optional<base::Json> json) -> std::optional<base::Json> {
    base::Json content = json && json->is_object() ? std::move(*json) : base::Json::object();
    base::Json entry = base::Json::object();
    entry["closed"] = closed;
    content[key] = std::move(entry);
    return content;
  };
  QCoro::Task<> changing = _file.change(std::move(edit));
  co_await std::move(changing);
}

}  // namespace app
