#pragma once
// The live table's side of the command palette: what it lists (the table view's game commands, "Shortcuts"
// and the screen's commands; the GM's scenes; the tokens, every one for the GM and a player's own; the GM's
// "See as" and "Play" players), which ids an empty query suggests, and what picking a scene or a token
// does. The items are a snapshot made when the palette opens; a pick runs once it has closed, and not at
// all when the table went meanwhile.
//
//   platform::detach(openTablePalette(screen), "Opening the palette", {});
#include <qcoro/qcorotask.h>

#include <string>
#include <vector>

#include "tabletop_core/token_model.h"
#include "vtt_app/tabletop/commands/palette_search.h"

namespace app {

class SceneTableScreen;

QCoro::Task<> openTablePalette(SceneTableScreen& screen);

// Every item the palette lists, in order: the commands, then `tablePaletteThings`.
std::vector<PaletteItem> tablePaletteItems(SceneTableScreen& screen);
// The scenes, tokens and players.
std::vector<PaletteItem> tablePaletteThings(SceneTableScreen& screen);
// The ids an empty query offers, in order.
std::vector<std::string> tableSuggested(SceneTableScreen& screen);
// Selects only the token and brings it into view.
void showTableToken(SceneTableScreen& screen, const tabletop::TokenModel& token);

}  // namespace app
