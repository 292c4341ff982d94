#pragma once
// One thing a user can do on the table by a key, from the command palette or by looking it up in the
// shortcut sheet: an id, a label, the sheet's group, the keys that run it, the shortcut row that documents
// them, the palette's search words, the action with its can-run test, an icon and the palette's own action.
// One list of them serves the key dispatch, the palette and the sheet.
//
//   TableCommand undo{.id = "undo", .label = "Undo", .group = CommandGroup::table,
//                     .activators = {commandKey(Qt::Key_Z, false, false)}, .run = [&] { history.undo(); }};
//   if (TableCommand::dispatch(commands, event) == KeyResult::handled) return;
//
// A command without `run` only documents keys handled elsewhere; it never runs.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vtt_app/settings/app_shortcut.h"
#include "vtt_app/tabletop/camera/table_input.h"
#include "vtt_app/tabletop/commands/key_activator.h"

namespace app {

// The sections of the shortcut sheet, in its order.
enum class CommandGroup { tools, selection, camera, layers, table, gm };

// The section heading: "Tools", "Selection and tokens", "Map and camera", "Layers", "Table", "GM".
QString commandGroupLabel(CommandGroup group);

struct TableCommand {
  std::string id = {};  // dotted lower camel case: "selection.clear"
  QString label = {};
  CommandGroup group = CommandGroup::table;
  // Empty: no keys of its own (its keys may still be documented and handled elsewhere).
  std::vector<KeyActivator> activators = {};
  std::optional<AppShortcut> shortcut = std::nullopt;
  QStringList keywords = {};
  // None: documentation only.
  std::function<void()> run = {};
  // Asked each time; none: it can always run.
  std::function<bool()> enabledWhen = {};
  std::optional<char32_t> icon = std::nullopt;
  // Run instead of `run` when picked in the palette.
  std::function<void()> paletteRun = {};

  // Never without `run`; else what `enabledWhen` says, true without one.
  bool canRun() const;
  // Whether one of its activators takes the event.
  bool accepts(const platform::KeyEvent& event) const;
  // The key caps the sheet shows: the shortcut row's other-platform keys, else its keys; without a row, the
  // first activator's key (without its modifiers) or its character; none without activators.
  QStringList caps() const;

  // Runs the first command that accepts the event and can run, and reports the key handled; a command
  // that accepts it but cannot run lets it go on to the later ones. Ignored when none runs.
  static KeyResult dispatch(std::span<const TableCommand> commands, const platform::KeyEvent& event);
};

}  // namespace app
