#pragma once
// What the live table reaches in areas above it: the game menu from its "menu" command (and inside a test
// player's table, with the test player's container), the campaign's settings page from the "See rules"
// toast, the table's own sheets for "sheet.mine" and the palette, the Book tab's steps and playing a test
// player. Start-up puts it over `tableHooksProvider`.
// The book editor the table's Book tab and run guide open.
//
//   overrides.push_back(platform::override(app::tableHooksProvider, app::appTableHooks()));
#include "vtt_app/scenes/table_book_views.h"
#include "vtt_app/scenes/table_hooks.h"

namespace app {

TableHooks appTableHooks();
// The table's book views that exist today, the book editor among them. Start-up puts it over
// `tableBookViewsProvider`.
TableBookViews appTableBookViews();

}  // namespace app
