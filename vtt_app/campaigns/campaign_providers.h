#pragma once
// The one shared list of the user's campaigns, which the hall, the campaign pages, the dialogs and the
// table read and change. Every operation waits for the service and then patches the list held at that
// moment (a new list; the old one is never changed); nothing is patched while no list is held or once the
// holder was released or rebuilt, and the answer is still returned. Patches never reorder: replaced
// campaigns stay in place, created and joined ones go to the end, `refresh` takes the service's order.
//
//   const auto& campaigns = container.read(app::campaignsProvider);   // AsyncValue<vector<Campaign>>
//   auto& controller = container.read(app::campaignsProvider.notifier());
//   Campaign created = co_await controller.create("Crypt of Ash");
//   bool tell = controller.tableRulesChanged(id, rules);   // true: "The GM changed the table rules."
//
// Failures reach the caller and change nothing, except in `refresh`, which keeps the previous state.
#include <qcoro/qcorotask.h>

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/campaigns/campaign.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/list_holder.h"

namespace app {

class CampaignsController final : public ListHolder<Campaign> {
 public:
  // Loads the list again; any failure is swallowed and the previous state stays.
  QCoro::Task<> refresh();
  // Appended at the end.
  QCoro::Task<Campaign> create(QString name);
  QCoro::Task<> rename(Campaign campaign, QString name);
  // Every campaign with that id removed.
  QCoro::Task<> remove(Campaign campaign);
  // Removed without a service call: the user left it through the members service.
  void forget(const QString& id);
  // The answer in place with the listed summary, whose cover address is dropped until the refresh that
  // follows (and is awaited) brings the new one.
  QCoro::Task<> setCover(Campaign campaign, std::optional<QString> coverAssetId);
  QCoro::Task<> setNextSession(Campaign campaign, std::optional<RecordTime> at);
  QCoro::Task<> setActiveScene(Campaign campaign, QString sceneId);
  // Remembers the rules while the save is out, so that its own echo from the realtime session is not taken
  // for another GM's change.
  QCoro::Task<> setTableRules(Campaign campaign, rules::TableRules rules);
  // After accepting an invitation: any campaign with its id removed, the given one appended.
  void joined(Campaign campaign);
  // Rules of a campaign that the realtime session reported: true when they are news to this user (neither
  // what the list holds nor a save of this client still out). The list gets them either way.
  bool tableRulesChanged(const QString& id, const rules::TableRules& rules);

 private:
  QCoro::Task<List> build(platform::Ref& ref) override;
  // Every listed campaign with the answer's id becomes the answer with the listed summary.
  void put(std::uint64_t started, const Campaign& answer);

  // Each table-rules save still out, by campaign id: overlapping saves each keep their own rules.
  std::multimap<QString, std::pair<std::uint64_t, rules::TableRules>> _savingRules;
  std::uint64_t _saves = 0;
};

// Made when first watched; released with its saves when nothing watches it (the next reader loads again).
inline const platform::NotifierProvider<CampaignsController> campaignsProvider{platform::autoDispose};

// The first campaign of `campaigns` with that id; none while no list is held or no campaign has the id.
std::optional<Campaign> listedCampaign(const platform::AsyncValue<std::vector<Campaign>>& campaigns, const QString& id);

// The table rules of the first listed campaign with that id; the rules as written while no list is held or
// no campaign has the id. Its watchers hear only changes of the rules themselves.
inline const platform::Family<rules::TableRules, QString> campaignTableRulesProvider{
    platform::autoDispose, [](platform::Ref& ref, const QString& id) {
      const std::optional<Campaign> campaign = listedCampaign(ref.watch(campaignsProvider), id);
      return campaign ? campaign->tableRules() : rules::TableRules();
    }};

}  // namespace app
