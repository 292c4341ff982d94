#pragma once
// The library entries a user used lately in a campaign, newest first and at most 12, remembered on this
// computer in "library_recent.json" in the application support folder: one JSON object from campaign id to
// an array of entry ids. Every campaign's list lives in the one file.
//
//   const auto& recent = container.read(app::recentEntriesProvider(campaignId));   // AsyncValue<vector<string>>
//   container.read(app::recentEntriesProvider(campaignId).notifier()).use(entry.id());
//
// A use is published at once; the file is then read afresh, merged (ids from the file that the new list
// lacks follow it, so two tables of one user keep each other's) and written back, uses one after another.
// A missing or broken file reads as empty and a failed write is ignored.
#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "base/json.h"
#include "platform/state/state.h"
#include "vtt_app/book/support_file.h"

namespace app {

// The file every campaign's list is kept in; tests give one in a folder of their own.
inline const platform::Provider<std::shared_ptr<SupportJsonFile>> recentEntriesFileProvider{
    [](platform::Ref&) { return std::make_shared<SupportJsonFile>(QStringLiteral("library_recent.json")); }};

class RecentEntries final : public platform::AsyncNotifier<std::vector<std::string>> {
 public:
  static constexpr std::size_t limit = 12;

  explicit RecentEntries(QString campaignId) : _campaignId(std::move(campaignId)) {}

  // Puts the entry first; returns once the file was written or the write failed.
  QCoro::Task<> use(std::string entryId);

  // The campaign's list in a file's JSON value: its string items, in order; empty when the value is not an
  // object or the campaign's value is not an array.
  static std::vector<std::string> listIn(const std::optional<base::Json>& file, const std::string& campaignId);
  // `first`, then the ids of `rest` it lacks, cut to the limit.
  static std::vector<std::string> merged(std::vector<std::string> first, const std::vector<std::string>& rest);

 private:
  QCoro::Task<std::vector<std::string>> build(platform::Ref& ref) override;

  QString _campaignId;
  std::shared_ptr<SupportJsonFile> _file;
};

inline const platform::NotifierFamily<RecentEntries, QString> recentEntriesProvider{platform::autoDispose};

}  // namespace app
