/*
 * Turns the calls on grants into REST requests: the list is parsed from the GET answer, and a
 * change sends the complete set under its one key. Failures of the client are not caught, so they
 * reach the awaiting caller.
 */
#include "vtt_app/connections/connections_repository.h"

#include "vtt_app/api/api_path.h"
#include "vtt_app/auth/auth_controller.h"

namespace app {

namespace {

const QString kGrantsPath = QStringLiteral("api/mcp/grants");

QString grantPath(const QString& grantId) { return kGrantsPath + QLatin1Char('/') + pathSegment(grantId); }

// Starts as an array, so an empty set is sent as [] and clears the grant's scopes or campaigns.
base::Json grantSet(const std::vector<QString>& set) {
  base::Json list = base::Json::array();
  for (const QString& member : set) list.push_back(member.toStdString());
  return list;
}

}  // namespace

QCoro::Task<Connections> ConnectionsRepository::list() const {
  // Held by the coroutine, so the client outlives the call even if the repository is released
  // meanwhile; the other methods do the same.
  std::shared_ptr<ApiClient> api = _api;
  co_return Connections::fromJson(co_await api->get(kGrantsPath));
}

QCoro::Task<> ConnectionsRepository::setScopes(QString grantId, std::vector<QString> scopes) const {
  std::shared_ptr<ApiClient> api = _api;
  base::Json body = base::Json::object();
  body["scopes"] = grantSet(scopes);
  (void)co_await api->put(grantPath(grantId) + QStringLiteral("/scopes"), std::move(body));
}

QCoro::Task<> ConnectionsRepository::setCampaigns(QString grantId, std::vector<QString> campaignIds) const {
  std::shared_ptr<ApiClient> api = _api;
  base::Json body = base::Json::object();
  body["campaignIds"] = grantSet(campaignIds);
  (void)co_await api->put(grantPath(grantId) + QStringLiteral("/campaigns"), std::move(body));
}

QCoro::Task<> ConnectionsRepository::disconnect(QString grantId) const {
  std::shared_ptr<ApiClient> api = _api;
  (void)co_await api->remove(grantPath(grantId));
}

const platform::Provider<std::shared_ptr<ConnectionsRepository>> connectionsRepositoryProvider{
    [](platform::Ref& ref) { return std::make_shared<ConnectionsRepository>(ref.watch(apiClientProvider)); }};

}  // namespace app
