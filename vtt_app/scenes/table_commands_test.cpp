/*
 * Opens scripted table pages as GM or player, sends them key events through the window system, and
 * checks which commands are listed and what each key does. The effects are read from the page
 * itself, from the palette, or from a list of names that the recording hooks add to. Tests that
 * need those hooks fill them before they open the page.
 */
#include "vtt_app/scenes/table_commands.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <qpa/qwindowsysteminterface.h>
#include <QTest>

#include "tabletop_core/floating_kind.h"
#include "vtt_app/scenes/scripted_table_testing.h"
#include "vtt_app/scenes/sidebar_controller.h"
#include "vtt_app/scenes/table_sidebar.h"
#include "vtt_app/tabletop/commands/command_palette.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/panels/floating_panels.h"
#include "vtt_app/ui/brindle_button.h"

namespace app {
namespace {

using testing_support::waitUntil;

// Keeps the order, so comparing ids checks the order of the rows as well as which are there.
std::vector<std::string> tableCommandIds(const std::vector<TableCommand>& commands) {
  std::vector<std::string> ids;
  for (const TableCommand& command : commands) ids.push_back(command.id);
  return ids;
}

// Returns a reference into the given list, so a list built inside the call is usable only within
// that same expression. An unknown id throws, which fails the test with the id as the message.
const TableCommand& tableCommandById(const std::vector<TableCommand>& commands, const std::string& id) {
  for (const TableCommand& command : commands) {
    if (command.id == id) return command;
  }
  throw std::out_of_range(id);
}

// Leaves the hooks unfilled unless a test calls recordEveryHook; the first test relies on that to
// see commands without a run action.
class TableCommandsTest : public ScriptedTableTest {
 protected:
  // As the window system delivers a key: the shortcuts first, then the focused widget unless one took it.
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Without a focused widget the key would have no proper receiver and a check that nothing
    // happened would prove little. A failed assertion here leaves only this helper, and the test
    // goes on.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QWindow* window = kit->window().windowHandle();
    // A text field inserts the event's text, not its key code, so plain letters need one.
    // Qt::Key_R is 17 past Qt::Key_A, and 'a' + 17 is 'r'. Other keys, and letters with a
    // modifier, carry no text.
    const QString text = modifiers == Qt::NoModifier && key >= Qt::Key_A && key <= Qt::Key_Z
                             ? QString(QChar(key - Qt::Key_A + 'a'))
                             : QString();
    using Delivery = QWindowSystemInterface::SynchronousDelivery;
    // Synchronous delivery handles the event before the call returns, so a test can check the
    // result right after the press.
    QWindowSystemInterface::handleKeyEvent<Delivery>(window, QEvent::KeyPress, key, modifiers, text);
    QWindowSystemInterface::handleKeyEvent<Delivery>(window, QEvent::KeyRelease, key, modifiers, text);
  }

  CommandPalette* palette() const { return kit->window().findChild<CommandPalette*>(); }

  void closePalette() {
    QTest::keyClick(&palette()->field(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] {
      // A widget given to deleteLater can still be found until its delete event is handled, so
      // these events are flushed at each poll.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return palette() == nullptr;
    }));
  }

  // Fills every hook that a command runs, each recording its name.
  void recordEveryHook() {
    // Makes a hook that ignores its page and records a name. The two hooks with a further argument
    // do not fit it and are written out below.
    const auto note = [this](const char* name) { return [this, name](SceneTableScreen&) { ran.push_back(name); }; };
    hooks.gameMenu = note("menu");
    hooks.toggleMySheet = note("sheet");
    hooks.showToTable = note("show");
    hooks.takeDown = note("takeDown");
    hooks.addSelectedToInitiative = note("initiative");
    hooks.nextTurn = [this](SceneTableScreen&, const protocol::EncounterDto&) { ran.push_back("next"); };
    // Records only the direction: -1 becomes "book-" and 1 becomes "book+".
    hooks.stepBook = [this](SceneTableScreen&, int step) { ran.push_back(step < 0 ? "book-" : "book+"); };
  }

  std::vector<std::string> ran;
};

