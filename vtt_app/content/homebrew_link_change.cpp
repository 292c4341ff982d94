/*
 * Sends one link or unlink request to the repository and, once it has succeeded, invalidates the
 * three providers whose data depends on it.
 */
#include "vtt_app/content/homebrew_link_change.h"

#include <memory>

#include "vtt_app/content/content_controller.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content/content_repository.h"

namespace app {

// The campaign and the owner id come by value, so they live in the coroutine across the awaits;
// the container is a reference and must outlive the call.
QCoro::Task<> changeHomebrewLink(platform::ProviderContainer& container, Campaign campaign, QString ownerId,
                                 HomebrewLinkChange change) {
  const std::shared_ptr<ContentRepository> repository = container.read(contentRepositoryProvider);
  if (change == HomebrewLinkChange::link) {
    co_await repository->link(campaign.id(), ownerId);
  } else {
    co_await repository->unlink(campaign.id(), ownerId);
  }
  container.invalidate(homebrewLinksProvider(campaign.id()));
  container.invalidate(contentProvider(ContentScope::ofCampaign(campaign)));
  container.invalidate(campaignEntriesProvider(campaign.id()));
}

}  // namespace app
