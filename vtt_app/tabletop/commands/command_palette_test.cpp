/*
 * Drives the command palette and the shortcut sheet in a real window with key and mouse events,
 * then reads back the lines shown, the selection, the stored recent ids and the actions that ran.
 * PaletteTable holds the window, the game, the settings and the items: open starts the palette's
 * task and finds its widget, type and key feed the search field, and `ran` collects ids in the
 * order actions fire. An action runs only after the palette has closed, so a test waits for the
 * task before it reads `ran`. The settings outlast a single palette, so picks carry over to the
 * next open of the same test.
 */
#include "vtt_app/tabletop/commands/command_palette.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "testing/await.h"
#include "vtt_app/diagnostics/error_capture.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/settings/key_cap.h"
#include "vtt_app/tabletop/commands/elided_text.h"
#include "vtt_app/tabletop/commands/game_commands.h"
#include "vtt_app/tabletop/commands/shortcut_sheet.h"
#include "vtt_app/tabletop/debug/demo_scenes.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/settings/table_settings_keys.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The lines as text: "# Tokens" for a header, the item's id, "+2" for a more line.
std::vector<std::string> paletteLines(const CommandPalette& palette) {
  std::vector<std::string> shown;
  for (const CommandPalette::Line& line : palette.lines()) {
    // The item is tested first because a header and a more line both have none; `more` then tells
    // those two apart, being 0 for a header.
    if (line.item) {
      shown.push_back(line.item->id);
    } else if (line.more > 0) {
      shown.push_back("+" + std::to_string(line.more));
    } else {
      shown.push_back("# " + paletteGroupLabel(line.group).toStdString());
    }
  }
  return shown;
}

// A GM's table in the kit's window with what its palette offers: the table's runnable commands, a
// "shortcuts" command, two scenes (the second action moves the players), seven goblins, a player and a
// library entry. Runs and second runs are written down.
struct PaletteTable {
  // The placement test calculates with this window size, so a change here changes the numbers
  // expected there.
  PaletteTable() : kit({1280, 720}, ReduceMotion::on), game({.gm = true, .scene = std::make_shared<SceneStore>(DemoScenes::village())}) {
    auto page = std::make_unique<QWidget>();
    // Taken before the page moves into the route. open passes this widget as the context from
    // which the page stack is found, and closed compares the current page with it.
    host = page.get();
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(page), RouteSettings{QStringLiteral("table"), {}}));
    game.resize({800, 600});
    for (const TableCommand& command : gameCommands(game)) {
      // paletteItemOf needs something to run, so commands that only document a key are left out
      // here; they still reach the shortcut sheet.
      if (!command.run) continue;
      PaletteItem item = paletteItemOf(command);
      // A recorder replaces the real action, so a pick leaves the game as it was. The id is copied
      // into the lambda because the command list is gone after the loop. `enabled` keeps the value
      // it got in paletteItemOf just above.
      item.action = [this, id = command.id] { ran.push_back(id); };
      items.push_back(std::move(item));
    }
    // The "see all" button of the empty result picks the item with this id, so the test of that
    // button depends on it being offered.
    items.push_back({.id = "shortcuts", .label = QStringLiteral("Shortcuts"), .action = [this] { ran.push_back("shortcuts"); },
                     .caps = {QStringLiteral("?")}});
    for (const char* scene : {"Crypt", "Village"}) {
      const std::string id = std::string("scene:") + scene;
      items.push_back({.id = id,
                       .label = QString::fromLatin1(scene),
                       .group = PaletteGroup::scenes,
                       .action = [this, id] { ran.push_back(id); },
                       .detail = QStringLiteral("Ctrl+Enter moves the players too"),
                       .secondAction = [this, id] { ran.push_back("second " + id); }});
    }
    // Seven is two more than CommandPalette::foldedCount, so a query that matches all goblins
    // shows five of them and "+2".
    for (int n = 1; n <= 7; ++n) {
      const std::string id = "token:g" + std::to_string(n);
      items.push_back({.id = id,
                       .label = QStringLiteral("Goblin ") + QString::number(n),
                       .group = PaletteGroup::tokens,
                       .action = [this, id] { ran.push_back(id); }});
    }
    // The markup in the label lets a test check that it comes through as typed.
    items.push_back({.id = "seeAs:p1", .label = QStringLiteral("See as <b>Ada</b>"), .group = PaletteGroup::players,
                     .action = [this] { ran.push_back("seeAs:p1"); }});
    items.push_back({.id = "library:orc", .label = QStringLiteral("Orc"), .group = PaletteGroup::library,
                     .action = [this] { ran.push_back("library:orc"); }});
  }

  void open(std::vector<std::string> suggested = {"camera.fit", "tool.pan"}) {
    // `items` is copied into the call, so the same list is there for the next open.
    task.emplace(showCommandPalette(host, items, QStringLiteral("Search actions, scenes, tokens…"), settings,
                                    std::move(suggested)));
    // Lets the event loop show the palette before it is looked up by its object name.
    QTest::qWait(10);
    palette = kit.window().findChild<CommandPalette*>(QStringLiteral("command-palette"));
    ASSERT_NE(palette, nullptr);
  }
  QLineEdit& field() const { return palette->field(); }
  // Typed, then laid out again as the event loop does after a keystroke.
  void type(const QString& text) {
    // The keys add to the text already in the field: "l" after "gob" makes the query "gobl". A
    // test that wants a new query clears the field first.
    QTest::keyClicks(&field(), text);
    QTest::qWait(5);
  }
  void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Arrows and Enter go to the search field too, as it keeps the focus. There is no wait here,
    // so the palette must have updated its lines and selection by the time the key call returns.
    QTest::keyClick(&field(), static_cast<Qt::Key>(key), modifiers);
  }
  // Whether the palette's route has gone from the stack.
  bool closed() { return kit.stack().current() && kit.stack().current()->page() == host; }
  std::string selectedId() const {
    const std::optional<CommandPalette::Line> line = palette->selectedLine();
    if (!line) return "none";
    // Headers can't be selected, so a selected line without an item is a more line and reads like
    // "+2".
    return line->item ? line->item->id : "+" + std::to_string(line->more);
  }
  // Opens the palette, picks what `keys` reach and waits for its end.
  void pickWith(const QString& query, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    open();
    type(query);
    key(Qt::Key_Return, modifiers);
    // The task is ready once the palette has closed and the action has run, so calls in a row have
    // one palette open at a time.
    ASSERT_TRUE(testing_support::waitUntil([&] { return task->isReady(); }));
  }

  KitTestWindow kit;
  QWidget* host = nullptr;
  TabletopGame game;
  TableSettings settings;
  std::vector<PaletteItem> items;
  std::vector<std::string> ran;
  std::optional<QCoro::Task<>> task;
  // Points at the palette of the latest open; once that one has closed, don't use it before the
  // next open.
  CommandPalette* palette = nullptr;
};

