#pragma once
// The pack state the pack pages share: the repository, the user's library, one pack, one pack as it would
// land in a campaign, and the live state of one service job. Every pack provider watches the repository,
// so a new REST or HTTP client rebuilds them all.
//
//   const AsyncValue<std::vector<PackSummary>>& packs = ref.watch(packsProvider);
//   ref.watch(packJobProvider(jobId));  // loading, then the latest answer, polled once a second
//
// A job is asked for once a second by one loop shared by every watcher of its id, one request at a time,
// the second counted from the end of the previous request on `clockProvider`'s clock. The loop ends with a
// succeeded or failed job, at once on any failure but `ApiUnreachable`, and on the tenth unreachable poll
// in a row, which is the error passed on; it stops when nobody watches any more.
#include <QString>
#include <memory>
#include <utility>
#include <vector>

#include "platform/state/notifier.h"
#include "platform/state/state.h"
#include "vtt_app/packs/pack_records.h"
#include "vtt_app/packs/pack_repository.h"

namespace app {

extern const platform::Provider<std::shared_ptr<const PackRepository>> packRepositoryProvider;
extern const platform::AsyncProvider<std::vector<PackSummary>> packsProvider;
extern const platform::AsyncFamily<PackSummary, QString> packProvider;
// Keyed by (pack id, campaign id).
extern const platform::AsyncFamily<PackSummary, std::pair<QString, QString>> packIntoProvider;

// The polling of one job: loading until the first answer, then the latest one; after the loop ends it stays
// on its last answer, or holds the error that ended it (with the last answer as its previous value).
class PackJobPoll final : public platform::AsyncNotifier<PackJob> {
 public:
  explicit PackJobPoll(QString jobId) : _jobId(std::move(jobId)) {}

  static constexpr std::chrono::seconds every{1};
  static constexpr int unreachableLimit = 10;

 private:
  QCoro::Task<PackJob> build(platform::Ref& ref) override;
  QCoro::Task<> follow(std::shared_ptr<void> alive, int generation, std::shared_ptr<const PackRepository> repository,
                       std::shared_ptr<platform::Clock> clock);

  QString _jobId;
  int _generation = 0;
};

extern const platform::NotifierFamily<PackJobPoll, QString> packJobProvider;

}  // namespace app
