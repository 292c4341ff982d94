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

QCoro::Task<Handout> HandoutsController::add() {
  auto alive = keepAlive();
  std::shared_ptr<HandoutRepository> repository = ref().read(handoutRepositoryProvider);
  Handout added = co_await repository->addHandout(_campaignId);
  if (mounted()) co_await reload();
  co_return added;
}

QCoro::Task<> HandoutsController::remove(Handout handout) {
  auto alive = keepAlive();
  std::shared_ptr<HandoutRepository> repository = ref().read(handoutRepositoryProvider);
  co_await repository->deleteHandout(_campaignId, handout.id());
  if (mounted()) co_await reload();
}

QCoro::Task<Handout> HandoutsController::save(Handout handout) {
  put(handout);
  std::shared_ptr<HandoutRepository> repository = ref().read(handoutRepositoryProvider);
  const bool noPicture = !handout.imageAssetId().has_value();
  co_return co_await repository->changeHandout(_campaignId, handout.id(), handout.title(), handout.body(),
                                               handout.imageAssetId(), noPicture);
}

void HandoutsController::put(const Handout& handout) {
  patch(begin(), [&](const List& handouts) {
    List next = handouts;
    for (Handout& entry : next) {
      if (entry.id() == handout.id()) entry = handout.withShown(entry.shown());
    }
    return next;
  });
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
