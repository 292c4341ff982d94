/*
 * Turns the present state of a table page into lists of commands and binds keys to them. Each call
 * builds its list anew, with run actions that call the page or a hook read from its container; the
 * shortcut sheet joins the game's commands, its own row and the page's. The key bindings ask for
 * the list once when made, to learn which keys to register, and again at each press, to choose
 * what runs. A command can therefore become runnable or stop being so at any time, but a key that
 * first appears in a later list stays unbound.
 */
#include "vtt_app/scenes/table_commands.h"

#include <QApplication>
#include <QKeySequence>
#include <QPointer>
#include <algorithm>
#include <QShortcut>
#include <QWidget>

#include "platform/state/detached_task.h"
#include "vtt_app/diagnostics/error_capture.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/sidebar_controller.h"
#include "vtt_app/scenes/table_hooks.h"
#include "vtt_app/scenes/table_palette.h"
#include "vtt_app/scenes/table_sidebar.h"
#include "vtt_app/scenes/sync/scene_sync.h"
#include "vtt_app/tabletop/commands/game_commands.h"
#include "vtt_app/tabletop/commands/shortcut_sheet.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/pins/table_pins.h"
#include "vtt_app/tabletop/tabletop_screen/table_buttons.h"
#include "vtt_app/tabletop/tabletop_screen/tabletop_screen.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/key_layer.h"

