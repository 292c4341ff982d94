/*
 * Replaces the held table whole, sort order included, before sending just its name and rows, so
 * the edit shows without waiting for the answer.
 */
#include "vtt_app/handouts/roll_tables_controller.h"

#include <memory>

#include "vtt_app/handouts/handout_repository.h"

namespace app {

QCoro::Task<RollTable> RollTablesController::save(RollTable table) {
  changeEach(table.id(), [&](const RollTable&) { return table; });
  std::shared_ptr<HandoutRepository> repository = ref().read(handoutRepositoryProvider);
  co_return co_await repository->changeTable(_campaignId, table.id(), table.name(), table.rows());
}

}  // namespace app
