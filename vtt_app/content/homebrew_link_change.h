#pragma once
// Linking a user's homebrew into a campaign, or unlinking it, as every place that offers it does: the
// request, then the campaign's links, its content lists and its library read the service again.
//
//   co_await changeHomebrewLink(container, campaign, userId, HomebrewLinkChange::link);
#include <qcoro/qcorotask.h>

#include <QString>

#include "platform/state/state.h"
#include "vtt_app/campaigns/campaign.h"

namespace app {

enum class HomebrewLinkChange { link, unlink };

// Fails as the request fails, and then leaves every cache as it was.
QCoro::Task<> changeHomebrewLink(platform::ProviderContainer& container, Campaign campaign, QString ownerId,
                                 HomebrewLinkChange change);

}  // namespace app
