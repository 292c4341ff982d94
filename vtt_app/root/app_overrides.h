#pragma once
// Providers that areas below read and areas above fill: the chat log's roll action of a shared spell (chat,
// filled by characters), a companion's stat block (characters, filled by combat's view) and the campaign's
// settings page the builder links to (characters, filled by the hall) and the pictures of portraits (the kit,
// filled by the asset cache). Start-up puts each over its provider.
//
//   overrides.push_back(app::chatSpellRollsOverride());
#include "platform/state/state.h"

namespace app {

platform::Override chatSpellRollsOverride();
platform::Override companionStatBlockOverride();
platform::Override campaignSettingsPageOverride();
// The builder's and the level-up's way into the content editors.
platform::Override contentEditorHooksOverride();
// The sheet's feature editor (characters, filled by the content editors).
platform::Override sheetFeatureEditorOverride();
// The sheet's entry editor on a given item, spell or feat (characters, filled by the content editors).
platform::Override sheetEntryEditorOverride();
platform::Override portraitBytesOverride();
// The sheet's given entries among the campaign's recent library entries (characters, filled by scenes).
platform::Override sheetRecentEntriesOverride();
// Editing a companion's monster (characters, filled by the content editors' monster editor).
platform::Override monsterEditorOverride();
// The hall's settings button (hall, filled by the settings page).
platform::Override hallSettingsPageOverride();
// The hall's profile chip (hall, filled by the profile page).
platform::Override hallProfilePageOverride();

// The pack pages' way to a campaign made from a Pack and to the early-access dialog (packs, filled by the hall).
platform::Override packHooksOverride();

}  // namespace app
