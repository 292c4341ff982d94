#pragma once
// The table's key commands as the table view holds them until the shared command list lands: each a key
// test, an optional can-run test and an action. The first command whose key matches and that can run takes
// the key; one that cannot run lets it go on to the commands after it and then to the tools.
//
//   std::vector<TableKeyCommand> commands{{.id = "door.release", .matches = isEsc, .run = release}};
//   if (runTableKey(commands, event) == KeyResult::handled) return;
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "platform/game/game_events.h"
#include "vtt_app/tabletop/camera/table_input.h"

namespace app {

class ToolController;

class TableLayers;

struct TableKeyCommand {
  std::string id;
  QString label;
  std::function<bool(const platform::KeyEvent&)> matches;
  // None: it can always run.
  std::function<bool()> canRun;
  std::function<void()> run;
};

// Key-downs only.
KeyResult runTableKey(const std::vector<TableKeyCommand>& commands, const platform::KeyEvent& event);

// The GM's layer keys: Alt+1 to Alt+9 ("layers.toggle.<row>") show or hide a row, and Esc
// ("layers.focus.leave") leaves the working row while there is one.
std::vector<TableKeyCommand> tableLayerKeyCommands(TableLayers& layers);

// Each tool's own key, unmodified ("tool.<id>"), makes it the active tool: L for the lights. Stands in for the
// tool commands of the full command table.
std::vector<TableKeyCommand> tableToolKeyCommands(ToolController& tools);

}  // namespace app
