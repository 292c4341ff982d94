/*
 * Builds the list of table commands that the palette and the shortcut sheet draw on, joining ids,
 * labels and key rows to callbacks that act on the live game. gameCommands takes the tools'
 * commands first, then those of layerCommands, then adds its own; entries for the GM go in only
 * when the game is a GM's at that moment. The callbacks keep pointers to the game and its parts,
 * so a list must not outlive the game. They read the state when called, while labels and the
 * choice of entries are fixed when the list is built.
 */
#include "vtt_app/tabletop/commands/game_commands.h"

#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/table_layers.h"
#include "vtt_app/tabletop/tools/select_tool.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

namespace {

// A command that only documents keys or gestures handled elsewhere; its row has its label.
TableCommand documented(std::string id, const QString& label, CommandGroup group, AppShortcut row) {
  // With no `run`, code that filters on it, as the palette's callers do, leaves the command out;
  // with no activators, it binds no key itself. The id is still needed, as the shortcut sheet
  // names its rows by it.
  return {.id = std::move(id), .label = label, .group = group, .shortcut = std::move(row)};
}

}  // namespace

// The active tool answers if it manages a selection of its own; otherwise the select tool does.
// The answer changes with the active tool, so callbacks ask again on each call instead of keeping
// the reference.
SelectionOwner& selectionOwner(TabletopGame& game) {
  if (auto* owner = dynamic_cast<SelectionOwner*>(&game.tools().active())) return *owner;
  return game.selectTool();
}

