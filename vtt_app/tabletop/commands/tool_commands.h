#pragma once
// The tool controller's own commands, the first block of the table's command list: "tool." + id for each
// registered tool (its key picks it), the GM's "note", "ping" and the GM's "ping.pull", "undo" and "redo".
// Their actions and can-run tests read the controller's hooks when they are called, so hooks installed
// after the list was built count.
//
//   std::vector<TableCommand> commands = toolCommands(controller);
#include <vector>

#include "vtt_app/tabletop/commands/table_command.h"

namespace app {

class ToolController;

std::vector<TableCommand> toolCommands(ToolController& tools);

// The palette's further words for a tool's command, by tool id; none for the select tool.
QStringList toolKeywords(const std::string& toolId);

}  // namespace app
