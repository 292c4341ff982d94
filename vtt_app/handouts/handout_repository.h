#pragma once
// The thin client of a campaign's handouts and roll tables under "api/campaigns/<campaign id>/handouts" and
// ".../tables", with the roll on a table. Every id goes into the path as one percent-encoded segment.
//
//   auto repository = container.read(app::handoutRepositoryProvider);
//   std::vector<Handout> handouts = co_await repository->handouts(campaignId);
//   protocol::DiceRoll roll = co_await repository->roll(campaignId, tableId, protocol::RollVisibility::gm);
//
// Failures of the REST client pass unchanged; an answer of the wrong shape (none, not a list for a list,
// not an object for a record) fails the whole call with a base::TypeError.
#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/handouts/handout.h"
#include "vtt_app/handouts/roll_table.h"
#include "vtt_protocol/dice_roll.h"

namespace app {

class HandoutRepository {
 public:
  explicit HandoutRepository(std::shared_ptr<const ApiClient> api) : _api(std::move(api)) {}

  // GET .../handouts: the list in the service's order.
  QCoro::Task<std::vector<Handout>> handouts(QString campaignId) const;
  // POST .../handouts {"title": "", "body": ""}: the new handout.
  QCoro::Task<Handout> addHandout(QString campaignId) const;
  // PATCH .../handouts/<id> {"title", "body"}, then "imageAssetId": the id when given, null when `clearImage`.
  QCoro::Task<Handout> changeHandout(QString campaignId, QString id, QString title, QString body,
                                     std::optional<QString> imageAssetId, bool clearImage) const;
  QCoro::Task<> deleteHandout(QString campaignId, QString id) const;

  // GET .../tables: the roll tables in the service's order.
  QCoro::Task<std::vector<RollTable>> tables(QString campaignId) const;
  // POST .../tables {"name": "", "rows": []}: the new table.
  QCoro::Task<RollTable> addTable(QString campaignId) const;
  // PATCH .../tables/<id> {"name", "rows"} with every row in list order.
  QCoro::Task<RollTable> changeTable(QString campaignId, QString id, QString name,
                                     std::vector<RollTableRow> rows) const;
  QCoro::Task<> deleteTable(QString campaignId, QString id) const;
  // POST .../tables/<id>/roll {"visibility": "PUBLIC" | "GM" | "SELF"}: the service rolls for that audience
  // and answers the roll, whose table part carries the chosen row's text.
  QCoro::Task<protocol::DiceRoll> roll(QString campaignId, QString tableId, protocol::RollVisibility visibility) const;

 private:
  std::shared_ptr<const ApiClient> _api;
};

// One repository over the app's REST client; a new client gives a new repository.
inline const platform::Provider<std::shared_ptr<HandoutRepository>> handoutRepositoryProvider{
    [](platform::Ref& ref) { return std::make_shared<HandoutRepository>(ref.watch(apiClientProvider)); }};

}  // namespace app