namespace app {

namespace {

const QString tableCommandMac = QStringLiteral("\u2318");
const QString tableCommandCtrl = QStringLiteral("Ctrl");

// The documentation row of a Ctrl key: "⌘" and the key on a Mac, "Ctrl" and the key elsewhere.
AppShortcut tableCtrlRow(const QString& label, const QString& key, bool gmOnly = false) {
  return {.description = label, .macKeys = {tableCommandMac, key}, .otherKeys = QStringList{tableCommandCtrl, key}, .gmOnly = gmOnly};
}

// The hook as a run action bound to the page; none while the hook is none.
std::function<void()> tableHookRun(const std::function<void(SceneTableScreen&)>& hook, SceneTableScreen& screen) {
  // An unfilled hook must give an empty function, not one that does nothing, because a missing run
  // action is what marks the command as unable to run.
  if (!hook) return {};
  // The hook is copied, so filling it later reaches only lists built after that. The QPointer
  // turns null when the page is destroyed, and a late run then does nothing.
  return [hook, page = QPointer<SceneTableScreen>(&screen)] {
    if (page) hook(*page);
  };
}

// Gives null when no scene is shown, and callers test for it. They look the encounter up again at
// each use instead of keeping the pointer, since the session's state may have changed.
const protocol::EncounterDto* tableEncounterShown(SceneTableScreen& screen) {
  const std::optional<SceneInfo>& shown = screen.shownScene();
  return shown ? screen.session().state().value().encounterOn(shown->id().toStdString()) : nullptr;
}

// One token on the token layer is enough. Selected ids that are not tokens of the scene, and
// tokens on other layers, are passed over, so an empty selection gives false.
bool tableSelectionHoldsAToken(SceneTableScreen& screen) {
  const std::optional<tabletop::SceneModel>& scene = screen.game().scene().value();
  if (!scene) return false;
  for (const std::string& id : screen.game().toolContext().selection.value().ids()) {
    const tabletop::TokenModel* token = scene->tokens().find(id);
    if (token && token->layer() == tabletop::SceneLayer::token) return true;
  }
  return false;
}

// The result goes into both the shortcut's key sequence and the event dispatched for it; if the
// two differed, the press would not match the command it was bound for.
Qt::KeyboardModifiers tableKeyModifiers(const SingleKeyActivator& key) {
  Qt::KeyboardModifiers modifiers;
  modifiers.setFlag(Qt::ControlModifier, key.control);
  modifiers.setFlag(Qt::ShiftModifier, key.shift);
  modifiers.setFlag(Qt::AltModifier, key.alt);
  modifiers.setFlag(Qt::MetaModifier, key.meta);
  return modifiers;
}

}  // namespace

// The role and the hooks are fixed when the list is built, while the enabledWhen tests look at the
// page each time they are asked. Many of the actions hold the page as a plain pointer, so a list
// must not be used after its page is gone.
std::vector<TableCommand> tableCommands(SceneTableScreen& screen) {
  const TableHooks& hooks = screen.container().read(tableHooksProvider);
  SceneTableScreen* page = &screen;
  const bool gm = screen.isGm();
  std::vector<TableCommand> commands;
  commands.push_back({.id = "menu",
                      .label = QStringLiteral("Game menu"),
                      .group = CommandGroup::table,
                      .shortcut = AppShortcut::row(u"Game menu"),
                      .keywords = {QStringLiteral("quit"), QStringLiteral("sign out"), QStringLiteral("leave")},
                      .run = tableHookRun(hooks.gameMenu, screen)});

  int position = 0;
  for (const SidebarTab& tab : screen.tabs()) {
    // Stops at nine because Ctrl+0 belongs to the player's sheet. A tenth tab would get no command
    // at all, not merely no key.
    if (++position > 9) break;
    const QString digit = QString::number(position);
    const QString label = QStringLiteral("Open ") + tab.label;
    // The id comes from the label, so "Chat" gives "tab.chat", and labels must differ by more than
    // case. The key comes from the position: the third tab gets Qt::Key_0 + 3, which is Qt::Key_3.
    commands.push_back({.id = "tab." + tab.label.toLower().toStdString(),
                        .label = label,
                        .group = CommandGroup::table,
                        .activators = {commandKey(Qt::Key_0 + position)},
                        .shortcut = tableCtrlRow(label, digit),
                        .run = [page, tab = tab.label] { page->pressTab(tab); }});
  }
  if (!gm) {
    commands.push_back({.id = "sheet.mine",
                        .label = QStringLiteral("My sheet"),
                        .group = CommandGroup::table,
                        .activators = {commandKey(Qt::Key_0)},
                        .shortcut = AppShortcut::row(u"Open or close your sheet"),
                        .keywords = {QStringLiteral("character"), QStringLiteral("sheet"), QStringLiteral("my character")},
                        .run = tableHookRun(hooks.toggleMySheet, screen),
                        .icon = icons::person});
  }
  // Has no activator on purpose: R is listed in tableKeyCommands, because a key given here would
  // be bound over the whole table area and not just the map.
  commands.push_back({.id = "dice.toggle",
                      .label = QStringLiteral("Dice"),
                      .group = CommandGroup::table,
                      .shortcut = AppShortcut::row(u"Open or close the Dice panel"),
                      .keywords = {QStringLiteral("roll"), QStringLiteral("dice panel")},
                      .run = [page] { page->toggleDice(); },
                      .icon = icons::dice});
  const QString panel = QStringLiteral("Hide or show the sidebar\u2019s panel");
  commands.push_back({.id = "sidebar.toggle",
                      .label = panel,
                      .group = CommandGroup::table,
                      .activators = {commandKey(Qt::Key_Backslash)},
                      .shortcut = AppShortcut::row(panel),
                      .run = [page] { page->togglePanel(); }});
  // The typing test belongs to this command alone, as the other keys also act from text fields.
  // The search button calls openPalette itself and so is not held back by it.
  commands.push_back({.id = "palette",
                      .label = QStringLiteral("Search actions"),
                      .group = CommandGroup::table,
                      .activators = {commandKey(Qt::Key_K)},
                      .shortcut = AppShortcut::row(u"Search actions, scenes and tokens"),
                      .run = [page] { page->openPalette(); },
                      .enabledWhen = [] { return !typingNow(); }});
  // Rows that players need must be added above this return; those below are for the GM only.
  if (!gm) return commands;

  commands.push_back({.id = "scene.movePlayers",
                      .label = QStringLiteral("Move players here"),
                      .group = CommandGroup::gm,
                      .run =
                          [page] {
                            // The shown scene is asked for again at the run, since it may have
                            // changed or gone after the list was built.
                            if (const std::optional<SceneInfo>& shown = page->shownScene()) {
                              platform::detach(page->movePlayersTo(*shown), "Moving the players", {});
                            }
                          },
                      .enabledWhen =
                          [page] {
                            // Off without a scene, and also when the shown scene is already the
                            // active one, as there is then nowhere to move the players.
                            const std::optional<SceneInfo>& shown = page->shownScene();
                            return shown && page->activeSceneId() != shown->id();
                          },
                      .icon = icons::players});
  commands.push_back({.id = "table.show",
                      .label = QStringLiteral("Show to table\u2026"),
                      .group = CommandGroup::gm,
                      .shortcut = AppShortcut::row(u"Show to table"),
                      .keywords = {QStringLiteral("handout"), QStringLiteral("picture"), QStringLiteral("image"),
                                   QStringLiteral("present"), QStringLiteral("reveal")},
                      .run = tableHookRun(hooks.showToTable, screen),
                      .icon = icons::showOnTable});
  commands.push_back({.id = "table.takeDown",
                      .label = QStringLiteral("Take down from the table"),
                      .group = CommandGroup::gm,
                      .keywords = {QStringLiteral("handout"), QStringLiteral("picture"), QStringLiteral("image"),
                                   QStringLiteral("hide")},
                      .run = tableHookRun(hooks.takeDown, screen),
                      .enabledWhen = [page] { return page->session().state().value().onTable().has_value(); },
                      .icon = icons::takeDown});
  // Stays empty while the hook is unfilled, as with tableHookRun, which does not fit here because
  // this hook takes the encounter as well.
  std::function<void()> next;
  if (const auto& nextTurn = hooks.nextTurn) {
    next = [page, nextTurn] {
      // The encounter may have ended since the list was built; the run then does nothing.
      if (const protocol::EncounterDto* encounter = tableEncounterShown(*page)) nextTurn(*page, *encounter);
    };
  }
  commands.push_back({.id = "encounter.next",
                      .label = QStringLiteral("Next turn"),
                      .group = CommandGroup::gm,
                      .keywords = {QStringLiteral("initiative"), QStringLiteral("combat"), QStringLiteral("round")},
                      .run = std::move(next),
                      .enabledWhen =
                          [page] {
                            // An encounter without entries has nobody to pass the turn to, so it
                            // counts the same as no encounter.
                            const protocol::EncounterDto* encounter = tableEncounterShown(*page);
                            return encounter && !encounter->entries().empty();
                          },
                      .icon = icons::nextTurn});
  commands.push_back({.id = "initiative.add",
                      .label = QStringLiteral("Add selected to initiative"),
                      .group = CommandGroup::gm,
                      .keywords = {QStringLiteral("combat"), QStringLiteral("encounter"), QStringLiteral("start")},
                      .run = tableHookRun(hooks.addSelectedToInitiative, screen),
                      .enabledWhen = [page] { return tableSelectionHoldsAToken(*page); },
                      .icon = icons::join});
  // What differs between the two rows for the Book tab. The value in by goes to the hook as it
  // stands: -1 for the previous section, 1 for the next.
  struct BookStep {
    const char* id;
    QString label;
    int key;
    int by;
  };
  for (const BookStep& step : {BookStep{"book.previous", QStringLiteral("The Book tab\u2019s previous section"),
                                        Qt::Key_BracketLeft, -1},
                               BookStep{"book.next", QStringLiteral("The Book tab\u2019s next section"),
                                        Qt::Key_BracketRight, 1}}) {
    std::function<void()> run;
    // The run action outlives this call, so it takes copies of the hook and the step and not
    // references to the container's hooks or the loop variable.
    if (hooks.stepBook) run = [page, stepBook = hooks.stepBook, by = step.by] { stepBook(*page, by); };
    commands.push_back({.id = step.id,
                        .label = step.label,
                        .group = CommandGroup::gm,
                        .activators = {commandKey(step.key)},
                        .shortcut = AppShortcut::row(step.label),
                        .run = std::move(run)});
  }
  return commands;
}

// Kept apart from tableCommands because installTableKeys binds only that list. Adding these there
// would register R and T as shortcuts for the whole table area.
std::vector<TableCommand> tableKeyCommands(SceneTableScreen& screen) {
  SceneTableScreen* page = &screen;
  std::vector<TableCommand> commands;
  commands.push_back({.id = "dice.toggle.key",
                      .label = QStringLiteral("Dice"),
                      .group = CommandGroup::table,
                      .activators = {SingleKeyActivator{.key = Qt::Key_R}},
                      .run = [page] { page->toggleDice(); }});
  if (screen.isGm()) {
    commands.push_back({.id = "table.show.key",
                        .label = QStringLiteral("Show to table\u2026"),
                        .group = CommandGroup::gm,
                        .activators = {SingleKeyActivator{.key = Qt::Key_T, .includeRepeats = true}},
                        .run = tableHookRun(screen.container().read(tableHooksProvider).showToTable, screen)});
  }
  return commands;
}

// This command opens a sheet that lists this command too. That does not recurse without end,
// because the sheet's rows are built inside the run action, not while this row is made.
TableCommand tableShortcutsCommand(SceneTableScreen& screen) {
  return {.id = "shortcuts",
          .label = QStringLiteral("Shortcuts"),
          .group = CommandGroup::table,
          .shortcut = AppShortcut::row(u"All shortcuts"),
          .keywords = {QStringLiteral("keys"), QStringLiteral("keyboard"), QStringLiteral("help")},
          .run = [page = QPointer<SceneTableScreen>(&screen)] {
            if (page) runGuarded(showShortcutSheet(page, tableSheetCommands(*page)));
          }};
}

std::vector<TableCommand> tableSheetCommands(SceneTableScreen& screen) {
  std::vector<TableCommand> listed = gameCommands(screen.game());
  listed.push_back(tableShortcutsCommand(screen));
  // The list returned by the call lives until the loop ends, so its commands can be moved out
  // instead of copied.
  for (TableCommand& command : tableCommands(screen)) listed.push_back(std::move(command));
  return listed;
}

bool typingNow() {
  // Climbs through the parents because the focus may sit on a child widget inside the editor. With
  // no focused widget the loop does not run and the answer is false.
  for (const QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
    if (isTextField(widget)) return true;
  }
  return false;
}

void installTableKeys(SceneTableScreen& screen) {
  SceneTableScreen* page = &screen;
  // The list handed over by the table view is ignored, since the sheet must also show the page's
  // own commands.
  screen.tableView().onShowShortcuts = [page](const std::vector<TableCommand>&) {
    runGuarded(showShortcutSheet(page, tableSheetCommands(*page)));
  };
  // The bindings become a child of the table view and are deleted with it, so no pointer is kept.
  // Call this once for a page: a second set would register the same keys again, and Qt reports
  // such keys as ambiguous instead of activating them. Only the GM's page passes its pins, so Esc
  // is not bound for players.
  new TableKeyBindings(
      screen.tableView(), [page] { return tableCommands(*page); }, screen.isGm() ? &screen.game().pins() : nullptr);
}

QWidget* tableSearchButton(SceneTableScreen& screen) {
  // Joins the two caps into "Ctrl+K" for the tooltip.
  const QString keys = AppShortcut::labelOf({tableCommandCtrl, QStringLiteral("K")}, false);
  BrindleIconButton* button =
      tableIconButton(icons::search, QStringLiteral("Search actions (%1)").arg(keys), QStringLiteral("table-search"), nullptr);
  button->setOnPressed([page = QPointer<SceneTableScreen>(&screen)] {
    if (page) page->openPalette();
  });
  return button;
}

TableKeyBindings::TableKeyBindings(QWidget& area, std::function<std::vector<TableCommand>()> commands,
                                   TablePins* pins)
    : QObject(&area), _commands(std::move(commands)) {
  std::vector<SingleKeyActivator> bound;
  // This reading serves only to collect keys, so commands that cannot run at the moment have
  // theirs registered too.
  for (const TableCommand& command : _commands()) {
    for (const KeyActivator& activator : command.activators) {
      const auto* key = std::get_if<SingleKeyActivator>(&activator);
      // Other kinds of activator are skipped. A key shared by several commands gets one shortcut,
      // because two with the same key and context would be ambiguous to Qt and neither would fire;
      // dispatch sorts out the commands at the press.
      if (!key || std::ranges::find(bound, *key) != bound.end()) continue;
      bound.push_back(*key);
      bind(area, *key);
    }
  }
  // Taken here, so the app-wide settings key never sees it at the table.
  auto* settings = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), &area);
  // Nothing is connected to this shortcut: taking the key press is its whole effect. The context
  // makes it match wherever the focus is inside the area.
  settings->setContext(Qt::WidgetWithChildrenShortcut);
  if (pins) {
    _disarm = new QShortcut(QKeySequence(Qt::Key_Escape), &area);
    _disarm->setContext(Qt::WidgetWithChildrenShortcut);
    // Starts from the current value, as a pin may be armed already, and the listener below follows
    // the changes. While disabled, the shortcut leaves Esc to the focused widget, for example to
    // close something.
    _disarm->setEnabled(pins->armed.value().has_value());
    connect(_disarm, &QShortcut::activated, this, [pins] { pins->disarm(); });
    _armed = pins->armed.listen([this](const auto& armed) { _disarm->setEnabled(armed.has_value()); });
  }
}

