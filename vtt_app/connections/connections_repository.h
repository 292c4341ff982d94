#pragma once
// The assistants' grants on the service, "api/mcp/grants": the list with the campaigns a grant may cover,
// a grant's whole set of scopes or of campaigns replaced, and a grant taken back. Ids go into paths as
// encoded segments, and the REST client's log lines show them only as "{id}".
//
//   auto grants = container.read(app::connectionsRepositoryProvider);
//   app::Connections all = co_await grants->list();
//   co_await grants->setScopes(all.grants()[0].id(), {QStringLiteral("scenes"), QStringLiteral("book")});
#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/connections/connection.h"

namespace app {

class ConnectionsRepository {
 public:
  explicit ConnectionsRepository(std::shared_ptr<ApiClient> api) : _api(std::move(api)) {}

  // GET "api/mcp/grants"; an empty answer fails.
  QCoro::Task<Connections> list() const;
  // PUT ".../<id>/scopes" {"scopes": [...]} and ".../<id>/campaigns" {"campaignIds": [...]}, the whole set in
  // its order; the answers are not read.
  QCoro::Task<> setScopes(QString grantId, std::vector<QString> scopes) const;
  QCoro::Task<> setCampaigns(QString grantId, std::vector<QString> campaignIds) const;
  // DELETE ".../<id>".
  QCoro::Task<> disconnect(QString grantId) const;

 private:
  std::shared_ptr<ApiClient> _api;
};

// One repository over the signed-in client; a new client makes a new one.
extern const platform::Provider<std::shared_ptr<ConnectionsRepository>> connectionsRepositoryProvider;

}  // namespace app
