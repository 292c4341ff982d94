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
#include "vtt_app/handouts/campaign_records_holder.h"
#include "vtt_app/handouts/roll_table.h"

namespace app {

class RollTablesController final : public CampaignRecordsHolder<RollTable> {
 public:
  using CampaignRecordsHolder::CampaignRecordsHolder;

  // The table into every entry of its id while a list is held, then PATCH with its name and rows; the
  // stored table.
  QCoro::Task<RollTable> save(RollTable table);
};

inline const platform::NotifierFamily<RollTablesController, QString> rollTablesProvider{platform::autoDispose};

}  // namespace app
