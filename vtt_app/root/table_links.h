#pragma once
// What the live table reaches in areas above it: the game menu from its "menu" command (and inside a test
// player's table, with the test player's container), the campaign's settings page from the "See rules"
// toast, the table's own sheets for "sheet.mine" and the palette, the Book tab's steps and playing a test
// player. Start-up puts it over `tableHooksProvider`.
//
//   overrides.push_back(platform::override(app::tableHooksProvider, app::appTableHooks()));
#include "vtt_app/scenes/table_hooks.h"

namespace app {

TableHooks appTableHooks();

}  // namespace app
