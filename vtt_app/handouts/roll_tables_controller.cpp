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

QCoro::Task<RollTable> RollTablesController::add() {
  auto alive = keepAlive();
  std::shared_ptr<HandoutRepository> repository = ref().read(handoutRepositoryProvider);
  RollTable added = co_await repository->addTable(_campaignId);
  if (mounted()) co_await reload();
  co_return added;
}

QCoro::Task<> RollTablesController::remove(RollTable table) {
  auto alive = keepAlive();
  std::shared_ptr<HandoutRepository> repository = ref().read(handoutRepositoryProvider);
  co_await repository->deleteTable(_campaignId, table.id());
  if (mounted()) co_await reload();
}

QCoro::Task<RollTable> RollTablesController::save(RollTable table) {
  patch(begin(), [&](const List& tables) {
    List next = tables;
    for (RollTable& entry : next) {
      if (entry.id() == table.id()) entry = table;
    }
    return next;
  });
  std::shared_ptr<HandoutRepository> repository = ref().read(handoutRepositoryProvider);
  co_return co_await repository->changeTable(_campaignId, table.id(), table.name(), table.rows());
}

}  // namespace app