TEST(CommandPaletteTest, AnEmptyQueryShowsTheRecentPicksAndSuggestionsWholeUnderTheTablesTop) {
  PaletteTable t;
  t.settings.set(table_keys::paletteRecent, QStringLiteral(R"(["token:g1","token:g2","token:g3","token:g4","token:g5"])"));
  // Six suggestions are one over the fold limit, so folding this block would show up as a "+1"
  // line. None of them is also a recent pick.
  t.open({"camera.fit", "tool.pan", "token:g6", "token:g7", "library:orc", "seeAs:p1"});
  EXPECT_THAT(paletteLines(*t.palette),
              ElementsAre("# Recent", "token:g1", "token:g2", "token:g3", "token:g4", "token:g5", "# Suggested",
                          "camera.fit", "tool.pan", "token:g6", "token:g7", "library:orc", "seeAs:p1"))
      << "no block folds without a query";
  EXPECT_TRUE(t.field().hasFocus());
  EXPECT_EQ(t.field().placeholderText(), QStringLiteral("Search actions, scenes, tokens…"));
  const QRect box = t.palette->geometry();
  EXPECT_EQ(box.width(), 560);
  // 720 * 0.18 is 129.6, which rounds to a top of 130; the left edge is (1280 - 560) / 2 = 360.
  EXPECT_EQ(box.top(), static_cast<int>(std::lround(720 * 0.18)));
  EXPECT_EQ(box.left(), (1280 - 560) / 2);
  auto* all = t.palette->findChild<BrindleButton*>(QStringLiteral("palette-shortcuts"));
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->label(), QStringLiteral("? All shortcuts"));
  testing_support::saveSnapshot(t.kit.window(), QStringLiteral("command-palette-empty"));

  QTest::keyClick(&t.field(), Qt::Key_Escape);
  ASSERT_TRUE(testing_support::waitUntil([&] { return t.task->isReady(); }));
  EXPECT_THAT(t.ran, IsEmpty());
  EXPECT_EQ(t.settings[table_keys::paletteRecent],
            QStringLiteral(R"(["token:g1","token:g2","token:g3","token:g4","token:g5"])"))
      << "a dismissal stores nothing";
}

