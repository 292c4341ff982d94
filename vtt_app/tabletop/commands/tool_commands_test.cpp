/*
 * Exercises the tool controller's commands through a real game, built as the GM's or as a
 * player's, and checks both the list and what its keys do. The fixture installs recording hooks,
 * rests the pointer on the table and passes made-up key events to the controller. The tests then
 * compare the returned KeyResult with what the hooks wrote down. Hooks and scene are changed
 * mid-test to show that a command's can-run test is taken at the key press, not when the list is
 * built.
 */
#include "vtt_app/tabletop/commands/tool_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vtt_app/tabletop/debug/demo_scenes.h"
#include "vtt_app/tabletop/game/tabletop_game.h"

namespace app {
namespace {

using ::testing::ElementsAre;

// The event carries no text, so a command can match it only by key, modifiers and the repeat flag.
platform::KeyEvent toolCommandKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
  return {.key = key, .modifiers = modifiers, .text = {}, .down = true, .autoRepeat = repeat};
}

std::vector<std::string> commandIds(const std::vector<TableCommand>& commands) {
  std::vector<std::string> ids;
  for (const TableCommand& command : commands) ids.push_back(command.id);
  return ids;
}

// The result refers into the given list and lives no longer than it. An unknown id throws, which
// fails the test at once.
const TableCommand& commandNamed(const std::vector<TableCommand>& commands, const std::string& id) {
  for (const TableCommand& command : commands)
    if (command.id == id) return command;
  throw std::out_of_range(id);
}

// A game whose ping, note, undo and redo hooks write down what they were asked.
struct ToolCommandTable {
  // The hooks capture this, so the table must stay where it was built. onUndo and onRedo are left
  // unset here; the test that needs them installs them itself.
  explicit ToolCommandTable(bool gm)
      : game({.gm = gm, .scene = std::make_shared<SceneStore>(DemoScenes::village()), .userId = "u1"}) {
    game.resize({800, 600});
    ToolController& tools = game.tools();
    tools.onPing = [this](tabletop::WorldPoint point, bool pull) { pings.emplace_back(point, pull); };
    tools.onStartNote = [this] { ran.push_back("note"); };
    // A key ping goes to the point under the pointer, so without this hover P would be handled and
    // record nothing.
    tools.pointerHover({.pointer = 1, .position = QPointF(300, 200), .delta = {}});
  }

  KeyResult key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
    return game.tools().keyEvent(toolCommandKey(key, modifiers, repeat));
  }

  TabletopGame game;
  std::vector<std::pair<tabletop::WorldPoint, bool>> pings;
  std::vector<std::string> ran;
};

TEST(ToolCommandsTest, TheGmHasEveryToolsKeyTheNoteBothPingsAndUndoAndRedoInOrder) {
  ToolCommandTable t(true);
  const std::vector<TableCommand>& commands = t.game.tools().commands();
  EXPECT_THAT(commandIds(commands),
              ElementsAre("tool.select", "tool.pan", "tool.measure", "tool.draw", "tool.erase", "tool.fog", "tool.wall",
                          "tool.light", "tool.spawn", "tool.align", "note", "ping", "ping.pull", "undo", "redo"));
  // The same address twice means the list is not rebuilt, which is what lets references into it be
  // held across key presses.
  EXPECT_EQ(&commands, &t.game.tools().commands()) << "built once and kept";

  const TableCommand& pan = commandNamed(commands, "tool.pan");
  EXPECT_EQ(pan.label, QStringLiteral("Pan"));
  EXPECT_EQ(pan.group, CommandGroup::tools);
  EXPECT_EQ(pan.icon, icons::panTool);
  EXPECT_EQ(pan.keywords, (QStringList{QStringLiteral("move map"), QStringLiteral("hand")}));
  EXPECT_EQ(pan.caps(), QStringList{QStringLiteral("H")});
  EXPECT_TRUE(commandNamed(commands, "tool.select").keywords.isEmpty());

  const TableCommand& note = commandNamed(commands, "note");
  EXPECT_EQ(note.icon, icons::note);
  EXPECT_TRUE(note.shortcut->gmOnly);
  EXPECT_EQ(note.caps(), QStringList{QStringLiteral("N")});
  const TableCommand& pull = commandNamed(commands, "ping.pull");
  EXPECT_EQ(pull.label, QStringLiteral("Ping and bring everyone\u2019s view there"));
  EXPECT_EQ(pull.group, CommandGroup::gm);
  EXPECT_EQ(pull.caps(), (QStringList{QStringLiteral("Shift"), QStringLiteral("P")}));
  EXPECT_EQ(commandNamed(commands, "undo").caps(), (QStringList{QStringLiteral("Ctrl"), QStringLiteral("Z")}));
  // Read from the shortcut itself, because caps() gives the Ctrl form here.
  EXPECT_EQ(commandNamed(commands, "redo").shortcut->macKeys,
            (QStringList{QStringLiteral("\u2318"), QStringLiteral("\u21E7"), QStringLiteral("Z")}));
  EXPECT_FALSE(commandNamed(commands, "redo").shortcut->gmOnly);
}

