#pragma once
// A campaign's list of one kind of the handout repository's records (handouts, roll tables): loaded when
// first watched, loaded again, added to and removed from through the repository's calls for that kind.
// The kinds add what they change in place (`HandoutsController`, `RollTablesController`).
#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <utility>

#include "vtt_app/campaigns/list_holder.h"

namespace app {

template <class T>
class CampaignRecordsHolder : public ListHolder<T> {
 public:
  using List = typename ListHolder<T>::List;

  explicit CampaignRecordsHolder(QString campaignId) : _campaignId(std::move(campaignId)) {}
  const QString& campaignId() const { return _campaignId; }

  // Loads the list again and, while this holder is still the one in use, holds it; returns it either way.
  QCoro::Task<List> reload();
  // POST, then a reload; the new record as the service answered it.
  QCoro::Task<T> add();
  // DELETE, then a reload.
  QCoro::Task<> remove(T record);

 protected:
  // While a list is held: every entry of that id becomes `change` of itself. Nothing is sent.
  void changeEach(const QString& id, const std::function<T(const T&)>& change);
  QCoro::Task<List> build(platform::Ref& ref) override;

  QString _campaignId;
};

class Handout;
class RollTable;
extern template class CampaignRecordsHolder<Handout>;
extern template class CampaignRecordsHolder<RollTable>;

}  // namespace app
