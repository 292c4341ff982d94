#include "vtt_app/tabletop/tabletop_screen/table_key_commands.h"

#include "vtt_app/tabletop/layers/table_layers.h"
#include "vtt_app/tabletop/tools/tool_controller.h"

namespace app {

KeyResult runTableKey(const std::vector<TableKeyCommand>& commands, const platform::KeyEvent& event) {
  if (!event.down) return KeyResult::ignored;
  for (const TableKeyCommand& command : commands) {
    if (!command.matches || !command.matches(event)) continue;
    if (command.canRun && !command.canRun()) continue;
    command.run();
    return KeyResult::handled;
  }
  return KeyResult::ignored;
}

std::vector<TableKeyCommand> tableLayerKeyCommands(TableLayers& layers) {
  std::vector<TableKeyCommand> commands;
  for (int position = 0; position < 9; ++position) {
    const auto row = static_cast<LayerRow>(position);
    const int key = Qt::Key_1 + position;
    commands.push_back(
        {.id = "layers.toggle." + std::string(layerRowName(row)),
         .label = QString::fromUtf8(layerRowLabel(row).data(), static_cast<qsizetype>(layerRowLabel(row).size())),
         .matches =
             [key](const platform::KeyEvent& event) {
               return event.key == key && !event.autoRepeat &&
                      (event.modifiers & ~Qt::KeypadModifier) == Qt::AltModifier;
             },
         .canRun = {},
         .run = [&layers, row] { layers.toggle(row); }});
  }
  commands.push_back({.id = "layers.focus.leave",
                      .label = QStringLiteral("Stop working on the layer"),
                      .matches =
                          [](const platform::KeyEvent& event) {
                            return event.key == Qt::Key_Escape && !event.autoRepeat &&
                                   event.modifiers == Qt::NoModifier;
                          },
                      .canRun = [&layers] { return layers.focus().has_value(); },
                      .run = [&layers] { layers.setFocus(std::nullopt); }});
  return commands;
}

std::vector<TableKeyCommand> tableToolKeyCommands(ToolController& tools) {
  std::vector<TableKeyCommand> commands;
  for (const auto& tool : tools.tools()) {
    const std::optional<int> key = tool->shortcut();
    if (!key) continue;
    const std::string id = tool->id();
    commands.push_back({.id = "tool." + id,
                        .label = QString::fromStdString(tool->label()),
                        .matches =
                            [key = *key](const platform::KeyEvent& event) {
                              return event.key == key && !event.autoRepeat &&
                                     (event.modifiers & ~Qt::KeypadModifier) == Qt::NoModifier;
                            },
                        .canRun = {},
                        .run = [&tools, id] { tools.activate(id); }});
  }
  return commands;
}

}  // namespace app
