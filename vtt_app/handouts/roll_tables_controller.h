#pragma once
// The roll tables of one campaign as every page reads them, keyed by the campaign id: loaded from the
// service when first watched and released when nothing watches it. A new REST client loads the list again.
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

 private:
  QCoro::Task<List> build(platform::Ref& ref) override;

  QString _campaignId;
};

inline const platform::NotifierFamily<RollTablesController, QString> rollTablesProvider{platform::autoDispose};

}  // namespace app
