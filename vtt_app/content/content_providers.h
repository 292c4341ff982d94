#pragma once
// The content libraries the app reads: a campaign's (with its table rules) for the sheets, builders and
// the table, and either scope's through `scopeLibraryProvider` (the homebrew one is the roster's library).
//
//   const auto& library = container.read(app::contentLibraryProvider(campaignId));   // AsyncValue<ContentLibrary>
//   const auto& mine = container.read(app::scopeLibraryProvider(app::ContentScope::homebrew()));
#include <QString>

#include "platform/state/state.h"
#include "vtt_app/content/content_scope.h"
#include "vtt_rules/sheet/content_library.h"

namespace app {

// The campaign's entries as the service sends them: the default table rules and the campaign's id.
extern const platform::AsyncFamily<rules::ContentLibrary, QString> campaignEntriesProvider;

// The campaign's entries with its table rules, whose critical-hit rule always rolls twice: damage rolls
// read that rule from the campaign, so a change of it alone rebuilds no library (nor any sheet). While the
// campaign list is not loaded yet it waits for it; a campaign the list does not hold has the default rules.
// Fails when the entries or the list fail.
extern const platform::AsyncFamily<rules::ContentLibrary, QString> contentLibraryProvider;

// A campaign scope gives `contentLibraryProvider` of its campaign; the homebrew scope the user's homebrew.
extern const platform::AsyncFamily<rules::ContentLibrary, ContentScope> scopeLibraryProvider;

}  // namespace app
