#pragma once
// After a character's feature copy was saved or reset: the home's library is read again (the copy lives
// there) and the character of the answer is put into the home's list once it has loaded, so the sheet derives
// from the new copy. It runs through the provider container, so it finishes after a dialog has closed.
//
//   const RulesSaved saved = co_await controller.saveFeature(...);
//   co_await showWithLibrary(container, home.campaignId(), saved.character);
#include <qcoro/qcorotask.h>

#include "platform/state/provider_container.h"
#include "vtt_app/characters/characters_controller.h"

namespace app::characters {

// The character is put even when the reload fails, since the write it comes from is stored; the reload's
// failure is thrown after that. The home's controller is read once the library is there: the list may have
// been released and made again meanwhile.
QCoro::Task<> showWithLibrary(platform::ProviderContainer& container, CampaignKey home, Character saved);

}  // namespace app::characters
