#pragma once
// The thin client of the service's campaign resource, over the app's signed-in REST client. Ids go into
// paths as one percent-encoded segment each (`pathSegment`), so an id holding "/", "?" or ".." can never
// send the user's token to another resource; an empty id fails with base::ArgumentError before anything is
// sent.
//
//   auto campaigns = container.read(app::campaignRepositoryProvider);
//   std::vector<Campaign> list = co_await campaigns->list();
//   Campaign renamed = co_await campaigns->update(list.front(), QString("Crypt of Ash"));
//
// Failures of the REST client pass unchanged (ApiProblem, ApiUnreachable). An answer of the wrong JSON
// shape (empty, not an array for a list, not an object for a record, one bad element) fails the whole call
// with the reader's error.
#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/campaign.h"
#include "vtt_app/campaigns/table_rules_impact.h"

namespace app {

class CampaignRepository {
 public:
  explicit CampaignRepository(std::shared_ptr<const ApiClient> api) : _api(std::move(api)) {}

  // GET api/campaigns: the user's campaigns with their summaries, in the service's order.
  QCoro::Task<std::vector<Campaign>> list() const;
  // POST {"name"}.
  QCoro::Task<Campaign> create(QString name) const;
  // PUT {"name", "activeSceneId"}: each the given one, else the campaign's own (so it never clears the scene).
  QCoro::Task<Campaign> update(Campaign campaign, std::optional<QString> name = std::nullopt,
                               std::optional<QString> activeSceneId = std::nullopt) const;
  // DELETE; the answer is not read.
  QCoro::Task<> remove(QString id) const;
  // PUT .../cover {"coverAssetId"}, null to remove the cover.
  QCoro::Task<Campaign> setCover(QString id, std::optional<QString> coverAssetId) const;
  // PUT .../next-session {"nextSessionAt"}: UTC with milliseconds and "Z", null to clear it.
  QCoro::Task<Campaign> setNextSession(QString id, std::optional<RecordTime> at) const;
  // PUT .../table-rules with the rules' JSON.
  QCoro::Task<Campaign> saveTableRules(QString id, rules::TableRules rules) const;
  // POST .../table-rules/preview with the rules' JSON: which characters the change would affect.
  QCoro::Task<TableRulesImpact> previewTableRules(QString id, rules::TableRules rules) const;

 private:
  std::shared_ptr<const ApiClient> _api;
};

// One repository over the app's REST client; a new client (after sign-in) gives a new repository.
inline const platform::Provider<std::shared_ptr<CampaignRepository>> campaignRepositoryProvider{
    [](platform::Ref& ref) { return std::make_shared<CampaignRepository>(ref.watch(apiClientProvider)); }};

}  // namespace app
