/*
 * Reads packs and follows service jobs through one repository provider. A job's first answer comes
 * from `build`, which hands an unfinished job to the detached `follow` loop; that loop publishes
 * each later answer as the notifier's state. Both ask through `polledPackJob`, which absorbs short
 * outages. The generation number and the mounted check keep an outdated loop from writing over
 * newer state.
 */
#include "vtt_app/packs/pack_providers.h"

#include "platform/state/clock.h"
#include "platform/state/completion.h"
#include "platform/state/detached_task.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/api/api_unreachable.h"

namespace app {

namespace {

QCoro::Task<> packPollPause(std::shared_ptr<platform::Clock> clock) {
  auto done = std::make_shared<platform::Completion<>>();
  const platform::Timer timer = clock->singleShot(PackJobPoll::every, [done] { done->settle(); });
  co_await done->wait();
}

// One answer for the job, asking again a second after each unreachable try, up to the limit in a row.
QCoro::Task<PackJob> polledPackJob(std::shared_ptr<const PackRepository> repository,
                                   std::shared_ptr<platform::Clock> clock, QString jobId) {
  // The count lives for one call, so an answer clears it: nine misses and then an answer leave the
  // next poll with ten tries again. The tenth miss in a row is rethrown with no pause after it.
  for (int misses = 0;;) {
    try {
      co_return co_await repository->job(jobId);
    } catch (const ApiUnreachable&) {
      if (++misses >= PackJobPoll::unreachableLimit) throw;
    }
    // The pause stands after the handler because C++ does not allow `co_await` inside a catch
    // block.
    co_await packPollPause(clock);
  }
}

// The repository is taken by value, so the coroutine's own frame keeps it alive across the
// request.
QCoro::Task<std::vector<PackSummary>> packsListed(std::shared_ptr<const PackRepository> repository) {
  co_return co_await repository->list();
}

QCoro::Task<PackSummary> packRead(std::shared_ptr<const PackRepository> repository, QString packId) {
  co_return co_await repository->pack(std::move(packId));
}

QCoro::Task<PackSummary> packReadInto(std::shared_ptr<const PackRepository> repository, QString packId,
                                      QString campaignId) {
  co_return co_await repository->packInto(std::move(packId), std::move(campaignId));
}

}  // namespace

QCoro::Task<PackJob> PackJobPoll::build(platform::Ref& ref) {
  auto repository = ref.watch(packRepositoryProvider);
  auto clock = ref.watch(platform::clockProvider);
  // Raised before the first wait, so a loop of generation 1 already counts as outdated while build
  // 2 awaits its answer.
  const int generation = ++_generation;
  auto alive = keepAlive();
  PackJob first = co_await polledPackJob(repository, clock, _jobId);
  if (!first.ended()) {
    platform::detach(follow(std::move(alive), generation, std::move(repository), std::move(clock)),
                     "Following a pack job", {});
  }
  co_return first;
}

QCoro::Task<> PackJobPoll::follow(std::shared_ptr<void> alive, int generation,
                                  std::shared_ptr<const PackRepository> repository,
                                  std::shared_ptr<platform::Clock> clock) {
  // A rebuild starts a loop of its own; this one then stops at its next step.
  const std::shared_ptr<void> held = std::move(alive);  // the notifier outlives its loop
  const auto current = [this, generation] { return mounted() && _generation == generation; };
  for (;;) {
    co_await packPollPause(clock);
    if (!current()) co_return;
    try {
      PackJob job = co_await polledPackJob(repository, clock, _jobId);
      // Looked at again because a rebuild or disposal can happen while the request is in flight.
      if (!current()) co_return;
      // Read before the job is moved into the state.
      const bool ended = job.ended();
      setData(std::move(job));
      if (ended) co_return;
    } catch (...) {
      // An outdated loop drops its error here, leaving the newer build's state alone.
      if (current()) setState(platform::AsyncValue<PackJob>::error(std::current_exception()).withPrevious(state()));
      co_return;
    }
  }
}

const platform::Provider<std::shared_ptr<const PackRepository>> packRepositoryProvider{[](platform::Ref& ref) {
  return std::make_shared<const PackRepository>(ref.watch(apiClientProvider), ref.watch(httpClientProvider));
}};

const platform::AsyncProvider<std::vector<PackSummary>> packsProvider{
    platform::autoDispose, [](platform::Ref& ref) -> QCoro::Task<std::vector<PackSummary>> {
      return packsListed(ref.watch(packRepositoryProvider));
    }};

const platform::AsyncFamily<PackSummary, QString> packProvider{
    platform::autoDispose, [](platform::Ref& ref, const QString& packId) -> QCoro::Task<PackSummary> {
      return packRead(ref.watch(packRepositoryProvider), packId);
    }};

const platform::AsyncFamily<PackSummary, std::pair<QString, QString>> packIntoProvider{
    platform::autoDispose,
    [](platform::Ref& ref, const std::pair<QString, QString>& key) -> QCoro::Task<PackSummary> {
      return packReadInto(ref.watch(packRepositoryProvider), key.first, key.second);
    }};

const platform::NotifierFamily<PackJobPoll, QString> packJobProvider{platform::autoDispose};

}  // namespace app