// Follows one block through folded, unfolded and folded again, while the selection moves from the
// more line to the item that takes its place.
TEST(CommandPaletteTest, SevenMatchesFoldBehindAMoreLineThatEnterUnfoldsAndTypingFoldsAgain) {
  PaletteTable t;
  t.open();
  t.type(QStringLiteral("gob"));
  EXPECT_THAT(paletteLines(*t.palette),
              ElementsAre("# Tokens", "token:g1", "token:g2", "token:g3", "token:g4", "token:g5", "+2"));
  auto* more = t.palette->findChild<QWidget*>(QStringLiteral("palette-more-tokens"));
  ASSERT_NE(more, nullptr);
  testing_support::saveSnapshot(t.kit.window(), QStringLiteral("command-palette-more"));
  // The selection starts on token:g1 and the header doesn't count, so five steps pass g2 to g5 and
  // reach the more line.
  for (int i = 0; i < 5; ++i) t.key(Qt::Key_Down);
  EXPECT_EQ(t.selectedId(), "+2");
  t.key(Qt::Key_Return);
  // One header and seven goblins make the 8 lines. The more line was sixth among the pickable
  // lines, and token:g6 now has that place.
  EXPECT_EQ(paletteLines(*t.palette).size(), 8u) << "all seven";
  EXPECT_EQ(t.selectedId(), "token:g6") << "the selection rests on the first line hidden before";
  EXPECT_FALSE(t.closed());
  // "gobl" still matches all seven goblins, so the fold and the jump to the first line come from
  // the changed query, not from a shorter result.
  t.type(QStringLiteral("l"));
  EXPECT_THAT(paletteLines(*t.palette),
              ElementsAre("# Tokens", "token:g1", "token:g2", "token:g3", "token:g4", "token:g5", "+2"));
  EXPECT_EQ(t.selectedId(), "token:g1");
}

TEST(CommandPaletteTest, ArrowsWrapRoundThePickableLinesAndNothingMatchingOffersTheShortcuts) {
  PaletteTable t;
  t.open();
  t.type(QStringLiteral("zoom"));
  EXPECT_THAT(paletteLines(*t.palette), ElementsAre("# Actions", "camera.zoomIn", "camera.zoomOut", "camera.reset"));
  EXPECT_EQ(t.selectedId(), "camera.zoomIn");
  // Three lines can be picked, so Up goes from the first to the third and Down from there back to
  // the first.
  t.key(Qt::Key_Up);
  EXPECT_EQ(t.selectedId(), "camera.reset") << "Up on the first selects the last";
  t.key(Qt::Key_Down);
  EXPECT_EQ(t.selectedId(), "camera.zoomIn");

  t.field().clear();
  // The spaces around the word check that the message below quotes the query trimmed.
  t.type(QStringLiteral("  xyz "));
  EXPECT_THAT(paletteLines(*t.palette), IsEmpty());
  // With no pickable line there is nothing to wrap round: the arrows must leave the selection at
  // none, and Enter must neither pick nor close.
  t.key(Qt::Key_Up);
  t.key(Qt::Key_Down);
  t.key(Qt::Key_Return);
  EXPECT_FALSE(t.closed());
  EXPECT_EQ(t.selectedId(), "none");
  auto* nothing = t.palette->findChild<ElidedText*>(QStringLiteral("palette-nothing"));
  ASSERT_NE(nothing, nullptr);
  EXPECT_TRUE(nothing->isVisibleTo(t.palette));
  EXPECT_EQ(nothing->text(), QStringLiteral("Nothing matches \u201Cxyz\u201D."));
  auto* seeAll = t.palette->findChild<BrindleButton*>(QStringLiteral("palette-see-all"));
  ASSERT_NE(seeAll, nullptr);
  EXPECT_TRUE(seeAll->isVisibleTo(t.palette));
  testing_support::saveSnapshot(t.kit.window(), QStringLiteral("command-palette-nothing"));
  // It picks the host's "shortcuts" command, which runs once the palette is gone.
  seeAll->press();
  ASSERT_TRUE(testing_support::waitUntil([&] { return t.task->isReady(); }));
  EXPECT_TRUE(t.closed());
  EXPECT_THAT(t.ran, ElementsAre("shortcuts"));
}

