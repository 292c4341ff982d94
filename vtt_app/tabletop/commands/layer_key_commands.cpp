/*
 * Builds the GM's layer commands over one TableLayers: nine row toggles, then the Esc command. The
 * actions hold a reference to the layers, so the layers must outlive the list.
 */
#include "vtt_app/tabletop/commands/layer_key_commands.h"

#include "vtt_app/tabletop/layers/table_layers.h"

namespace app {

std::vector<TableCommand> layerKeyCommands(TableLayers& layers) {
  std::vector<TableCommand> commands;
  for (int position = 0; position < 9; ++position) {
    // The position is both the row's enum value and, plus one, its digit, so reordering LayerRow
    // moves the keys: position 2 is the drawings row on Alt+3.
    const auto row = static_cast<LayerRow>(position);
    const QString digit = QString::number(position + 1);
    const std::string_view rowLabel = layerRowLabel(row);
    const QString rowText = QString::fromUtf8(rowLabel.data(), static_cast<qsizetype>(rowLabel.size()));
    const QString label = QStringLiteral("Show or hide ") + rowText;
    // The row is captured by value because it ends with each pass of the loop. Repeats are not
    // included, so holding the keys does not flicker the row.
    commands.push_back(
        {.id = "layers.toggle." + std::string(layerRowName(row)),
         .label = label,
         .group = CommandGroup::layers,
         .activators = {SingleKeyActivator{.key = Qt::Key_1 + position, .alt = true}},
         .shortcut = AppShortcut{.label = label,
                                 .macKeys = {QStringLiteral("\u2325"), digit},
                                 .otherKeys = QStringList{QStringLiteral("Alt"), digit},
                                 .gmOnly = true},
         .keywords = {QStringLiteral("layer"), rowText.toLower()},
         .run = [&layers, row] { layers.toggle(row); }});
  }
  const QString leave = QStringLiteral("Stop working on one layer");
  // Without enabledWhen this entry would claim Esc even with no working row to leave.
  commands.push_back({.id = "layers.focus.leave",
                      .label = leave,
                      .group = CommandGroup::layers,
                      .activators = {SingleKeyActivator{.key = Qt::Key_Escape}},
                      .shortcut = AppShortcut{.label = leave, .macKeys = {QStringLiteral("Esc")}, .gmOnly = true},
                      .run = [&layers] { layers.setFocus(std::nullopt); },
                      .enabledWhen = [&layers] { return layers.focus().has_value(); }});
  return commands;
}

}  // namespace app
