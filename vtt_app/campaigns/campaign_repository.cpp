/*
 * Builds the path and JSON body of each campaign request and turns the answer into a Campaign or a
 * TableRulesImpact. The public methods are plain functions, not coroutines: they prepare
 * everything at the call and pass it, with a copy of the client pointer, to a free coroutine that
 * awaits the answer and reads it. A path that cannot be built therefore throws from the call
 * itself, not from the co_await on its task.
 */
#include "vtt_app/campaigns/campaign_repository.h"

#include <string>
#include <utility>

#include "base/json_read.h"
#include "vtt_app/api/api_path.h"

namespace app {

namespace {

QString campaignPath(const QString& id) { return QStringLiteral("api/campaigns/") + pathSegment(id); }

Campaign readCampaignAnswer(const base::Json& answer) {
  return Campaign::fromJson(base::requireObject(answer, "The campaign answer"));
}

// No value becomes an explicit null, so the key stays in the body. A text that is present but
// empty goes out as "", not as null.
base::Json optionalTextJson(const std::optional<QString>& text) {
  return text ? base::Json(text->toStdString()) : base::Json(nullptr);
}

// The coroutines take the client by value, so a call in flight never reaches back into the repository.
QCoro::Task<std::vector<Campaign>> listCampaigns(std::shared_ptr<const ApiClient> api) {
  const base::Json answer = co_await api->get(QStringLiteral("api/campaigns"));
  base::requireArray(answer, "The campaign list answer");
  std::vector<Campaign> campaigns;
  campaigns.reserve(answer.size());
  // The index goes into the error label and counts from zero, so a bad second element is reported
  // as "Campaign 1".
  for (std::size_t index = 0; index < answer.size(); ++index) {
    campaigns.push_back(Campaign::fromJson(base::requireObject(answer[index], "Campaign " + std::to_string(index))));
  }
  co_return campaigns;
}

// Method and path are taken by value because the callers pass temporaries and locals that are gone
// before the answer arrives; the coroutine keeps its own copies.
QCoro::Task<Campaign> sendForCampaign(std::shared_ptr<const ApiClient> api, QByteArray method, QString path,
                                      base::Json body) {
  co_return readCampaignAnswer(co_await api->send(method, path, std::move(body)));
}

QCoro::Task<> removeCampaign(std::shared_ptr<const ApiClient> api, QString path) { co_await api->remove(path); }

QCoro::Task<TableRulesImpact> previewRules(std::shared_ptr<const ApiClient> api, QString path, base::Json body) {
  const base::Json answer = co_await api->post(path, std::move(body));
  co_return TableRulesImpact::fromJson(base::requireObject(answer, "The table rules preview answer"));
}

}  // namespace

QCoro::Task<std::vector<Campaign>> CampaignRepository::list() const { return listCampaigns(_api); }

QCoro::Task<Campaign> CampaignRepository::create(QString name) const {
  return sendForCampaign(_api, "POST", QStringLiteral("api/campaigns"), base::Json{{"name", name.toStdString()}});
}

QCoro::Task<Campaign> CampaignRepository::update(Campaign campaign, std::optional<QString> name,
                                                 std::optional<QString> activeSceneId) const {
  const QString path = campaignPath(campaign.id());
  base::Json body = base::Json::object();
  body["name"] = name.value_or(campaign.name()).toStdString();
  // Both keys go out on each update, filled from the record passed in and not from the service's
  // present state. For a campaign with scene "s1", giving just the name "Crypt" sends {"name":
  // "Crypt", "activeSceneId": "s1"}; a campaign without a scene sends null.
  body["activeSceneId"] = optionalTextJson(activeSceneId ? activeSceneId : campaign.activeSceneId());
  return sendForCampaign(_api, "PUT", path, std::move(body));
}

QCoro::Task<> CampaignRepository::remove(QString id) const { return removeCampaign(_api, campaignPath(id)); }

QCoro::Task<Campaign> CampaignRepository::setCover(QString id, std::optional<QString> coverAssetId) const {
  const QString path = campaignPath(id) + QStringLiteral("/cover");
  return sendForCampaign(_api, "PUT", path, base::Json{{"coverAssetId", optionalTextJson(coverAssetId)}});
}

QCoro::Task<Campaign> CampaignRepository::setNextSession(QString id, std::optional<RecordTime> at) const {
  const QString path = campaignPath(id) + QStringLiteral("/next-session");
  // The text is made from the instant alone, so a local time and its UTC counterpart send the same
  // value.
  const base::Json when = at ? base::Json(at->instant().toIso8601()) : base::Json(nullptr);
  return sendForCampaign(_api, "PUT", path, base::Json{{"nextSessionAt", when}});
}

QCoro::Task<Campaign> CampaignRepository::saveTableRules(QString id, rules::TableRules rules) const {
  const QString path = campaignPath(id) + QStringLiteral("/table-rules");
  return sendForCampaign(_api, "PUT", path, rules.toJson());
}

QCoro::Task<TableRulesImpact> CampaignRepository::previewTableRules(QString id, rules::TableRules rules) const {
  const QString path = campaignPath(id) + QStringLiteral("/table-rules/preview");
  // Takes the same JSON as saveTableRules, so a preview is asked for with exactly the body a save
  // would send.
  return previewRules(_api, path, rules.toJson());
}

}  // namespace app
