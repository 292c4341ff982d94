#include "vtt_app/settings_page/account_local_data.h"

#include <memory>
#include <set>

#include "vtt_app/assets/asset_cache_index.h"
#include "vtt_app/assets/remote_asset_source.h"
#include "vtt_app/book/reader/book_reader_prefs.h"
#include "vtt_app/book/run_guide_store.h"
#include "vtt_app/campaigns/last_campaign.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/scenes/prep_guide/prep_guide_store.h"
#include "vtt_app/scenes/recent_entries.h"

namespace app {

namespace {

// A file's JSON object without the given campaigns' keys; nothing to write when it holds none of them.
SupportJsonFile::Edit withoutCampaigns(std::set<std::string> campaigns) {
  return [campaigns = std::move(campaigns)](std::optional<base::Json> json) -> std::optional<base::Json> {
    if (!json || !json->is_object()) return std::nullopt;
    bool changed = false;
    for (const std::string& id : campaigns) changed = json->erase(id) > 0 || changed;
    return changed ? json : std::nullopt;
  };
}

}  // namespace

QCoro::Task<> removeAccountLocalData(platform::ProviderContainer& container, QString userId,
                                     std::vector<QString> campaignIds, SupportJsonFile::Folder folder) {
  std::set<std::string> campaigns;
  for (const QString& id : campaignIds) campaigns.insert(id.toStdString());
  try {
    const QString root = co_await container.read(assetCacheRootProvider)();
    co_await AssetCacheIndex::of(root)->forgetUser(userId);
  } catch (const std::exception& error) {
    AppLog::shared().add(LogLevel::warn, QStringLiteral("app"),
                         QStringLiteral("The deleted account's cached assets stay: ") + QString::fromUtf8(error.what()));
  }
  if (campaigns.empty()) co_return;
  // Through the files' own holders where the app keeps one, so nothing held in memory writes them back.
  co_await container.read(recentEntriesFileProvider)->change(withoutCampaigns(campaigns));
  for (const QString& name : {FileRunGuideStore::fileName, FilePrepGuideStore::fileName}) {
    SupportJsonFile file(name, folder);
    co_await file.change(withoutCampaigns(campaigns));
  }
  BookReaderPrefsNotifier& book = container.read(bookReaderPrefsProvider.notifier());
  for (const QString& id : campaignIds) co_await book.setPlace(id, std::nullopt);
  const std::optional<LastPlayed> played = co_await container.read(lastCampaignProvider.future());
  if (played && campaigns.count(played->campaignId().toStdString()))
    container.read(lastCampaignProvider.notifier()).forget();
}

}  // namespace app
