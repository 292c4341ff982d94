#pragma once
// The thin client of a campaign's handouts and roll tables under "api/campaigns/<campaign id>/handouts" and ".../tables". The campaign id
// goes into the path as one percent-encoded segment.
//
//   auto repository = container.read(app::handoutRepositoryProvider);
//   std::vector<Handout> handouts = co_await repository->handouts(campaignId);
//
// Failures of the REST client pass unchanged; an answer of the wrong shape fails the whole call.
#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/handouts/handout.h"
#include "vtt_app/handouts/roll_table.h"

namespace app {

class HandoutRepository {
 public:
  explicit HandoutRepository(std::shared_ptr<const ApiClient> api) : _api(std::move(api)) {}

  // GET .../handouts: the list in the service's order.
  QCoro::Task<std::vector<Handout>> handouts(QString campaignId) const;
  // GET .../tables: the roll tables in the service's order.
  QCoro::Task<std::vector<RollTable>> tables(QString campaignId) const;

 private:
  std::shared_ptr<const ApiClient> _api;
};

// One repository over the app's REST client; a new client gives a new repository.
inline const platform::Provider<std::shared_ptr<HandoutRepository>> handoutRepositoryProvider{
    [](platform::Ref& ref) { return std::make_shared<HandoutRepository>(ref.watch(apiClientProvider)); }};

}  // namespace app