TEST_F(TableCommandsTest, TheCommandTableFollowsTheRoleAndCommandsWithoutTheirPartDoNotRun) {
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  const std::vector<TableCommand> commands = tableCommands(gm);
  EXPECT_EQ(tableCommandIds(commands),
            (std::vector<std::string>{"menu", "tab.chat", "tab.party", "tab.library", "tab.journal", "tab.book", "tab.scene",
                                      "dice.toggle", "sidebar.toggle", "palette", "scene.movePlayers", "table.show",
                                      "table.takeDown", "encounter.next", "initiative.add", "book.previous", "book.next"}));
  EXPECT_EQ(tableCommandIds(tableKeyCommands(gm)), (std::vector<std::string>{"dice.toggle.key", "table.show.key"}));
  // Commands whose hook is unfilled stay in the list with an empty run action, so the ids above do
  // not depend on the hooks.
  for (const char* waiting : {"menu", "table.show", "table.takeDown", "encounter.next", "initiative.add", "book.previous",
                              "book.next"}) {
    EXPECT_FALSE(tableCommandById(commands, waiting).run) << waiting;
  }
  // Scene is the sixth of the GM's tabs, and the digit follows the position.
  EXPECT_EQ(tableCommandById(commands, "tab.scene").caps(), (QStringList{"Ctrl", "6"}));
  EXPECT_EQ(tableCommandById(commands, "palette").caps(), (QStringList{"Ctrl", "K"}));
  EXPECT_EQ(tableCommandById(commands, "menu").shortcut->place, ShortcutPlace::everywhere);
  EXPECT_TRUE(tableCommandById(commands, "book.next").shortcut->gmOnly);
  // The GM's table shows the players' scene once the GM moved them there.
  EXPECT_TRUE(tableCommandById(commands, "scene.movePlayers").canRun());
  testing_support::await(gm.movePlayersTo(scene[0]));
  EXPECT_FALSE(tableCommandById(tableCommands(gm), "scene.movePlayers").canRun());
  // Next turn needs an encounter with a combatant.
  EXPECT_FALSE(tableCommandById(commands, "encounter.next").enabledWhen());
}

TEST_F(TableCommandsTest, APlayerHasMySheetAndNoGmCommands) {
  recordEveryHook();
  SceneTableScreen& player = open(playerCampaign(scene[0].id()), scene[0]);
  const std::vector<TableCommand> commands = tableCommands(player);
  EXPECT_EQ(tableCommandIds(commands), (std::vector<std::string>{"menu", "tab.chat", "tab.party", "tab.library", "tab.journal",
                                                           "sheet.mine", "dice.toggle", "sidebar.toggle", "palette"}));
  EXPECT_EQ(tableCommandIds(tableKeyCommands(player)), std::vector<std::string>{"dice.toggle.key"});
  EXPECT_EQ(tableCommandById(commands, "sheet.mine").caps(), (QStringList{"Ctrl", "0"}));

  press(Qt::Key_0, Qt::ControlModifier);
  press(Qt::Key_5, Qt::ControlModifier);  // no fifth tab
  // A single "sheet" shows that Ctrl+0 ran its hook once and that Ctrl+5 ran none.
  EXPECT_EQ(ran, std::vector<std::string>{"sheet"});
  EXPECT_FALSE(player.sidebarController().tab() == QStringLiteral("Book"));
}

TEST_F(TableCommandsTest, CtrlDigitsPressTheTabsAndCtrlBackslashTheSidebarsPanel) {
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  SidebarController& sidebar = gm.sidebarController();
  const std::vector<std::pair<int, QString>> tabs{{Qt::Key_1, "Chat"},    {Qt::Key_2, "Party"}, {Qt::Key_3, "Library"},
                                                  {Qt::Key_4, "Journal"}, {Qt::Key_5, "Book"},  {Qt::Key_6, "Scene"}};
  // After the first, each press names a tab other than the one shown, so the panel stays open. The
  // loop ends on Scene, which the next press counts on to close it.
  for (const auto& [key, label] : tabs) {
    press(key, Qt::ControlModifier);
    EXPECT_EQ(sidebar.tab(), label);
    EXPECT_TRUE(sidebar.open()) << label.toStdString();
  }
  // A second press on the tab shown closes the panel; Ctrl+\ opens it again.
  press(Qt::Key_6, Qt::ControlModifier);
  EXPECT_FALSE(sidebar.open());
  press(Qt::Key_Backslash, Qt::ControlModifier);
  EXPECT_TRUE(sidebar.open());
  press(Qt::Key_Backslash, Qt::ControlModifier);
  EXPECT_FALSE(sidebar.open());
}

