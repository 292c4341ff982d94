#pragma once
// The GM's layer keys as table commands: Alt+1 to Alt+9 ("layers.toggle.<row>") show or hide a row of the
// layer view, and Esc ("layers.focus.leave") leaves the working row while there is one.
//
//   tools.extraCommands = layerKeyCommands(*game.layers());
#include <vector>

#include "vtt_app/tabletop/commands/table_command.h"

namespace app {

class TableLayers;

std::vector<TableCommand> layerKeyCommands(TableLayers& layers);

}  // namespace app
