/*
 * Refreshes the content library of a home, then puts a saved character into that home's list. With
 * a campaign key it invalidates the campaign's entries and waits for its library; without one it
 * does both on the homebrew scope.
 */
#include "vtt_app/characters/show_with_library.h"

#include <exception>

#include "vtt_app/characters/character_providers.h"
#include "vtt_app/content/content_providers.h"

namespace app::characters {

QCoro::Task<> showWithLibrary(platform::ProviderContainer& container, CampaignKey home, Character saved) {
  std::exception_ptr reload;
  try {
    // Held while it loads, so the fresh library is not disposed under the wait.
    platform::Subscription holding;
    if (home) {
      container.invalidate(campaignEntriesProvider(*home));
      // The listener does nothing; only the subscription counts, and it ends with the try block,
      // before the character is put.
      holding = container.listen(contentLibraryProvider(*home), [](const auto&) {});
      co_await container.read(contentLibraryProvider(*home).future());
    } else {
      container.invalidate(scopeLibraryProvider(ContentScope::homebrew()));
      holding = container.listen(scopeLibraryProvider(ContentScope::homebrew()), [](const auto&) {});
      co_await container.read(scopeLibraryProvider(ContentScope::homebrew()).future());
    }
  } catch (...) {
    reload = std::current_exception();
  }
  container.read(charactersProvider(home).notifier()).put(saved);
  if (reload) std::rethrow_exception(reload);
}

}  // namespace app::characters