TEST(ToolCommandsTest, APlayerHasNoNoteNoPullAndNoGmToolAndBothPAndShiftPPingWithoutPulling) {
  ToolCommandTable t(false);
  EXPECT_THAT(commandIds(t.game.tools().commands()), ElementsAre("tool.select", "tool.pan", "tool.measure", "tool.draw",
                                                                 "tool.erase", "ping", "undo", "redo"));
  // A player has no "ping.pull" for Shift+P to reach, so the plain ping takes both chords and
  // passes false for the pull.
  EXPECT_EQ(t.key(Qt::Key_P), KeyResult::handled);
  EXPECT_EQ(t.key(Qt::Key_P, Qt::ShiftModifier), KeyResult::handled);
  // Taken through the camera from the fixture's hover position, so the expected point follows
  // whatever view the game starts with.
  const tabletop::WorldPoint under = t.game.tabletopCamera().state().screenToWorld({300, 200});
  EXPECT_THAT(t.pings, ElementsAre(std::pair{under, false}, std::pair{under, false}));
  EXPECT_EQ(t.key(Qt::Key_N), KeyResult::ignored);
  EXPECT_EQ(t.key(Qt::Key_L), KeyResult::ignored);
}

TEST(ToolCommandsTest, TheGmsShiftPPullsAndPOutsideTheTablePingsNothing) {
  ToolCommandTable t(true);
  EXPECT_EQ(t.key(Qt::Key_P, Qt::ShiftModifier), KeyResult::handled);
  EXPECT_EQ(t.key(Qt::Key_P), KeyResult::handled);
  ASSERT_EQ(t.pings.size(), 2u);
  EXPECT_TRUE(t.pings[0].second);
  EXPECT_FALSE(t.pings[1].second);
  // With no point under the pointer the key is still used up, but the count stays at the two
  // earlier pings.
  t.game.tools().pointerExit();
  EXPECT_EQ(t.key(Qt::Key_P), KeyResult::handled);
  EXPECT_EQ(t.pings.size(), 2u);

  // Without a ping hook the key goes on, and from the palette the ping is armed instead.
  ToolController& tools = t.game.tools();
  // The pointer is still off the table, so the run arms a ping: the outer optional says whether
  // one is armed, the inner bool whether it pulls. A second run of the same command disarms it.
  commandNamed(tools.commands(), "ping.pull").paletteRun();
  EXPECT_EQ(tools.armedPing.value(), std::optional<bool>(true));
  commandNamed(tools.commands(), "ping.pull").paletteRun();
  EXPECT_EQ(tools.armedPing.value(), std::nullopt);
  tools.onPing = nullptr;
  EXPECT_EQ(t.key(Qt::Key_P), KeyResult::ignored);
}

TEST(ToolCommandsTest, ModifiedOrRepeatedToolKeysPickNoToolAndTheNoteNeedsItsHookAndAScene) {
  ToolCommandTable t(true);
  ToolController& tools = t.game.tools();
  // Starts away from the select tool, so that a V accepted by mistake would show as a change of
  // tool.
  tools.activate("pan");
  EXPECT_EQ(t.key(Qt::Key_V, Qt::ControlModifier), KeyResult::ignored);
  EXPECT_EQ(t.key(Qt::Key_V, Qt::NoModifier, true), KeyResult::ignored);
  EXPECT_EQ(tools.activeId(), "pan");
  EXPECT_EQ(t.key(Qt::Key_V), KeyResult::handled);
  EXPECT_EQ(tools.activeId(), "select");

  EXPECT_EQ(t.key(Qt::Key_N), KeyResult::handled);
  // The hook is still installed here and the scene is back when the hook goes, so each condition
  // is seen to stop the note alone.
  t.game.scene().set(std::nullopt);
  EXPECT_EQ(t.key(Qt::Key_N), KeyResult::ignored);
  tools.onStartNote = nullptr;
  t.game.scene().set(DemoScenes::village());
  EXPECT_EQ(t.key(Qt::Key_N), KeyResult::ignored);
  EXPECT_THAT(t.ran, ElementsAre("note"));
}

TEST(ToolCommandsTest, UndoAndRedoRunOnlyOnceTheLiveTableInstallsThemAndCtrlYRedoesToo) {
  ToolCommandTable t(true);
  EXPECT_EQ(t.key(Qt::Key_Z, Qt::ControlModifier), KeyResult::ignored);
  EXPECT_EQ(t.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier), KeyResult::ignored);
  // Hooks installed after the list was built count.
  ToolController& tools = t.game.tools();
  tools.onUndo = [&] { t.ran.push_back("undo"); };
  tools.onRedo = [&] { t.ran.push_back("redo"); };
  EXPECT_EQ(t.key(Qt::Key_Z, Qt::ControlModifier), KeyResult::handled);
  EXPECT_EQ(t.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier), KeyResult::handled);
  EXPECT_EQ(t.key(Qt::Key_Y, Qt::ControlModifier), KeyResult::handled);
  EXPECT_EQ(t.key(Qt::Key_Z, Qt::ControlModifier, true), KeyResult::ignored) << "no repeats";
  EXPECT_EQ(t.key(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier), KeyResult::ignored);
  // The two redos come from Ctrl+Shift+Z and Ctrl+Y; the repeated and the over-modified press
  // added nothing.
  EXPECT_THAT(t.ran, ElementsAre("undo", "redo", "redo"));
}

}  // namespace
}  // namespace app
