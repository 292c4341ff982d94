#pragma once
// The handouts of one campaign as every page reads them, keyed by the campaign id: loaded from the service
// when first watched and released when nothing watches it. A new REST client loads the list again.
//
//   const auto& handouts = container.read(app::handoutsProvider(campaignId));   // AsyncValue<vector<Handout>>
//   container.read(app::handoutsProvider(campaignId).notifier()).markShown(id, true);
//
// Saving is local first: `save` puts the handout into the list at once, keeping the entry's own `shown`,
// then sends it; the answer is handed back, never written into the list, and a failed save keeps the local
// value. Saves are not queued: the list holds the value put last. Adding and removing change the list only
// by the reload after the service's answer. Showing a handout changes only its local `shown` flag here
// (`markShown`); the service's own list replaces it on the next load.
#include <qcoro/qcorotask.h>

#include <QString>

#include "platform/state/state.h"
#include "vtt_app/handouts/campaign_records_holder.h"
#include "vtt_app/handouts/handout.h"

namespace app {

class HandoutsController final : public CampaignRecordsHolder<Handout> {
 public:
  using CampaignRecordsHolder::CampaignRecordsHolder;

  // `put`, then PATCH with title, body and picture ("imageAssetId" always sent: the id, or null); the
  // stored handout, not written into the list.
  QCoro::Task<Handout> save(Handout handout);
  // While a list is held: every entry of the handout's id takes its title, body and picture, keeping its
  // own `shown`. Nothing is sent.
  void put(const Handout& handout);
  // The handout of that id with its `shown` set, while a list is held; nothing is sent.
  void markShown(const QString& id, bool shown);
};

inline const platform::NotifierFamily<HandoutsController, QString> handoutsProvider{platform::autoDispose};

}  // namespace app
