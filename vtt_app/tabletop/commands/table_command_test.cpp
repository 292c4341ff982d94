/*
 * Checks key matching, dispatch order, key caps and the wording of headings and counts, without
 * any widget. Events are built by hand with `commandKeyEvent` and given to single activators or to
 * `TableCommand::dispatch`. The dispatch test records which actions ran, so it proves the choice
 * of command as well as the returned result.
 */
#include "vtt_app/tabletop/commands/table_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vtt_app/tabletop/tools/selection_owner.h"

namespace app {
namespace {

using ::testing::ElementsAre;

// By default a first key-down without modifiers and without text. Tests of `CharacterActivator`
// have to pass the text, since that activator goes by the typed character.
platform::KeyEvent commandKeyEvent(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false,
                                   bool down = true, QString text = {}) {
  return {.key = key, .modifiers = modifiers, .text = std::move(text), .down = down, .autoRepeat = repeat};
}

// The two activators differ in repeats: `altThree` keeps the struct's default and refuses a held
// key, while `commandKey` accepts one unless told otherwise.
TEST(KeyActivatorTest, ASingleKeyWantsExactlyItsModifiersAndTakesRepeatsOnlyWhenAsked) {
  const SingleKeyActivator altThree{.key = Qt::Key_3, .alt = true};
  const SingleKeyActivator ctrlZ = commandKey(Qt::Key_Z);  // repeats accepted by default
  struct Case {
    const char* what;
    SingleKeyActivator activator;
    platform::KeyEvent event;
    bool accepted;
  };
  // An extra Ctrl or Shift makes the match fail, but the keypad flag does not count as a modifier:
  // Alt with the keypad's 3 is still Alt+3.
  const Case cases[] = {
      {"Alt+3 down", altThree, commandKeyEvent(Qt::Key_3, Qt::AltModifier), true},
      {"Alt+3 held", altThree, commandKeyEvent(Qt::Key_3, Qt::AltModifier, true), false},
      {"Ctrl+Alt+3", altThree, commandKeyEvent(Qt::Key_3, Qt::AltModifier | Qt::ControlModifier), false},
      {"3 alone", altThree, commandKeyEvent(Qt::Key_3), false},
      {"Alt+3 up", altThree, commandKeyEvent(Qt::Key_3, Qt::AltModifier, false, false), false},
      {"Alt+keypad 3", altThree, commandKeyEvent(Qt::Key_3, Qt::AltModifier | Qt::KeypadModifier), true},
      {"Alt+4", altThree, commandKeyEvent(Qt::Key_4, Qt::AltModifier), false},
      {"Ctrl+Z held", ctrlZ, commandKeyEvent(Qt::Key_Z, Qt::ControlModifier, true), true},
      {"Ctrl+Shift+Z", ctrlZ, commandKeyEvent(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier), false},
      {"Meta+Z", ctrlZ, commandKeyEvent(Qt::Key_Z, Qt::MetaModifier), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.activator.accepts(c.event), c.accepted) << c.what;
  // The second argument asks for Shift and the third for repeats, so this is Ctrl+Shift+Z on the
  // first press only.
  EXPECT_EQ(commandKey(Qt::Key_Z, true, false),
            (SingleKeyActivator{.key = Qt::Key_Z, .control = true, .shift = true, .includeRepeats = false}));
}

// Shift is let through because many layouts need it to type "?". Ctrl, a repeat, a key-up and a
// different text are each refused.
TEST(KeyActivatorTest, ACharacterIsTypedWithWhateverShiftItNeedsButNoOtherModifier) {
  const CharacterActivator question{.character = QStringLiteral("?")};
  const QString q = QStringLiteral("?");
  EXPECT_TRUE(question.accepts(commandKeyEvent(Qt::Key_Question, Qt::ShiftModifier, false, true, q)));
  EXPECT_FALSE(question.accepts(commandKeyEvent(Qt::Key_Question, Qt::ShiftModifier | Qt::ControlModifier, false, true, q)));
  EXPECT_FALSE(question.accepts(commandKeyEvent(Qt::Key_Question, Qt::ShiftModifier, true, true, q)));
  EXPECT_FALSE(question.accepts(commandKeyEvent(Qt::Key_Question, Qt::ShiftModifier, false, false, q)));
  EXPECT_FALSE(question.accepts(commandKeyEvent(Qt::Key_Slash, Qt::NoModifier, false, true, QStringLiteral("/"))));
}

TEST(TableCommandTest, DispatchRunsTheFirstCommandThatTakesTheKeyAndCanRun) {
  std::vector<std::string> ran;
  // Captured by reference in `enabledWhen`, so changing it between dispatches changes the answer
  // without rebuilding the list.
  bool firstMayRun = false;
  const SingleKeyActivator esc{.key = Qt::Key_Escape};
  const std::vector<TableCommand> commands{
      {.id = "docs", .activators = {esc}},  // documentation only: never runs
      {.id = "first", .activators = {esc}, .run = [&] { ran.push_back("first"); }, .enabledWhen = [&] { return firstMayRun; }},
      {.id = "second", .activators = {SingleKeyActivator{.key = Qt::Key_X}, esc}, .run = [&] { ran.push_back("second"); }},
      {.id = "third", .activators = {esc}, .run = [&] { ran.push_back("third"); }},
  };
  // "docs" takes Escape but has no action, and "first" is disabled, so the event goes on to
  // "second", which matches by its second activator. "third" is not reached.
  EXPECT_EQ(TableCommand::dispatch(commands, commandKeyEvent(Qt::Key_Escape)), KeyResult::handled);
  // Now "first" can run and stops the search before "second", which gives the recorded order
  // "second", "first".
  firstMayRun = true;
  EXPECT_EQ(TableCommand::dispatch(commands, commandKeyEvent(Qt::Key_Escape)), KeyResult::handled);
  // A key-up matches no activator here, so nothing is added to `ran`.
  EXPECT_EQ(TableCommand::dispatch(commands, commandKeyEvent(Qt::Key_Escape, Qt::NoModifier, false, false)),
            KeyResult::ignored);
  EXPECT_EQ(TableCommand::dispatch(commands, commandKeyEvent(Qt::Key_Q)), KeyResult::ignored);
  EXPECT_THAT(ran, ElementsAre("second", "first"));
  EXPECT_FALSE(commands[0].canRun());
  // "second" has an action and no `enabledWhen`, which counts as enabled.
  EXPECT_TRUE(commands[2].canRun());
}

TEST(TableCommandTest, CapsComeFromTheShortcutRowElseFromTheFirstActivator) {
  const AppShortcut& undoRow = AppShortcut::row(u"Undo");
  const AppShortcut& stepRow = AppShortcut::row(u"Move the selected tokens a square");
  // Has both sources on purpose: the activator alone would give just "Z", so the two caps expected
  // below can only come from the row.
  const TableCommand undo{.id = "undo", .activators = {commandKey(Qt::Key_Z, false, false)}, .shortcut = undoRow};
  // Has no activators, so its caps depend wholly on the row. The four arrows are one cap, a single
  // string.
  const TableCommand step{.id = "selection.step", .shortcut = stepRow};
  const TableCommand select{.id = "tool.select",
                            .activators = {SingleKeyActivator{.key = Qt::Key_V, .shift = true}}};
  const TableCommand sheet{.id = "shortcuts", .activators = {CharacterActivator{.character = QStringLiteral("?")}}};
  // With neither a row nor an activator there are no caps, and the sheet leaves such a command
  // out.
  const TableCommand bare{.id = "token.add"};
  EXPECT_EQ(undo.caps(), (QStringList{QStringLiteral("Ctrl"), QStringLiteral("Z")}));
  EXPECT_EQ(step.caps(), QStringList{QStringLiteral("↑ ↓ ← →")});
  EXPECT_EQ(select.caps(), QStringList{QStringLiteral("V")}) << "without its modifiers";
  EXPECT_EQ(sheet.caps(), QStringList{QStringLiteral("?")});
  EXPECT_TRUE(bare.caps().isEmpty());
  EXPECT_EQ(keyLabel(Qt::Key_Escape), QStringLiteral("Esc"));
}

TEST(TableCommandTest, GroupsAreLabelledAsTheSheetHeadsThemAndCountsNameTheirNoun) {
  EXPECT_EQ(commandGroupLabel(CommandGroup::tools), QStringLiteral("Tools"));
  EXPECT_EQ(commandGroupLabel(CommandGroup::selection), QStringLiteral("Selection and tokens"));
  EXPECT_EQ(commandGroupLabel(CommandGroup::camera), QStringLiteral("Map and camera"));
  EXPECT_EQ(commandGroupLabel(CommandGroup::layers), QStringLiteral("Layers"));
  EXPECT_EQ(commandGroupLabel(CommandGroup::table), QStringLiteral("Table"));
  EXPECT_EQ(commandGroupLabel(CommandGroup::gm), QStringLiteral("GM"));
  // Zero takes the plural like 3 does; only 1 keeps the noun as it is.
  EXPECT_EQ(countOf(0, "token"), "0 tokens");
  EXPECT_EQ(countOf(1, "wall"), "1 wall");
  EXPECT_EQ(countOf(3, "wall"), "3 walls");
}

}  // namespace
}  // namespace app
