#pragma once
// The roll tables of one campaign as every page reads them, keyed by the campaign id: loaded from the
// service when first watched and released when nothing watches it. A new REST client loads the list again.
// Saving is local first (the table goes into the list at once, then one PATCH; the answer is handed back,
// not written into the list); adding and removing change the list only by the reload that follows.
//
//   const auto& tables = container.read(app::rollTablesProvider(campaignId));   // AsyncValue<vector<RollTable>>
#include <qcoro/qcorotask.h>

#include <QString>

#include "platform/state/state.h"
#include "vtt_app/campaigns/list_holder.h"
#include "vtt_app/handouts/roll_table.h"

namespace app {

class RollTablesController final : public ListHolder<RollTable> {
 public:
  explicit RollTablesController(QString campaignId) : _campaignId(std::move(campaignId)) {}
  const QString& campaignId() const { return _campaignId; }

  // Loads the list again and, while this holder is still the one in use, holds it; returns it either way.
  QCoro::Task<List> reload();
  // POST, then a reload; the new table as the service answered it.
  QCoro::Task<RollTable> add();
  // DELETE, then a reload.
  QCoro::Task<> remove(RollTable table);
  // The table into every entry of its id while a list is held, then PATCH with its name and rows; the
  // stored table.
  QCoro::Task<RollTable> save(RollTable table);

 private:
  QCoro::Task<List> build(platform::Ref& ref) override;

  QString _campaignId;
};

inline const platform::NotifierFamily<RollTablesController, QString> rollTablesProvider{platform::autoDispose};

}  // namespace app
