#pragma once
// What the live table reaches in areas above it: the game menu from its "menu" command, the campaign's
// settings page from the "See rules" toast, and the table's own sheets for "sheet.mine" and the palette. Start-up puts it over `tableHooksProvider`.
//
//   overrides.push_back(platform::override(app::tableHooksProvider, app::appTableHooks()));
#include "vtt_app/scenes/table_hooks.h"

namespace app {

TableHooks appTableHooks();

}  // namespace app