std::vector<TableCommand> gameCommands(TabletopGame& game) {
  // The lambdas copy this pointer, so they work after the function has returned, for as long as
  // the game exists.
  TabletopGame* g = &game;
  std::vector<TableCommand> commands = game.tools().commands();
  // The commands are moved out of a temporary list that lives until the loop ends. Without layers
  // or for a player it is empty and nothing is added.
  for (TableCommand& command : layerCommands(game)) commands.push_back(std::move(command));

  // The same string is the label and the key by which AppShortcut::row finds the shortcut's row,
  // so the two have to change together. Where the label reads differently, as for "Delete
  // selected", the row's own text is passed instead.
  const QString clear = QStringLiteral("Clear the selection or the tool");
  commands.push_back({.id = "selection.clear",
                      .label = clear,
                      .group = CommandGroup::selection,
                      .shortcut = AppShortcut::row(clear),
                      .run = [g] { selectionOwner(*g).clearSelection(); },
                      .enabledWhen = [g] { return selectionOwner(*g).hasSelection(); }});
  const QString add = QStringLiteral("Add to or take from the selection");
  commands.push_back(documented("selection.add", add, CommandGroup::selection,
                                AppShortcut::row(add)));
  const QString next = QStringLiteral("Pick the next thing under the pointer");
  commands.push_back(documented(
      "selection.next", next, CommandGroup::selection,
      AppShortcut::row(next)));
  const QString step = QStringLiteral("Move the selected tokens a square");
  commands.push_back(documented("selection.step", step, CommandGroup::selection,
                                AppShortcut::row(step)));
  const QString turn = QStringLiteral("Add a turn to the move's ruler");
  commands.push_back(documented("selection.moveTurn", turn, CommandGroup::selection,
                                AppShortcut::row(turn)));
  // Run and test both go through selectionOwner, so they agree on whose selection is meant, even
  // after the tool has changed since the list was built.
  commands.push_back({.id = "selection.delete",
                      .label = QStringLiteral("Delete selected"),
                      .group = CommandGroup::selection,
                      .shortcut = AppShortcut::row(QStringLiteral("Delete the selection")),
                      .run = [g] { selectionOwner(*g).deleteSelection(); },
                      .enabledWhen = [g] { return selectionOwner(*g).hasSelection(); }});
  if (game.gm()) {
    // Unlike clear and delete, this works on tokens alone: it runs through tokenInteraction and
    // tests the selection in the tool context, whichever tool is active.
    commands.push_back({.id = "selection.duplicate",
                        .label = QStringLiteral("Duplicate selected"),
                        .group = CommandGroup::selection,
                        .shortcut = AppShortcut::row(QStringLiteral("Duplicate")),
                        .run = [g] { g->tokenInteraction().duplicateSelection(); },
                        .enabledWhen = [g] { return !g->toolContext().selection.value().isEmpty(); }});
  }

  // The camera commands have no enabledWhen and so count as enabled at any time. They hold the
  // camera itself, which must live as long as the list.
  TabletopCamera* camera = &game.tabletopCamera();
  const QString zoomIn = QStringLiteral("Zoom in");
  commands.push_back({.id = "camera.zoomIn",
                      .label = zoomIn,
                      .group = CommandGroup::camera,
                      .shortcut = AppShortcut::row(zoomIn),
                      .run = [camera] { camera->zoomIn(); }});
  const QString zoomOut = QStringLiteral("Zoom out");
  commands.push_back({.id = "camera.zoomOut",
                      .label = zoomOut,
                      .group = CommandGroup::camera,
                      .shortcut = AppShortcut::row(zoomOut),
                      .run = [camera] { camera->zoomOut(); }});
  const QString reset = QStringLiteral("Zoom to 100%");
  commands.push_back({.id = "camera.reset",
                      .label = reset,
                      .group = CommandGroup::camera,
                      .shortcut = AppShortcut::row(reset),
                      .run = [camera] { camera->resetView(); }});
  const QString fit = QStringLiteral("Fit the map");
  commands.push_back({.id = "camera.fit",
                      .label = fit,
                      .group = CommandGroup::camera,
                      .shortcut = AppShortcut::row(fit),
                      .run = [camera] { camera->fitScene(); }});
  const QString pan = QStringLiteral("Pan the map");
  commands.push_back(documented("camera.pan", pan, CommandGroup::camera,
                                AppShortcut::row(pan)));

  // A pointer to the observable rather than a copy of its value, so that the tests below see the
  // setting as it is when they are asked.
  platform::ObservableValue<bool>* snap = &game.toolContext().snap;
  if (game.gm()) {
    commands.push_back({.id = "token.add",
                        .label = QStringLiteral("Add a token"),
                        .group = CommandGroup::gm,
                        .keywords = {QStringLiteral("monster"), QStringLiteral("creature")},
                        .run = [g] { g->addTokenFromRail(); },
                        .icon = icons::addToken});
    // On and off are two commands with opposite tests, so just one of them can run at a time:
    // while snapping is on, this one is disabled and build.snap.off is enabled.
    commands.push_back({.id = "build.snap.on",
                        .label = QStringLiteral("Snap to grid: on"),
                        .group = CommandGroup::gm,
                        .keywords = {QStringLiteral("snapping"), QStringLiteral("grid snap")},
                        .run = [snap] { snap->set(true); },
                        .enabledWhen = [snap] { return !snap->value(); }});
    commands.push_back({.id = "build.snap.off",
                        .label = QStringLiteral("Snap to grid: off"),
                        .group = CommandGroup::gm,
                        .keywords = {QStringLiteral("snapping"), QStringLiteral("grid snap"), QStringLiteral("free")},
                        .run = [snap] { snap->set(false); },
                        .enabledWhen = [snap] { return snap->value(); }});
    const QString swap = QStringLiteral("Swap Reveal and Hide (Fog)");
    commands.push_back(documented("fog.swap", swap, CommandGroup::gm, AppShortcut::row(swap)));
  }

  // These rows stand outside the GM block, so players get them in their shortcut sheet too.
  const QString snapAlt = QStringLiteral("Turn snapping off while drawing or dragging");
  commands.push_back(documented(
      "snap.alt", snapAlt, CommandGroup::tools,
      AppShortcut::row(snapAlt)));
  const QString cells = QStringLiteral("Count cell to cell (measuring or moving a token)");
  commands.push_back(documented(
      "measure.cells", cells, CommandGroup::tools,
      AppShortcut::row(cells)));
  const QString keep = QStringLiteral("Keep the ruler up (Esc puts it away)");
  commands.push_back(documented("measure.keep", keep, CommandGroup::tools,
                                AppShortcut::row(keep)));
  const QString constrain = QStringLiteral("Keep to 45\u00B0, a square or a circle while drawing");
  commands.push_back(documented("draw.constrain", constrain, CommandGroup::tools,
                                AppShortcut::row(constrain)));

  platform::ObservableValue<bool>* statusLine = &game.statusLine;
  const QStringList hintWords{QStringLiteral("hint"), QStringLiteral("help line")};
  // Show and hide split one setting as the snap commands do. Neither has a shortcut, so they are
  // found by label or by the shared hint words.
  commands.push_back({.id = "statusLine.show",
                      .label = QStringLiteral("Show status line"),
                      .group = CommandGroup::table,
                      .keywords = hintWords,
                      .run = [statusLine] { statusLine->set(true); },
                      .enabledWhen = [statusLine] { return !statusLine->value(); }});
  commands.push_back({.id = "statusLine.hide",
                      .label = QStringLiteral("Hide status line"),
                      .group = CommandGroup::table,
                      .keywords = hintWords,
                      .run = [statusLine] { statusLine->set(false); },
                      .enabledWhen = [statusLine] { return statusLine->value(); }});
  // The label is chosen from the value at build time: with the fog animated it says "turn off". A
  // list kept after the value has changed shows the old wording, so build a new one when it is
  // shown.
  commands.push_back({.id = "fog.animated.toggle",
                      .label = game.animatedFog.value() ? QStringLiteral("Animated fog: turn off")
                                                        : QStringLiteral("Animated fog: turn on"),
                      .group = CommandGroup::table,
                      .keywords = {QStringLiteral("fog"), QStringLiteral("mist"), QStringLiteral("smoke"),
                                   QStringLiteral("swirl")},
                      .run = [g] {
                        // The value is read again here, so the command flips the present state
                        // whatever the label says. The result is kept in `on` because the message
                        // after the change needs the new state.
                        const bool on = !g->animatedFog.value();
                        g->animatedFog.set(on);
                        // The status line shows it briefly.
                        g->toolContext().refuse(on ? "Animated fog on" : "Animated fog off");
                      }});
  return commands;
}

