#pragma once
// The live table's own commands, beside the table view's: the game menu, one per sidebar tab (Ctrl+1 …
// Ctrl+9), the player's sheet (Ctrl+0), the dice panel, the sidebar's panel (Ctrl+\), the palette (Ctrl+K),
// and for the GM moving the players, showing and taking down pictures, the next turn, adding to initiative
// and the Book tab's steps (Ctrl+[ and Ctrl+]); then R and T, which the tool controller runs while the map
// has the focus, and "shortcuts", which the palette lists. A command whose receiver is another part's hook
// (`TableHooks`) that is not filled has no run action.
//
//   std::vector<TableCommand> commands = tableCommands(screen);        // anew on every build
//   TableKeyBindings keys(screen.tableView(), [&] { return tableCommands(screen); }, &game.pins());
//
// The key bindings act while the keyboard focus is anywhere inside the table area, text fields included;
// the palette's Ctrl+K alone keeps out of them.
#include <QObject>
#include <functional>
#include <vector>

#include "platform/state/subscription.h"
#include "vtt_app/tabletop/commands/table_command.h"

class QShortcut;
class QWidget;

namespace app {

class SceneTableScreen;
class TablePins;

// Rows 1 to 13 for the page's role, in the order the shortcut sheet lists them.
std::vector<TableCommand> tableCommands(SceneTableScreen& screen);
// R ("dice.toggle.key") for everyone and T ("table.show.key") for the GM.
std::vector<TableCommand> tableKeyCommands(SceneTableScreen& screen);
// "Shortcuts": the sheet over the table view's game commands, itself and the screen's commands.
TableCommand tableShortcutsCommand(SceneTableScreen& screen);
// Everything the shortcut sheet lists, in its order.
std::vector<TableCommand> tableSheetCommands(SceneTableScreen& screen);
// Whether the keyboard focus is in an editable text field or a rich-text editor, or inside one.
bool typingNow();

// The page's keys: the bindings over its table view, whose shortcut sheet ("?") lists the page's commands.
void installTableKeys(SceneTableScreen& screen);
// The top bar's "Search actions (Ctrl+K)" button, which opens the palette even from a text field.
QWidget* tableSearchButton(SceneTableScreen& screen);

// The key bindings over the table area: each command's single-key activators run it when it can run,
// read afresh at every press; Ctrl+, runs nothing, so the app's settings key never opens from the table;
// Esc disarms a map pin while one is armed.
class TableKeyBindings final : public QObject {
 public:
  TableKeyBindings(QWidget& area, std::function<std::vector<TableCommand>()> commands, TablePins* pins);
  ~TableKeyBindings() override;

 private:
  void bind(QWidget& area, const SingleKeyActivator& key);

  std::function<std::vector<TableCommand>()> _commands;
  QShortcut* _disarm = nullptr;
  platform::Subscription _armed;
};

}  // namespace app
