#pragma once
// The user's own characters across homes, and the reload of a campaign's list on the service's notices.
//
//   const auto& mine = container.read(app::yourCharactersProvider);   // AsyncValue<vector<MyCharacter>>
//   container.listen(app::characterSyncProvider(campaignId), ...);    // keeps that list current
#include <QString>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/characters/character.h"

namespace app::characters {

// The campaign rows and the roster rows, newest "updatedAt" first and rows without a date last; fails
// whole when either request fails.
extern const platform::AsyncProvider<std::vector<MyCharacter>> yourCharactersProvider;

// While watched, the campaign's character list reloads on each characters notice of its session and each
// time the session goes live again. Its value means nothing.
extern const platform::Family<bool, QString> characterSyncProvider;

// Newest first; a row without a date counts as the epoch.
void sortNewestFirst(std::vector<MyCharacter>& rows);

}  // namespace app::characters
