/*
 * `put` takes everything but the flag from its argument and `markShown` changes nothing but the
 * flag, so editing and showing never undo each other.
 */
#include "vtt_app/handouts/handouts_controller.h"

#include <memory>
#include <utility>

#include "vtt_app/handouts/handout_repository.h"

namespace app {

QCoro::Task<Handout> HandoutsController::save(Handout handout) {
  // QCoro tasks start at once, so the list has changed before the caller gets the task.
  put(handout);
  std::shared_ptr<HandoutRepository> repository = ref().read(handoutRepositoryProvider);
  const bool noPicture = !handout.imageAssetId().has_value();
  co_return co_await repository->changeHandout(_campaignId, handout.id(), handout.title(), handout.body(),
                                               handout.imageAssetId(), noPicture);
}

void HandoutsController::put(const Handout& handout) {
  changeEach(handout.id(), [&](const Handout& entry) { return handout.withShown(entry.shown()); });
}

void HandoutsController::markShown(const QString& id, bool shown) {
  changeEach(id, [&](const Handout& handout) { return handout.withShown(shown); });
}

}  // namespace app
