#include "vtt_app/scenes/recent_entries.h"

#include <algorithm>

namespace app {

std::vector<std::string> RecentEntries::listIn(const std::optional<base::Json>& file, const std::string& campaignId) {
  std::vector<std::string> ids;
  if (!file || !file->is_object()) return ids;
  const auto found = file->find(campaignId);
  if (found == file->end() || !found->is_array()) return ids;
  for (const base::Json& item : *found) {
    if (item.is_string()) ids.push_back(item.get<std::string>());
  }
  return ids;
}

std::vector<std::string> RecentEntries::merged(std::vector<std::string> first, const std::vector<std::string>& rest) {
  for (const std::string& id : rest) {
    if (first.size() >= limit) break;
    if (std::find(first.begin(), first.end(), id) == first.end()) first.push_back(id);
  }
  if (first.size() > limit) first.resize(limit);
  return first;
}

QCoro::Task<std::vector<std::string>> RecentEntries::build(platform::Ref& ref) {
  _file = ref.read(recentEntriesFileProvider);
  const std::shared_ptr<SupportJsonFile> file = _file;
  const std::string campaignId = _campaignId.toStdString();
  const std::optional<base::Json> json = co_await file->read();
  co_return listIn(json, campaignId);
}

QCoro::Task<> RecentEntries::use(std::string entryId) {
  const auto alive = keepAlive();
  if (!mounted()) co_return;
  std::vector<std::string> current;
  if (const std::optional<std::vector<std::string>>& loaded = state().value()) current = *loaded;
  std::vector<std::string> next;
  next.push_back(entryId);
  current.erase(std::remove(current.begin(), current.end(), entryId), current.end());
  next = merged(std::move(next), current);
  setData(next);
  std::shared_ptr<SupportJsonFile> file = _file ? _file : ref().read(recentEntriesFileProvider);
  const std::string campaignId = _campaignId.toStdString();
  // The merge runs on the file's disk thread, so two uses in a row each see the other's write.
  auto written = std::make_shared<std::vector<std::string>>();
  SupportJsonFile::Edit edit = [next, campaignId, written](std::optional<base::Json> json) -> std::optional<base::Json> {
    base::Json object = json && json->is_object() ? std::move(*json) : base::Json::object();
    std::vector<std::string> list = merged(next, listIn(object, campaignId));
    base::Json array = base::Json::array();
    for (const std::string& id : list) array.push_back(id);
    object[campaignId] = std::move(array);
    *written = std::move(list);
    return object;
  };
  co_await file->change(std::move(edit));
  if (!mounted() || written->empty()) co_return;
  setData(*written);
}

}  // namespace app
