#pragma once
// The handouts of one campaign as every page reads them, keyed by the campaign id: loaded from the service
// when first watched and released when nothing watches it. A new REST client loads the list again.
//
//   const auto& handouts = container.read(app::handoutsProvider(campaignId));   // AsyncValue<vector<Handout>>
//   container.read(app::handoutsProvider(campaignId).notifier()).markShown(id, true);
//
// Showing a handout changes only its local `shown` flag here (`markShown`); the service's own list
// replaces it on the next load.
#include <qcoro/qcorotask.h>

#include <QString>

#include "platform/state/state.h"
#include "vtt_app/campaigns/list_holder.h"
#include "vtt_app/handouts/handout.h"

namespace app {

class HandoutsController final : public ListHolder<Handout> {
 public:
  explicit HandoutsController(QString campaignId) : _campaignId(std::move(campaignId)) {}
  const QString& campaignId() const { return _campaignId; }

  // Loads the list again and, while this holder is still the one in use, holds it; returns it either way.
  QCoro::Task<List> reload();
  // The handout of that id with its `shown` set, while a list is held; nothing is sent.
  void markShown(const QString& id, bool shown);

 private:
  QCoro::Task<List> build(platform::Ref& ref) override;

  QString _campaignId;
};

inline const platform::NotifierFamily<HandoutsController, QString> handoutsProvider{platform::autoDispose};

}  // namespace app
