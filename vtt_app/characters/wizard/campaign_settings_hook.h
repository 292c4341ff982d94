#pragma once
// The campaign's settings page, where the GM sets the table rules: the abilities step of a campaign
// character links to it. The page belongs to the hall, above this area, so start-up fills the hook; while
// it is empty the link is not offered.
//
//   if (const auto& open = container.read(campaignSettingsPageProvider)) {
//     open(this, container, campaignId, QStringLiteral("Abilities"));
//   }
#include <QString>
#include <QWidget>
#include <functional>

#include "platform/state/state.h"

namespace app::characters {

// Pushes the settings page of a campaign over `context`'s page stack, its back link reading `back`.
using OpenCampaignSettings = std::function<void(QWidget* context, platform::ProviderContainer& container,
                                                const QString& campaignId, const QString& back)>;
inline const platform::Provider<OpenCampaignSettings> campaignSettingsPageProvider{
    [](platform::Ref&) { return OpenCampaignSettings(); }};

}  // namespace app::characters
