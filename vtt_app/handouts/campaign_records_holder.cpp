/*
 * Gives handouts and roll tables one shared implementation of loading, adding and removing.
 * RecordCalls<T> picks the repository's functions for the kind at compile time, and the methods
 * call them through member pointers. After an add or a remove the whole list is fetched again
 * through reload(), while changeEach() alters the held list without a request.
 */
#include "vtt_app/handouts/campaign_records_holder.h"

#include <memory>

#include "vtt_app/handouts/handout.h"
#include "vtt_app/handouts/handout_repository.h"
#include "vtt_app/handouts/roll_table.h"

namespace app {

namespace {

// The repository's calls for each kind.
template <class T>
struct RecordCalls;

// The general template has no body, so a kind without its own specialization does not compile.
template <>
struct RecordCalls<Handout> {
  static constexpr auto list = &HandoutRepository::handouts;
  static constexpr auto add = &HandoutRepository::addHandout;
  static constexpr auto remove = &HandoutRepository::deleteHandout;
};

template <>
struct RecordCalls<RollTable> {
  static constexpr auto list = &HandoutRepository::tables;
  static constexpr auto add = &HandoutRepository::addTable;
  static constexpr auto remove = &HandoutRepository::deleteTable;
};

}  // namespace

template <class T>
QCoro::Task<typename CampaignRecordsHolder<T>::List> CampaignRecordsHolder<T>::build(platform::Ref& ref) {
  this->built();
  // Watched before the first co_await, so a new REST client loads the list again.
  std::shared_ptr<HandoutRepository> repository = ref.watch(handoutRepositoryProvider);
  // A copy in the coroutine's frame keeps the id valid for the whole call, even if the holder goes
  // away meanwhile.
  const QString campaignId = _campaignId;
  co_return co_await ((*repository).*RecordCalls<T>::list)(campaignId);
}

template <class T>
QCoro::Task<typename CampaignRecordsHolder<T>::List> CampaignRecordsHolder<T>::reload() {
  auto alive = this->keepAlive();
  // Taken before the request, so the check after the await can tell whether this load may still
  // set the list.
  const auto started = this->begin();
  std::shared_ptr<HandoutRepository> repository = this->ref().read(handoutRepositoryProvider);
  List records = co_await ((*repository).*RecordCalls<T>::list)(_campaignId);
  if (this->stillCurrent(started)) this->setData(records);
  co_return records;
}

template <class T>
QCoro::Task<T> CampaignRecordsHolder<T>::add() {
  auto alive = this->keepAlive();
  std::shared_ptr<HandoutRepository> repository = this->ref().read(handoutRepositoryProvider);
  T added = co_await ((*repository).*RecordCalls<T>::add)(_campaignId);
  // The holder may have been dropped during the request; the new record is returned even then.
  if (this->mounted()) co_await reload();
  co_return added;
}

template <class T>
QCoro::Task<> CampaignRecordsHolder<T>::remove(T record) {
  auto alive = this->keepAlive();
  std::shared_ptr<HandoutRepository> repository = this->ref().read(handoutRepositoryProvider);
  co_await ((*repository).*RecordCalls<T>::remove)(_campaignId, record.id());
  if (this->mounted()) co_await reload();
}

template <class T>
void CampaignRecordsHolder<T>::changeEach(const QString& id, const std::function<T(const T&)>& change) {
  // Works on a copy, so the held list is not edited in place; an unknown id yields an unchanged
  // copy.
  this->patch(this->begin(), [&](const List& records) {
    List next = records;
    for (T& entry : next) {
      if (entry.id() == id) entry = change(entry);
    }
    return next;
  });
}

// The member bodies are visible only here, so a new kind needs its instantiation here, its `extern
// template` line in the header and a RecordCalls specialization.
template class CampaignRecordsHolder<Handout>;
template class CampaignRecordsHolder<RollTable>;

}  // namespace app
