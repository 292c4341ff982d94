#include "vtt_app/handouts/handouts_controller.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "vtt_app/handouts/handout_repository.h"

namespace app {

QCoro::Task<HandoutsController::List> HandoutsController::build(platform::Ref& ref) {
  built();
  // Watched before the first co_await, so a new REST client loads the list again.
  std::shared_ptr<HandoutRepository> repository = ref.watch(handoutRepositoryProvider);
  const QString campaignId = _campaignId;
  co_return co_await repository->handouts(campaignId);
}

QCoro::Task<HandoutsController::List> HandoutsController::reload() {
  auto alive = keepAlive();
  const auto started = begin();
  std::shared_ptr<HandoutRepository> repository = ref().read(handoutRepositoryProvider);
  List handouts = co_await repository->handouts(_campaignId);
  if (stillCurrent(started)) setData(handouts);
  co_return handouts;
}

void HandoutsController::markShown(const QString& id, bool shown) {
  patch(begin(), [&](const List& handouts) {
    List next = handouts;
    for (Handout& handout : next) {
      if (handout.id() == id) handout = handout.withShown(shown);
    }
    return next;
  });
}

}  // namespace app