TEST(CommandPaletteTest, CtrlEnterRunsOnlyASecondActionAndDisabledItemsStayPut) {
  PaletteTable t;
  t.open();
  t.type(QStringLiteral("fit"));
  ASSERT_EQ(t.selectedId(), "camera.fit");
  // Ctrl+Enter doesn't fall back on the first action when an item has no second one; the palette
  // stays open.
  t.key(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_FALSE(t.closed()) << "a command has no second action";
  // Nothing is selected, so "Clear the selection or the tool" cannot run.
  t.field().clear();
  t.type(QStringLiteral("clear the sel"));
  ASSERT_EQ(t.selectedId(), "selection.clear");
  EXPECT_FALSE(t.palette->selectedLine()->item->enabled);
  t.key(Qt::Key_Return);
  EXPECT_FALSE(t.closed());
  t.field().clear();
  t.type(QStringLiteral("crypt"));
  t.key(Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(testing_support::waitUntil([&] { return t.task->isReady(); }));
  // The single entry also proves that the two refused keys before it ran nothing, and that the
  // second action replaces the first instead of following it.
  EXPECT_THAT(t.ran, ElementsAre("second scene:Crypt"));
}

// After 1, 2, 1 the list is g1, g2, since a repeated pick moves to the front. Picks 3, 4 and 5
// fill it to g5, g4, g3, g1, g2, and pick 6 pushes out g2, the one picked longest ago.
TEST(CommandPaletteTest, APickGoesFirstInTheRecentListOnceAndASixthDropsTheOldest) {
  PaletteTable t;
  t.pickWith(QStringLiteral("goblin 1"));
  t.pickWith(QStringLiteral("goblin 2"));
  t.pickWith(QStringLiteral("goblin 1"));
  EXPECT_THAT(recentCommands(t.settings), ElementsAre("token:g1", "token:g2"));
  for (const char* query : {"goblin 3", "goblin 4", "goblin 5", "goblin 6"}) t.pickWith(QString::fromLatin1(query));
  EXPECT_THAT(recentCommands(t.settings), ElementsAre("token:g6", "token:g5", "token:g4", "token:g3", "token:g1"));
  EXPECT_THAT(t.ran, ElementsAre("token:g1", "token:g2", "token:g1", "token:g3", "token:g4", "token:g5", "token:g6"));
  // A label from another user stays plain text.
  t.open();
  t.type(QStringLiteral("ada"));
  auto* row = t.palette->findChild<BrindlePress*>(QStringLiteral("palette-row-seeAs:p1"));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->accessibleName(), QStringLiteral("See as <b>Ada</b>"));
  auto* fit = t.palette->findChild<BrindlePress*>(QStringLiteral("palette-row-camera.fit"));
  // open suggests camera.fit while the query is empty, so its row was there a moment ago; this
  // checks that rows of an earlier query are gone from the widget tree.
  EXPECT_EQ(fit, nullptr);
  t.field().clear();
  t.type(QStringLiteral("fit"));
  // Looked up again because rows are rebuilt when the query changes. The accessible name checked
  // next joins the label and the key caps.
  fit = t.palette->findChild<BrindlePress*>(QStringLiteral("palette-row-camera.fit"));
  ASSERT_NE(fit, nullptr);
  EXPECT_EQ(fit->accessibleName(), QStringLiteral("Fit the map, Shift 1"));
  QTest::mouseClick(fit, Qt::LeftButton);
  ASSERT_TRUE(testing_support::waitUntil([&] { return t.task->isReady(); }));
  EXPECT_EQ(t.ran.back(), "camera.fit");
}

TEST(CommandPaletteTest, AStoredRecentListOfAnyShapeReadsWithoutAFailureAndIsNotRewritten) {
  struct Case {
    std::optional<QString> stored;
    std::vector<std::string> read;
  };
  // The cases are nothing stored, an array of mixed values, text that isn't JSON, an object and a
  // bare string. Only the array gives an id: its number, null and object are passed over and
  // "undo" stays.
  for (const Case& c : {Case{std::nullopt, {}},
                        Case{QStringLiteral(R"([3, "undo", null, {"id": "redo"}])"), {"undo"}},
                        Case{QStringLiteral("not json ["), {}},
                        Case{QStringLiteral(R"({"undo": 1})"), {}},
                        Case{QStringLiteral(R"("undo")"), {}}}) {
    TableSettings settings;
    settings.set(table_keys::paletteRecent, c.stored);
    EXPECT_EQ(recentCommands(settings), c.read) << c.stored.value_or("none").toStdString();
    EXPECT_EQ(settings[table_keys::paletteRecent], c.stored) << "nothing is repaired";
  }
  TableSettings broken;
  broken.set(table_keys::paletteRecent, QStringLiteral("not json ["));
  // The unreadable text counts as an empty list, so the pick becomes its only entry and replaces
  // that text.
  rememberPick(broken, "undo");
  EXPECT_THAT(recentCommands(broken), ElementsAre("undo")) << "the next pick writes a fresh list";
}

TEST(CommandPaletteTest, AnItemOfACommandCopiesItAndAsksWhetherItCanRunNow) {
  PaletteTable t;
  const std::vector<TableCommand> commands = gameCommands(t.game);
  const auto named = [&](const std::string& id) -> const TableCommand& {
    // The result of the search is dereferenced unchecked, so `id` must be in the list. The
    // reference points into `commands`, which has to stay unchanged while it is used.
    return *std::ranges::find_if(commands, [&](const TableCommand& c) { return c.id == id; });
  };
  const PaletteItem add = paletteItemOf(named("token.add"));
  EXPECT_EQ(add.id, "token.add");
  EXPECT_EQ(add.label, QStringLiteral("Add a token"));
  EXPECT_EQ(add.group, PaletteGroup::actions);
  EXPECT_EQ(add.icon, icons::addToken);
  EXPECT_EQ(add.keywords, (QStringList{QStringLiteral("monster"), QStringLiteral("creature")}));
  EXPECT_FALSE(add.detail.has_value());
  EXPECT_FALSE(add.secondAction);
  EXPECT_TRUE(add.enabled);
  // Snapping is on in a new game, so the command that turns it on can't run.
  EXPECT_FALSE(paletteItemOf(named("build.snap.on")).enabled);
  // The map is the fourth layer row, so its digit is 4.
  EXPECT_EQ(paletteItemOf(named("layers.toggle.map")).caps, (QStringList{QStringLiteral("Alt"), QStringLiteral("4")}));

  // The palette's own action replaces the key's: the ping arms rather than pings.
  t.game.tools().onPing = [](tabletop::WorldPoint, bool) {};
  const PaletteItem ping = paletteItemOf(named("ping"));
  ping.action();
  EXPECT_EQ(t.game.tools().armedPing.value(), false);
}

TEST(ShortcutSheetTest, ListsEveryCommandWithCapsByGroupInTwoColumns) {
  PaletteTable t;
  std::vector<TableCommand> commands = gameCommands(t.game);
  commands.push_back(commands.front());  // listed twice
  auto sheet = std::make_unique<ShortcutSheet>(commands);
  EXPECT_THAT(sheet->groups(), ElementsAre(CommandGroup::tools, CommandGroup::selection, CommandGroup::camera,
                                           CommandGroup::layers, CommandGroup::table, CommandGroup::gm));
  // The repeated first command is tool.select; the sheet makes a row for each entry it is given
  // and doesn't merge equal ids.
  EXPECT_EQ(sheet->findChildren<QWidget*>(QStringLiteral("shortcut-tool.select")).size(), 2u);
  EXPECT_NE(sheet->findChild<QWidget*>(QStringLiteral("shortcut-camera.pan")), nullptr) << "documentation is listed";
  EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("shortcut-layers.showAll")), nullptr) << "no caps, not listed";
  EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("shortcut-token.add")), nullptr);
  QStringList caps;
  for (KeyCap* cap : sheet->findChild<QWidget*>(QStringLiteral("shortcut-redo"))->findChildren<KeyCap*>()) caps << cap->text();
  EXPECT_EQ(caps, (QStringList{QStringLiteral("Ctrl"), QStringLiteral("Shift"), QStringLiteral("Z")}));

  // Shown over the table: 672 px of content, the first three sections on the left.
  runGuarded(showShortcutSheet(t.host, commands));
  // runGuarded returns while the sheet is still open, so the event loop needs this time to show it
  // and lay it out.
  QTest::qWait(250);
  auto* dialog = t.kit.window().findChild<QWidget*>(QStringLiteral("shortcut-sheet"));
  ASSERT_NE(dialog, nullptr);
  auto* content = dialog->findChild<ShortcutSheet*>();
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->width(), ShortcutSheet::contentWidth);
  // Positions are mapped into the content widget, so equal x values mean the same column: Tools
  // and Map and camera on the left, Layers and GM on the right.
  const auto sectionX = [&](const char* label) {
    QWidget* section = content->findChild<QWidget*>(QStringLiteral("shortcut-section-") + QString::fromUtf8(label));
    return section->mapTo(content, QPoint(0, 0)).x();
  };
  EXPECT_EQ(sectionX("Tools"), sectionX("Map and camera"));
  EXPECT_LT(sectionX("Tools"), sectionX("Layers"));
  EXPECT_EQ(sectionX("Layers"), sectionX("GM"));
  testing_support::saveSnapshot(t.kit.window(), QStringLiteral("shortcut-sheet"));
}

}  // namespace
}  // namespace app
