#pragma once
// What the pack pages reach in the hall, above them: the new campaign's page once a campaign has been made
// from a Pack, and the early-access dialog. Each hook is none until start-up fills it (an override of
// `packHooksProvider`); without it the page stays where it is.
//
//   platform::override(app::packHooksProvider, app::PackHooks{.openCampaign = ...});
#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <optional>

#include "platform/state/state.h"
#include "vtt_app/campaigns/early_access.h"

class QWidget;

namespace app {

struct PackHooks {
  // Opens a campaign's page with an arrival note.
  std::function<void(QWidget* context, platform::ProviderContainer& container, const QString& campaignId,
                     std::optional<QString> arrival)>
      openCampaign = {};
  // The dialog that asks for early access; completes when it closes.
  std::function<QCoro::Task<>(QWidget* context, platform::ProviderContainer& container, EarlyAccess access)>
      requestEarlyAccess = {};
};

inline const platform::Provider<PackHooks> packHooksProvider{[](platform::Ref&) { return PackHooks{}; }};

}  // namespace app
