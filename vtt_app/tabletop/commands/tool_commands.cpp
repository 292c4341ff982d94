/*
 * Turns a `ToolController` into the list of commands for its tools, notes, pings, undo and redo.
 * The tools come first, in the controller's order, then the fixed commands, some of them only for
 * a GM. The actions and can-run tests hold a pointer to the controller and look at its callbacks
 * when they are called, so a callback set later still takes effect. The GM role, in contrast, is
 * read once while the list is built.
 */
#include "vtt_app/tabletop/commands/tool_commands.h"

#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/tools/tool_controller.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

namespace {

// A key-down of the key alone, or with Shift.
SingleKeyActivator toolKey(int key, bool shift = false) { return {.key = key, .shift = shift}; }

}  // namespace

// Ids are compared exactly; a tool not named here gets no extra search words.
QStringList toolKeywords(const std::string& toolId) {
  if (toolId == "pan") return {QStringLiteral("move map"), QStringLiteral("hand")};
  if (toolId == "measure") return {QStringLiteral("ruler"), QStringLiteral("distance")};
  if (toolId == "draw") return {QStringLiteral("pen"), QStringLiteral("sketch")};
  if (toolId == "erase") return {QStringLiteral("rubber")};
  if (toolId == "fog") return {QStringLiteral("reveal"), QStringLiteral("hide"), QStringLiteral("mask")};
  if (toolId == "wall") return {QStringLiteral("door"), QStringLiteral("window")};
  if (toolId == "light") return {QStringLiteral("torch"), QStringLiteral("lamp")};
  if (toolId == "spawn") return {QStringLiteral("start")};
  if (toolId == "align") return {QStringLiteral("align"), QStringLiteral("cells")};
  return {};
}

std::vector<TableCommand> toolCommands(ToolController& tools) {
  std::vector<TableCommand> commands;
  // The closures copy this pointer, so the controller must outlive every command made here.
  ToolController* controller = &tools;
  for (const auto& tool : tools.tools()) {
    // The closure below keeps its own copy of the id and so does not depend on the tool object.
    const std::string id = tool->id();
    commands.push_back({.id = "tool." + id,
                        .label = QString::fromStdString(tool->label()),
                        .group = CommandGroup::tools,
                        .activators = {toolKey(tool->shortcut())},
                        .keywords = toolKeywords(id),
                        .run = [controller, id] { controller->activate(id); },
                        .icon = tool->icon()});
  }
  // Decides which commands exist and which keys ping has, so a change of role needs a new list.
  const bool gm = tools.gm();
  if (gm) {
    // Needs both a callback and a current scene. While either is missing, `dispatch` passes N on
    // to later commands.
    commands.push_back(
        {.id = "note",
         .label = QStringLiteral("Note"),
         .group = CommandGroup::tools,
         .activators = {toolKey(Qt::Key_N)},
         .shortcut = AppShortcut::row(u"Note"),
         .keywords = {QStringLiteral("text"), QStringLiteral("label")},
         .run = [controller] {
                        // Checked again because `run` can be called without asking `canRun`, and
                        // calling an empty `std::function` throws.
                        if (controller->onStartNote) controller->onStartNote();
                      },
         .enabledWhen =
             [controller] { return controller->onStartNote && controller->context().scene().value().has_value(); },
         .icon = icons::note});
  }
  // An activator wants exactly its modifiers, so plain P does not cover Shift+P. A player gets a
  // second activator for it; for a GM it is left to "ping.pull" below.
  std::vector<KeyActivator> pingKeys{toolKey(Qt::Key_P)};
  // For a player Shift+P is a plain ping too; the GM's pulls everyone's view.
  if (!gm) pingKeys.push_back(toolKey(Qt::Key_P, true));
  const auto canPing = [controller] { return static_cast<bool>(controller->onPing); };
  // The key calls `ping` at once, while a pick in the palette calls `armPing` instead.
  commands.push_back({.id = "ping",
                      .label = QStringLiteral("Ping"),
                      .group = CommandGroup::camera,
                      .activators = std::move(pingKeys),
                      .run = [controller] { controller->ping(false); },
                      .enabledWhen = canPing,
                      .paletteRun = [controller] { controller->armPing(false); }});
  if (gm) {
    // Serves as both the label and the key for finding the shortcut row, so the two texts must
    // stay the same.
    const QString pullLabel = QStringLiteral("Ping and bring everyone\u2019s view there");
    commands.push_back({.id = "ping.pull",
                        .label = pullLabel,
                        .group = CommandGroup::gm,
                        .activators = {toolKey(Qt::Key_P, true)},
                        .shortcut = AppShortcut::row(pullLabel),
                        .run = [controller] { controller->ping(true); },
                        .enabledWhen = canPing,
                        .paletteRun = [controller] { controller->armPing(true); }});
  }
  // No Shift and no repeats: holding Ctrl+Z undoes one step, not a run of them.
  commands.push_back({.id = "undo",
                      .label = QStringLiteral("Undo"),
                      .group = CommandGroup::table,
                      .activators = {commandKey(Qt::Key_Z, false, false)},
                      .shortcut = AppShortcut::row(u"Undo"),
                      .run = [controller] {
                        if (controller->onUndo) controller->onUndo();
                      },
                      .enabledWhen = [controller] { return static_cast<bool>(controller->onUndo); }});
  // Either Ctrl+Shift+Z or Ctrl+Y redoes, again once per press. Undo does not take Ctrl+Shift+Z,
  // as its activator wants no Shift.
  commands.push_back(
      {.id = "redo",
       .label = QStringLiteral("Redo"),
       .group = CommandGroup::table,
       .activators = {commandKey(Qt::Key_Z, true, false), commandKey(Qt::Key_Y, false, false)},
       .shortcut = AppShortcut::row(u"Redo"),
       .run = [controller] {
                        if (controller->onRedo) controller->onRedo();
                      },
       .enabledWhen = [controller] { return static_cast<bool>(controller->onRedo); }});
  return commands;
}

}  // namespace app