std::vector<TableCommand> layerCommands(TabletopGame& game) {
  // One null pointer stands for both cases without layer commands: a player's game and a game that
  // has no layers.
  TableLayers* layers = game.gm() ? game.layers() : nullptr;
  if (layers == nullptr) return {};
  std::vector<TableCommand> commands;
  // Position, digit and key run in step: position 3 gives the label digit 4 and Qt::Key_1 + 3,
  // which is Qt::Key_4. This needs LayerRow to number its rows from 0 without gaps, and nine is as
  // far as the digits 1 to 9 reach.
  for (int position = 0; position < 9; ++position) {
    const auto row = static_cast<LayerRow>(position);
    const QString digit = QString::number(position + 1);
    const std::string_view rowLabel = layerRowLabel(row);
    // A string_view need not end in a null character, so its size is passed along.
    const QString rowText = QString::fromUtf8(rowLabel.data(), static_cast<qsizetype>(rowLabel.size()));
    const QString label = QStringLiteral("Show or hide ") + rowText;
    // The id is built from the row's name, not its label, as in layers.toggle.map. The recent list
    // stores ids, so a new label keeps old picks working while a new name loses them.
    commands.push_back(
        {.id = "layers.toggle." + std::string(layerRowName(row)),
         .label = label,
         .group = CommandGroup::layers,
         .activators = {SingleKeyActivator{.key = Qt::Key_1 + position, .alt = true}},
         .shortcut = AppShortcut{.description = label,
                                 .macKeys = {QStringLiteral("\u2325"), digit},
                                 .otherKeys = QStringList{QStringLiteral("Alt"), digit},
                                 .gmOnly = true},
         .keywords = {QStringLiteral("layer"), rowText.toLower()},
         .run = [layers, row] { layers->toggle(row); }});
  }
  const QString leave = QStringLiteral("Stop working on one layer");
  // Leaving means setting the focus to no layer, so the command can run only while some layer has
  // it.
  commands.push_back({.id = "layers.focus.leave",
                      .label = leave,
                      .group = CommandGroup::layers,
                      .activators = {SingleKeyActivator{.key = Qt::Key_Escape}},
                      .shortcut = AppShortcut{.description = leave, .macKeys = {QStringLiteral("Esc")}, .gmOnly = true},
                      .run = [layers] { layers->setFocus(std::nullopt); },
                      .enabledWhen = [layers] { return layers->focus().has_value(); }});
  TabletopGame* g = &game;
  // It has no shortcut, so the shortcut sheet leaves it out, and no enabledWhen, so it can run
  // even when no layer is hidden; it may still have a view to reset.
  commands.push_back({.id = "layers.showAll",
                      .label = QStringLiteral("Show all layers"),
                      .group = CommandGroup::layers,
                      .keywords = {QStringLiteral("layers"), QStringLiteral("unlock"), QStringLiteral("reset")},
                      .run = [layers, g] {
                        layers->showAll();
                        // The GM sees the table as the GM again.
                        g->vision().viewingAs.set(std::nullopt);
                      }});
  return commands;
}

}  // namespace app