TEST_F(TableCommandsTest, CtrlKOpensThePaletteExceptFromATextFieldWhereTheSearchButtonStillDoes) {
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  press(Qt::Key_K, Qt::ControlModifier);
  ASSERT_TRUE(waitUntil([&] { return palette() != nullptr; }));
  EXPECT_EQ(palette()->field().placeholderText(), QStringLiteral("Search actions, scenes, tokens\u2026"));
  closePalette();

  // The field sits in the sidebar, inside the table area, so the Ctrl+K shortcut still matches
  // there and only the command's typing test holds it back.
  auto* field = new QLineEdit(&gm.sidebar());
  field->show();
  field->setFocus(Qt::OtherFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), field);
  press(Qt::Key_K, Qt::ControlModifier);
  // Leaves time for a palette that opens with a delay; checking at once could miss it.
  QTest::qWait(50);
  EXPECT_EQ(palette(), nullptr);
  // The tab keys have no typing test: Chat is shown, so Ctrl+1 there closes the panel.
  gm.showTab(QStringLiteral("Chat"), false);
  press(Qt::Key_1, Qt::ControlModifier);
  EXPECT_FALSE(gm.sidebarController().open());

  auto* search = gm.findChild<BrindleIconButton*>(QStringLiteral("table-search"));
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->toolTip(), QStringLiteral("Search actions (Ctrl+K)"));
  search->press();
  ASSERT_TRUE(waitUntil([&] { return palette() != nullptr; }));
  closePalette();
}

TEST_F(TableCommandsTest, CtrlBracketsStepTheBookAndRAndTReachOnlyTheMap) {
  recordEveryHook();
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  press(Qt::Key_BracketLeft, Qt::ControlModifier);
  press(Qt::Key_BracketRight, Qt::ControlModifier);
  EXPECT_EQ(ran, (std::vector<std::string>{"book-", "book+"}));

  FloatingPanels& panels = gm.floating();
  // Remembers the starting state, so the test needs only that R flips it, whichever it was.
  const bool floated = panels.floats(tabletop::FloatingKind::dice);
  press(Qt::Key_R);
  EXPECT_NE(panels.floats(tabletop::FloatingKind::dice), floated);
  press(Qt::Key_T);
  EXPECT_EQ(ran.back(), "show");

  auto* field = new QLineEdit(&gm.sidebar());
  field->show();
  field->setFocus(Qt::OtherFocusReason);
  // Drops the "show" recorded from the map, so anything found later comes from the keys typed in
  // the field.
  ran.clear();
  press(Qt::Key_R);
  press(Qt::Key_T);
  // Still the state left by the first R: a second toggle would have brought it back to the
  // starting one.
  EXPECT_NE(panels.floats(tabletop::FloatingKind::dice), floated);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(field->text(), QStringLiteral("rt"));
}

TEST_F(TableCommandsTest, CtrlCommaAtTheTableReachesNothingAndEscDisarmsAnArmedPin) {
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  int appKeys = 0;
  // Counts the keys that get as far as the app's own handler. Zero after Ctrl+, means the table's
  // shortcut took the press first.
  kit->appKeys = [&](QKeyEvent&) {
    ++appKeys;
    return true;
  };
  press(Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_EQ(appKeys, 0);

  gm.game().pins().arm("section-1", "area-1");
  // Sets a cursor by hand, so the last check shows that disarming also brings back the active
  // tool's cursor and does not merely clear the pin.
  gm.game().toolContext().cursor.set(Qt::CrossCursor);
  press(Qt::Key_Escape);
  EXPECT_FALSE(gm.game().pins().armed.value().has_value());
  EXPECT_EQ(gm.game().toolContext().cursor.value(), gm.game().tools().active().cursor());
}

}  // namespace
}  // namespace app