// The listener uses this object and _disarm, so it must end here; otherwise a pin armed later
// would call into a deleted object.
TableKeyBindings::~TableKeyBindings() { _armed.cancel(); }

// Registers a key without tying it to the command it came from. For Ctrl+K, each press dispatches
// an event with Qt::Key_K and the Ctrl modifier over the list as it is then.
void TableKeyBindings::bind(QWidget& area, const SingleKeyActivator& key) {
  const Qt::KeyboardModifiers modifiers = tableKeyModifiers(key);
  auto* shortcut = new QShortcut(QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key.key))), &area);
  shortcut->setContext(Qt::WidgetWithChildrenShortcut);
  shortcut->setAutoRepeat(key.includeRepeats);
  // Whether a held key repeats is settled by setAutoRepeat above. Each activation that gets
  // through is dispatched as a fresh press, hence autoRepeat false.
  const platform::KeyEvent event{.key = key.key, .modifiers = modifiers, .text = {}, .down = true, .autoRepeat = false};
  // The shortcut belongs to the area, not to this object. Passing this as the context ends the
  // connection when the bindings are destroyed, even if the shortcut is still there.
  connect(shortcut, &QShortcut::activated, this, [this, event] {
    // The commands as they are now: their can-run tests are asked at the press.
    const std::vector<TableCommand> commands = _commands();
    TableCommand::dispatch(commands, event);
  });
}

}  // namespace app
