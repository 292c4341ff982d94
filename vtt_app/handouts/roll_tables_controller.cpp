#include "vtt_app/handouts/roll_tables_controller.h"

#include <memory>

#include "vtt_app/handouts/handout_repository.h"

namespace app {

QCoro::Task<RollTablesController::List> RollTablesController::build(platform::Ref& ref) {
  built();
  // Watched before the first co_await, so a new REST client loads the list again.
  std::shared_ptr<HandoutRepository> repository = ref.watch(handoutRepositoryProvider);
  const QString campaignId = _campaignId;
  co_return co_await repository->tables(campaignId);
}

QCoro::Task<RollTablesController::List> RollTablesController::reload() {
  auto alive = keepAlive();
  const auto started = begin();
  std::shared_ptr<HandoutRepository> repository = ref().read(handoutRepositoryProvider);
  List tables = co_await repository->tables(_campaignId);
  if (stillCurrent(started)) setData(tables);
  co_return tables;
}

}  // namespace app
