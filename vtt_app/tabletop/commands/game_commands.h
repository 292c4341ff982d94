#pragma once
// The table's catalogue of commands, which the key dispatch, the command palette and the shortcut sheet
// read: the tool commands, the GM's layer commands, then the selection, camera, GM, tool-hint and table
// commands. Apart from the first two blocks none has keys of its own: the tools and the camera controls
// handle them, and the shortcut rows only document them.
//
//   std::vector<TableCommand> catalogue = gameCommands(game);
//   game.tools().extraCommands = layerCommands(game);   // Alt+1 to Alt+9 and Esc for the GM
//
// The selection commands act on the selection owner of the moment, looked up each time they are asked.
// Labels that show state ("Animated fog: turn off") show it as it was when the list was built; actions and
// can-run tests read the game when they are called. The game must outlive the lists.
#include <vector>

#include "vtt_app/tabletop/commands/table_command.h"

namespace app {

class SelectionOwner;
class TabletopGame;

// What the selection commands and the delete button act on: the active tool when it owns a selection,
// else the select tool.
SelectionOwner& selectionOwner(TabletopGame& game);

std::vector<TableCommand> gameCommands(TabletopGame& game);

// The GM's layer keys ("layers.toggle." + row name on Alt+1 to Alt+9, "layers.focus.leave" on Esc while
// a working layer is set) and "layers.showAll", which also ends seeing as a player. Empty for a player.
std::vector<TableCommand> layerCommands(TabletopGame& game);

}  // namespace app
