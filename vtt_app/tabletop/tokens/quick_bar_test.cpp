// Widget tests of the quick bar, its lists and the hover cards, offscreen with real keys and pointer
// events, over groups built like a fighter's attacks, a caster's spells and a monster's actions.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPaintEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include "platform/state/fake_clock.h"
#include "testing/animation_clock.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/ui/sheet/sheet_share_scope.h"
#include "vtt_app/tabletop/tokens/quick_bar.h"
#include "vtt_app/tabletop/tokens/quick_hover_card.h"
#include "vtt_app/tabletop/tokens/quick_list.h"
#include "vtt_app/tabletop/tokens/quick_pips_view.h"
#include "vtt_app/ui/brindle_menu.h"
#include "vtt_app/ui/brindle_popover.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/overlay.h"
#include "vtt_app/ui/tabletop_focus.h"

namespace app {
namespace {

using namespace std::chrono_literals;

// What the producers' actions did, in order.
using QuickLog = std::shared_ptr<std::vector<QString>>;

// Wraps the text in one part without a heading, so a test that needs a blank description can pass
// spaces. The kind is "Weapon" for every caller, feature and monster action included; the tests
// compare the title and not the kind.
SheetDescription quickRulesText(const QString& title, const QString& text) {
  return SheetDescription{.title = title, .kind = "Weapon", .parts = {{std::nullopt, text}}};
}

// Builds one attack row whose callbacks write to the shared log instead of rolling. They hold the
// `QuickLog` by value, so the log stays alive as long as the item does. `damages` picks the path
// under test: one damage rolls on the click, two go through the menu. An unusable item still has
// its `onUse`, so a wrong press would show up in the log.
QuickItem quickAttack(const QuickLog& log, const QString& id, const QString& label, int damages, bool usable = true) {
  QuickItem item{.id = id,
                 .label = label,
                 .detail = "+5",
                 .hint = "Roll " + label,
                 .usable = usable,
                 .unusableReason = usable ? std::nullopt : std::optional<QString>("Out of ammunition"),
                 .onUse = [log, id] { log->push_back("attack " + id); },
                 .description = quickRulesText(label, "Versatile (1d10). *Melee* weapon."),
                 .closesOnUse = true};
  // A single damage gets no label, since there is nothing to tell apart. With two, index 0 is "one
  // hand" and index 1 "two hands", the words that later appear in parentheses in the damage menu.
  for (int i = 0; i < damages; ++i) {
    item.damages.push_back(QuickDamage{
        .label = damages > 1 ? std::optional<QString>(i == 0 ? "one hand" : "two hands") : std::nullopt,
        .roll = [log, id, i](bool critical) {
          // The index and the critical flag are part of the entry, so a test can tell which roll
          // ran: the second longsword damage as a critical logs "damage attack-longsword 1
          // critical".
          log->push_back(QStringLiteral("damage %1 %2%3").arg(id).arg(i).arg(critical ? " critical" : ""));
        }});
  }
  return item;
}

// The order matters to the keyboard tests: Down from no highlight must land on the Longsword,
// which has two damages, and End on the Longbow, which is unusable.
QuickItemGroup fighterAttacksGroup(const QuickLog& log, bool now = false) {
  return QuickItemGroup::flat("Attacks",
                              {quickAttack(log, "attack-longsword", "Longsword", 2),
                               quickAttack(log, "attack-handaxe", "Handaxe", 1),
                               quickAttack(log, "attack-longbow", "Longbow", 1, false)},
                              now);
}

// Neither row sets `closesOnUse`, so spending leaves the list open. Second Wind's description is
// only spaces, which must count as no text to share. The totals of 4 and 10 fall on either side of
// the limit between pips and text.
QuickItemGroup fighterResourcesGroup(const QuickLog& log) {
  return QuickItemGroup::flat(
      "Resources", {QuickItem{.id = "resource-second-wind",
                              .label = "Second Wind",
                              .hint = "Spend one use",
                              .uses = QuickUses{.total = 4, .spent = 1},
                              .onUse = [log] { log->push_back("spend second wind"); },
                              .onSecondary = [log] { log->push_back("give back second wind"); },
                              .description = quickRulesText("Second Wind", "   ")},
                    QuickItem{.id = "resource-superiority",
                              .label = "Superiority Dice",
                              .hint = "Spend one use",
                              .uses = QuickUses{.total = 10, .spent = 3},
                              .onUse = [log] { log->push_back("spend superiority"); }}});
}

QuickItemGroup casterSpellsGroup(const QuickLog& log) {
  // This helper takes the log by reference because it is only called inside this function, while
  // the `onUse` it builds copies the pointer and may run long after the function has returned.
  const auto spell = [&log](const QString& id, const QString& label) {
    return QuickItem{.id = id,
                     .label = label,
                     .hint = "Cast " + label,
                     .onUse = [log, id] { log->push_back("cast " + id); },
                     .description = SheetDescription{.title = label,
                                                     .kind = "Evocation",
                                                     .parts = {{"Casting time", "1 action"},
                                                               {std::nullopt, "A bright streak flashes.\nIt burns."}}},
                     .closesOnUse = true};
  };
  // The two sections here and the five from the loop hold two spells each: 7 sections and 14 rows,
  // enough for the list to scroll and for headings to pin. Cantrips have no pips, and only the 1st
  // level has a `pipHint`.
  std::vector<QuickItemSection> sections{
      QuickItemSection{.title = "Cantrips", .items = {spell("spell-fire-bolt", "Fire Bolt"), spell("spell-light", "Light")}},
      QuickItemSection{.title = "1st level",
                       .items = {spell("spell-magic-missile", "Magic Missile"), spell("spell-shield", "Shield")},
                       .pips = QuickUses{.total = 4, .spent = 1},
                       .pipHint = "3 of 4 slots left"}};
  for (int level = 2; level <= 6; ++level) {
    sections.push_back(QuickItemSection{.title = QStringLiteral("Level %1").arg(level),
                                        .items = {spell(QStringLiteral("spell-a%1").arg(level), QStringLiteral("Arcane %1").arg(level)),
                                                  spell(QStringLiteral("spell-b%1").arg(level), QStringLiteral("Blast %1").arg(level))},
                                        .pips = QuickUses{.total = 2, .spent = 0}});
  }
  return QuickItemGroup("Spells", std::move(sections));
}

// Read-only rows: they have no `onUse`, and a press opens the card instead. The second one has a
// named part whose text is only white space, so it has a description but nothing to put on a card.
QuickItemGroup monsterActionsGroup() {
  return QuickItemGroup::flat(
      "Actions", {QuickItem{.id = "monster-actions-0",
                            .label = "Multiattack",
                            .hint = "Show Multiattack",
                            .description = quickRulesText("Multiattack", "The troll makes three attacks."),
                            .opensCard = true},
                  QuickItem{.id = "monster-actions-1",
                            .label = "Blank",
                            .hint = "Show Blank",
                            .description = SheetDescription{.title = "Blank", .parts = {{"Name", " \n "}}},
                            .opensCard = true}});
}

// A page with a focusable table and a bar standing at the bottom, inside the table's focus scope.
struct QuickBarPage {
  // Builds the page bottom up: the widgets first, then the focus scope, then the bar, and last the
  // route that takes the page over. Motion is reduced here, so a test that watches a fade needs a
  // window of its own. The bar takes over `extras` and `activeRow`, so callers pass widgets made
  // with `new` and must not delete them.
  explicit QuickBarPage(std::vector<QuickItemGroup> groups, bool standalone = true, QSize size = {1000, 700},
                        std::vector<QWidget*> extras = {}, QWidget* activeRow = nullptr)
      : kit(size, ReduceMotion::on) {
    page = new QWidget;
    table = new QWidget(page);
    table->setFocusPolicy(Qt::StrongFocus);
    table->setGeometry(0, 0, size.width(), size.height() - 120);
    chat = new QLineEdit(page);
    // The chat field lies over the table's area. It is created after the table, so it stacks above
    // it and gets the clicks there.
    chat->setGeometry(size.width() - 220, 10, 200, 30);
    TabletopFocus::provide(*page, table);
    bar = new QuickBar(std::move(groups), std::move(extras), standalone, activeRow, page, clock);
    bar->setObjectName("quick-bar-token-1");
    // The size has to be settled before the move, because the position is counted from the bar's
    // height: its bottom edge ends 20 px above the window's, which leaves the room above it for
    // the lists.
    bar->adjustSize();
    bar->move(barX, size.height() - bar->height() - 20);
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    // Runs the event loop briefly so that what the push has queued is done before the focus is
    // set. Each test then starts with the table focused, the place a closing list should give the
    // focus back to.
    QTest::qWait(10);
    table->setFocus(Qt::OtherFocusReason);
  }

  // Maps to window coordinates, which `kit.click` and `QTest::mouseMove` are given here. `mapTo`
  // needs the window to be an ancestor of the widget, which also holds for lists and cards shown
  // in the window's overlay.
  QPoint centreOf(QWidget* widget) { return widget->mapTo(&kit.window(), widget->rect().center()); }
  void clickGroup(const QString& label) { kit.click(centreOf(bar->buttonOf(label))); }
  // Presses the group's button with a real click and waits up to a second for the list to get the
  // focus. The outcome of the wait is dropped, so a test that depends on the focus must check it
  // itself. Returns null when the group has no list after the click.
  QuickList* open(const QString& label) {
    clickGroup(label);
    QApplication::processEvents();
    QuickList* list = bar->listOf(label);
    if (list) (void)QTest::qWaitFor([list] { return list->hasFocus(); }, 1000);
    return list;
  }
  // A key as the focused widget gets it; whether something took it.
  static bool keyTaken(QWidget* target, int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
    // `sendEvent` delivers at once, and Qt passes an ignored key on to the parent widgets. True
    // therefore means that the target or one of its ancestors took the key, false that none of
    // them did.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    return press.isAccepted();
  }
  void hover(QWidget* widget) { QTest::mouseMove(&kit.window(), centreOf(widget)); }
  // The point (5, 5) is in the window's top left corner, over the table and away from the bar,
  // which starts at x 200.
  void hoverAway() { QTest::mouseMove(&kit.window(), QPoint(5, 5)); }

  int barX = 200;
  // Time on this clock passes only through `advance`, so the tests can stop one millisecond short
  // of a delay and then step over it. The constructor hands it to the bar, so it has to be
  // declared before the body runs.
  std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
  // Keeps the route, and with it the widgets below. The raw pointers that follow own nothing and
  // are valid only while the page is on the stack.
  KitTestWindow kit;
  QWidget* page = nullptr;
  QWidget* table = nullptr;
  QLineEdit* chat = nullptr;
  QuickBar* bar = nullptr;
};

// The group without items comes first, so the test also shows that it leaves neither a button nor
// a gap. The accessible name carries the item count, here 3.
TEST(QuickBar, ShowsAButtonPerGroupWithItemsThenItsExtras) {
  const QuickLog log = std::make_shared<std::vector<QString>>();
  auto* chip = new QWidget;
  chip->setObjectName("wild-shape-chip");
  chip->setFixedSize(60, 28);
  QuickBarPage page({QuickItemGroup::flat("Empty", {}), fighterAttacksGroup(log, true), fighterResourcesGroup(log)},
                    true, {1000, 700}, {chip});
  EXPECT_EQ(page.bar->buttonOf("Empty"), nullptr);
  QuickGroupButton* attacks = page.bar->buttonOf("Attacks");
  ASSERT_NE(attacks, nullptr);
  EXPECT_EQ(attacks->objectName(), "quick-group-Attacks");
  EXPECT_EQ(attacks->accessibleName(), "Attacks, 3, opens a list");
  EXPECT_TRUE(attacks->isNow());
  EXPECT_FALSE(page.bar->buttonOf("Resources")->isNow());
  EXPECT_EQ(attacks->height(), 28);
  EXPECT_EQ(attacks->focusPolicy(), Qt::NoFocus);
  // `QRect::right()` is the last pixel inside the rectangle, x + width - 1, so the extra 1 makes
  // this the number of free pixels between the two: the style's `gap` of 6.
  EXPECT_EQ(page.bar->buttonOf("Resources")->x() - attacks->geometry().right() - 1, 6);
  EXPECT_EQ(chip->x() - page.bar->buttonOf("Resources")->geometry().right() - 1, 6);
  EXPECT_NE(page.bar->findChild<QWidget*>("quick-bar-card"), nullptr);
  testing_support::saveSnapshot(*page.bar, "quick-bar-card-now");

  // When the turn passes the producer rebuilds the group plain.
  page.bar->setGroups({fighterAttacksGroup(log), fighterResourcesGroup(log)});
  // The button is looked up again by label, so the check holds whether or not the rebuild kept the
  // earlier one.
  EXPECT_FALSE(page.bar->buttonOf("Attacks")->isNow());
}

TEST(QuickBar, IsEmptyWithoutItemsAndShowsALoneExtraWithoutAGap) {
  // Covers both ways of having no items: a flat group with an empty list, and a group with a
  // titled section that has none. A title alone must not make the bar take up space.
  QuickBarPage empty({QuickItemGroup::flat("Attacks", {}), QuickItemGroup("Spells", {QuickItemSection{.title = "Cantrips"}})});
  EXPECT_TRUE(empty.bar->isEmpty());
  EXPECT_EQ(empty.bar->sizeHint(), QSize(0, 0));

  auto* chip = new QWidget;
  chip->setFixedSize(60, 28);
  QuickBarPage alone({}, false, {1000, 700}, {chip});
  EXPECT_FALSE(alone.bar->isEmpty());
  // With no buttons before it the chip starts at 0: no 6 px gap, and no 12 px card padding either,
  // since this bar is a strip.
  EXPECT_EQ(chip->x(), 0);
  EXPECT_EQ(alone.bar->findChild<QWidget*>("quick-bar-card"), nullptr);
}

TEST(QuickBar, StripHasALineBelowAndTheActiveRowAbove) {
  const QuickLog log = std::make_shared<std::vector<QString>>();
  auto* active = new QWidget;
  active->setFixedSize(160, 24);
  QuickBarPage page({fighterAttacksGroup(log), fighterResourcesGroup(log)}, false, {1000, 700}, {}, active);
  QWidget* buttons = page.bar->findChild<QWidget*>("quick-bar");
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(page.bar->findChild<QWidget*>("quick-bar-card"), nullptr);
  // The active row stands one `gap` above the buttons, counted as free pixels, hence the 1 taken
  // off.
  EXPECT_EQ(buttons->y() - active->geometry().bottom() - 1, 6);
  // 8 px below the buttons, the 1 px line, then a 6 px margin.
  EXPECT_EQ(page.bar->height() - buttons->geometry().bottom() - 1, 8 + 1 + 6);
  testing_support::saveSnapshot(*page.bar, "quick-bar-strip");
}

TEST(QuickBar, OpensAListAboveTakingTheFocusAndGivesItBackToTheTableOnEsc) {
  const QuickLog log = std::make_shared<std::vector<QString>>();
  QuickBarPage page({fighterAttacksGroup(log)});
  QuickList* list = page.open("Attacks");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->objectName(), "quick-list-Attacks");
  EXPECT_TRUE(list->hasFocus());
  EXPECT_TRUE(page.bar->buttonOf("Attacks")->isOpen());
  EXPECT_EQ(page.bar->buttonOf("Attacks")->semantics()->expanded, true);
  // The point (0, height) is just past the list's last row of pixels, so it may equal the button's
  // top but not exceed it. The + 1 turns the strict comparison into "at or above".
  EXPECT_LT(list->mapToGlobal(QPoint(0, list->height())).y(),
            page.bar->buttonOf("Attacks")->mapToGlobal(QPoint(0, 0)).y() + 1);
  // Opening must measure the rows just once; the filter test counts on from the same number.
  EXPECT_EQ(list->measures(), 1);
  // The list scrolls itself: the popover wraps it in no scroll view of its own.
  EXPECT_EQ(page.bar->popoverOf("Attacks")->surface()->findChildren<QScrollArea*>(),
            QList<QScrollArea*>{list->scrollArea()});

  // The filter is empty here, so a single Esc closes the list. With text in the filter the first
  // Esc would only clear it.
  QTest::keyClick(list, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(page.bar->popoverOf("Attacks")->isOpen());
  EXPECT_TRUE(page.table->hasFocus());

  // Clicking into the chat field while the list is open closes it and leaves the focus there.
  list = page.open("Attacks");
  ASSERT_TRUE(list->hasFocus());
  page.kit.click(page.centreOf(page.chat));
  QApplication::processEvents();
  EXPECT_FALSE(page.bar->popoverOf("Attacks")->isOpen());
  // The focus goes back only when it was still in the list at the close. Here the click has
  // already moved it, and pulling it back to the table would take the user out of the chat.
  EXPECT_TRUE(page.chat->hasFocus());
}

TEST(QuickList, FiltersByTypedWordsAndClearsTheFilterBeforeClosing) {
  const QuickLog log = std::make_shared<std::vector<QString>>();
  QuickBarPage page({casterSpellsGroup(log)});
  QuickList* list = page.open("Spells");
  ASSERT_NE(list, nullptr);
  const int width = list->width();
  EXPECT_GE(width, 240);
  EXPECT_LE(width, 360);
  // "fi bo" does not occur as such in "Fire Bolt", so a match proves that the typed words are
  // looked up one by one. The first match is highlighted at once, which lets Enter use it without
  // an arrow key.
  QTest::keyClicks(list, "fi bo");
  EXPECT_EQ(list->filter(), "fi bo");
  ASSERT_EQ(list->shownItems().size(), 1u);
  EXPECT_EQ(list->shownItems()[0]->label, "Fire Bolt");
  EXPECT_EQ(list->highlighted(), 0);
  EXPECT_TRUE(list->isKeyboardHighlight());
  auto* filterLine = list->findChild<QWidget*>("quick-list-filter");
  ASSERT_NE(filterLine, nullptr);
  EXPECT_TRUE(filterLine->isVisible());
  EXPECT_EQ(filterLine->accessibleName(), "Filter");
  // 4 px of padding, the 28 px heading, one 32 px row, 4 px of padding again and 33 px for the
  // filter line: 101 px. Sections without a match must not leave their headings behind, or the sum
  // would be larger.
  EXPECT_EQ(list->shownHeight(), 4 + 28 + 32 + 4 + 33);
  EXPECT_EQ(list->height(), list->shownHeight());  // the open panel shrinks to the rows shown
  testing_support::saveSnapshot(page.kit.window(), "quick-list-filtered");

  // The letters join the filter already there, giving "fi bozz". With no match the highlight must
  // be none, not an index into an empty list.
  QTest::keyClicks(list, "zz");
  EXPECT_TRUE(list->shownItems().empty());
  EXPECT_FALSE(list->highlighted().has_value());
  auto* nothing = list->findChild<BrindlePress*>("quick-list-nothing");
  ASSERT_NE(nothing, nullptr);
  EXPECT_EQ(nothing->accessibleName(), "Nothing matches “fi bozz”.");
  QTest::keyClick(list, Qt::Key_Return);  // nothing highlighted: nothing happens
  EXPECT_TRUE(log->empty());
  EXPECT_EQ(list->measures(), 1);  // filtering never measures again
  // A rebuilt group is measured again, and the filter stays.
  page.bar->setGroups({casterSpellsGroup(log)});
  EXPECT_EQ(list->measures(), 2);
  EXPECT_EQ(list->filter(), "fi bozz");

  // A control character never joins the filter and is left to the keys around.
  EXPECT_FALSE(QuickBarPage::keyTaken(list, Qt::Key_A, Qt::NoModifier, QString(QChar(0x01))));
  EXPECT_FALSE(QuickBarPage::keyTaken(list, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x7f))));
  EXPECT_FALSE(QuickBarPage::keyTaken(list, Qt::Key_C, Qt::ControlModifier, "c"));
  EXPECT_EQ(list->filter(), "fi bozz");

  // Backspace takes off one character, not the whole word, and Esc then clears the rest in one go
  // while the list stays open.
  QTest::keyClick(list, Qt::Key_Backspace);
  EXPECT_EQ(list->filter(), "fi boz");
  QTest::keyClick(list, Qt::Key_Escape);
  EXPECT_EQ(list->filter(), "");
  EXPECT_TRUE(page.bar->popoverOf("Spells")->isOpen());
  // With the filter empty these keys have nothing to do, yet the list must still take them;
  // otherwise they would travel on to the widgets around it.
  EXPECT_TRUE(QuickBarPage::keyTaken(list, Qt::Key_Backspace));
  EXPECT_TRUE(QuickBarPage::keyTaken(list, Qt::Key_Left));
  EXPECT_TRUE(QuickBarPage::keyTaken(list, Qt::Key_Right));
  EXPECT_TRUE(page.bar->popoverOf("Spells")->isOpen());
  QTest::keyClick(list, Qt::Key_Escape);
  EXPECT_FALSE(page.bar->popoverOf("Spells")->isOpen());
}

TEST(QuickList, MovesTheHighlightWithArrowsHomeAndEndAndScrollsRowsIntoView) {
  const QuickLog log = std::make_shared<std::vector<QString>>();
  QuickBarPage page({casterSpellsGroup(log)});
  QuickList* list = page.open("Spells");
  ASSERT_NE(list, nullptr);
  // 14 spells make this index 13.
  const int last = static_cast<int>(list->shownItems().size()) - 1;
  // Nothing is highlighted yet, so Up starts from the end. Down on the last row then stays there
  // instead of wrapping to the first.
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(list->highlighted(), last);
  QScrollBar* scroll = list->scrollArea()->verticalScrollBar();
  // Scrolled until the row's bottom shows (the padding below it need not).
  EXPECT_EQ(scroll->value(), scroll->maximum() - 4);
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->highlighted(), last);
  QTest::keyClick(list, Qt::Key_Home);
  EXPECT_EQ(list->highlighted(), 0);
  EXPECT_EQ(scroll->value(), 4);  // the row's heading shows above it
  QTest::keyClick(list, Qt::Key_End);
  EXPECT_EQ(list->highlighted(), last);
  // A heading stays pinned at the top while its rows scroll under it, and leaves with its last row.
  scroll->setValue(100);
  QWidget* cantrips = list->findChild<QWidget*>("quick-section-0");
  QWidget* firstLevel = list->findChild<QWidget*>("quick-section-1");
  ASSERT_NE(firstLevel, nullptr);
  EXPECT_EQ(firstLevel->y(), 100);
  EXPECT_EQ(cantrips->y(), 4 + 28 + 64 - 28);
  // The heading's name joins its title and its `pipHint`, so the slots left are read out as well
  // and not only drawn.
  EXPECT_EQ(firstLevel->accessibleName(), "1st level, 3 of 4 slots left");
  // Tab closes.
  QTest::keyClick(list, Qt::Key_Tab);
  EXPECT_FALSE(page.bar->popoverOf("Spells")->isOpen());
  EXPECT_TRUE(page.table->hasFocus());
}

TEST(QuickList, RowsActSpendOrExplainAndShiftEnterRollsACriticalHit) {
  const QuickLog log = std::make_shared<std::vector<QString>>();
  QuickBarPage page({fighterAttacksGroup(log), fighterResourcesGroup(log)});
  QuickList* resources = page.open("Resources");
  ASSERT_NE(resources, nullptr);
  // A row's press is named "quick-" plus the item's id, and its accessible name is the item's hint
  // rather than its label.
  BrindlePress* secondWind = resources->findChild<BrindlePress*>("quick-resource-second-wind");
  ASSERT_NE(secondWind, nullptr);
  EXPECT_EQ(secondWind->accessibleName(), "Spend one use");
  page.kit.click(page.centreOf(secondWind));
  page.kit.click(page.centreOf(secondWind));
  EXPECT_TRUE(page.bar->popoverOf("Resources")->isOpen());  // spending keeps the list open
  // The right button runs `onSecondary`, which gives a use back. The log has to hold both spends
  // first, in order, and then this one.
  page.kit.click(page.centreOf(secondWind), Qt::RightButton);
  EXPECT_EQ(*log, (std::vector<QString>{"spend second wind", "spend second wind", "give back second wind"}));
  QTest::keyClick(resources, Qt::Key_Escape);
  // Emptied so that the next comparison with the whole log sees only what the attack did.
  log->clear();

  QuickList* attacks = page.open("Attacks");
  ASSERT_NE(attacks, nullptr);
  // An attack closes the list before it rolls.
  page.bar->listOf("Attacks");
  bool closedFirst = false;
  BrindlePopover* popover = page.bar->popoverOf("Attacks");
  QTest::keyClick(attacks, Qt::Key_Down);
  QTest::keyClick(attacks, Qt::Key_Return);
  // A popover may still count as open while it is closing, so either state is accepted as closed.
  closedFirst = popover->isClosing() || !popover->isOpen();
  EXPECT_TRUE(closedFirst);
  EXPECT_EQ(*log, std::vector<QString>{"attack attack-longsword"});

  attacks = page.open("Attacks");
  QTest::keyClick(attacks, Qt::Key_Down);
  // Shift+Enter skips the attack roll and the menu: it takes the first damage, index 0, with the
  // critical flag set.
  QTest::keyClick(attacks, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(log->back(), "damage attack-longsword 0 critical");
  // Shift+Enter on an unusable attack presses the row: its reason as a toast.
  attacks = page.open("Attacks");
  // End lands on the Longbow, the last row and the unusable one. Though the item has
  // `closesOnUse`, the list must stay open, because nothing was used.
  QTest::keyClick(attacks, Qt::Key_End);
  QTest::keyClick(attacks, Qt::Key_Return, Qt::ShiftModifier);
  BrindleToast* toast = BrindleToast::current(attacks);
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->message(), "Out of ammunition");
  EXPECT_TRUE(page.bar->popoverOf("Attacks")->isOpen());
}

TEST(QuickList, DamageButtonRollsAtOnceOrOffersItsMenu) {
  const QuickLog log = std::make_shared<std::vector<QString>>();
  QuickBarPage page({fighterAttacksGroup(log)});
  QuickList* list = page.open("Attacks");
  ASSERT_NE(list, nullptr);
  QuickListRow* handaxe = list->rowOf("attack-handaxe");
  ASSERT_NE(handaxe, nullptr);
  EXPECT_EQ(handaxe->damageButton()->semantics()->tooltip, "Roll Handaxe damage (Shift for a critical hit)");
  EXPECT_EQ(handaxe->damageButton()->accessibleName(), "Roll Handaxe damage");
  // With a single damage there is nothing to choose, so the click rolls at once, without the
  // critical flag since Shift is not held, and closes the list like an attack does.
  page.kit.click(page.centreOf(handaxe->damageButton()));
  EXPECT_EQ(*log, std::vector<QString>{"damage attack-handaxe 0"});
  EXPECT_FALSE(page.bar->popoverOf("Attacks")->isOpen() && !page.bar->popoverOf("Attacks")->isClosing());

  list = page.open("Attacks");
  QuickListRow* longsword = list->rowOf("attack-longsword");
  BrindlePress* damage = longsword->damageButton();
  EXPECT_EQ(damage->objectName(), "quick-attack-longsword-damage");
  EXPECT_EQ(damage->semantics()->tooltip, "Roll Longsword damage…");
  // The tooltip waits 600 ms on the clock.
  page.hover(damage);
  page.clock->advance(599ms);
  EXPECT_FALSE(QToolTip::isVisible());
  page.clock->advance(1ms);
  EXPECT_EQ(QToolTip::text(), "Roll Longsword damage…");
  // Qt has one tooltip for the whole application, so it is put away before the click and the
  // snapshot that follow.
  QToolTip::hideText();

  page.kit.click(page.centreOf(damage));
  auto* menu = qobject_cast<BrindleMenuAnchor*>(longsword->damageMenu());
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->isOpen());
  std::vector<QString> keys;
  std::vector<QString> labels;
  // Each entry is read as an item without a check, which holds because this menu has nothing but
  // items. Every damage gives two of them, plain and then critical; the first critical key has no
  // number, the second ends in "-1".
  for (const BrindleMenuEntry& entry : menu->entries()) {
    keys.push_back(brindleMenuItemOf(entry)->key);
    labels.push_back(brindleMenuItemOf(entry)->label);
  }
  EXPECT_EQ(keys, (std::vector<QString>{"quick-attack-longsword-damage-0", "quick-attack-longsword-critical",
                                        "quick-attack-longsword-damage-1", "quick-attack-longsword-critical-1"}));
  EXPECT_EQ(labels, (std::vector<QString>{"Roll damage (one hand)", "Roll a critical hit (one hand)",
                                          "Roll damage (two hands)", "Roll a critical hit (two hands)"}));
  testing_support::saveSnapshot(page.kit.window(), "quick-list-damage-menu");
  // A real click on the last entry.
  QWidget* rows = menu->list()->rows()->viewport();
  // Index 3 is the fourth entry, the critical hit with two hands. The 16 px put the point inside
  // that entry instead of on its top edge.
  const QPoint entry(rows->width() / 2, menu->list()->rowTops()[3] + 16);
  page.kit.click(rows->mapTo(&page.kit.window(), entry));
  QApplication::processEvents();
  EXPECT_EQ(log->back(), "damage attack-longsword 1 critical");
  EXPECT_FALSE(page.bar->popoverOf("Attacks")->isOpen() && !page.bar->popoverOf("Attacks")->isClosing());
}

TEST(QuickList, ShareButtonFollowsTheScopeAboveTheBar) {
  const QuickLog log = std::make_shared<std::vector<QString>>();
  {
    // The inner block destroys this first page, with its window and focus, before the second one
    // is built.
    QuickBarPage page({fighterAttacksGroup(log), fighterResourcesGroup(log)});
    QuickList* list = page.open("Attacks");
    EXPECT_EQ(list->findChild<BrindlePress*>("share-quick-attack-longsword"), nullptr);  // no scope: a blank
  }
  QuickBarPage page({fighterAttacksGroup(log), fighterResourcesGroup(log)});
  std::vector<QString> shared;
  // Provided on the page, an ancestor of the bar, and before the list is first opened, so the rows
  // find it when they are built. The log of titles shows that the row's own description reaches
  // `share`.
  SheetShareScope::provide(*page.page, SheetShare{.share = [&shared](const SheetDescription& d) { shared.push_back(d.title); }});
  QuickList* list = page.open("Attacks");
  BrindlePress* share = list->findChild<BrindlePress*>("share-quick-attack-longsword");
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(share->accessibleName(), "Share Longsword in chat");
  page.kit.click(page.centreOf(share));
  EXPECT_EQ(shared, std::vector<QString>{"Longsword"});
  QTest::keyClick(list, Qt::Key_Escape);

  // A row without text to share has none; a scope that cannot share disables the button with its reason.
  SheetShareScope::provide(*page.page, SheetShare{.reason = "Only on your turn"});
  QuickList* resources = page.open("Resources");
  EXPECT_EQ(resources->findChild<BrindlePress*>("share-quick-resource-second-wind"), nullptr);
  list = page.open("Attacks");
  // Fetched again, since the change of scope may have rebuilt the button.
  share = list->findChild<BrindlePress*>("share-quick-attack-longsword");
  ASSERT_NE(share, nullptr);
  EXPECT_FALSE(share->isEnabledPress());
  EXPECT_EQ(share->semantics()->tooltip, "Only on your turn");
}

TEST(QuickPipsView, DrawsPipsUpToFiveAndTextAbove) {
  const TextStyle text = QuickListStyle::standard().detail;
  QuickPipsView four(QuickUses{.total = 4, .spent = 1}, text, false);
  EXPECT_FALSE(four.showsText());
  EXPECT_EQ(four.accessibleName(), "3 of 4 left");
  // Four pips take 32 px, so each has 8 px; the repaint test counts on the same width.
  EXPECT_EQ(four.sizeHint().width(), 32);
  QuickPipsView ten(QuickUses{.total = 10, .spent = 3}, text, false);
  EXPECT_TRUE(ten.showsText());
  // Both forms show what is left, not what is spent: 10 - 3 = 7.
  EXPECT_EQ(ten.text(), "7/10");
  EXPECT_EQ(ten.accessibleName(), "7 of 10 left");
}

// Records the regions a widget is asked to paint.
class QuickPaintRecorder : public QObject {
 public:
  // Watches from outside through an event filter, so the real widget is tested without a subclass.
  explicit QuickPaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
  QRegion painted;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Regions add up over several paints until the test resets `painted`, so a repaint split into
    // pieces is still seen whole.
    if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
    // False lets the event go on to the widget, which then paints as usual.
    return false;
  }
};

TEST(QuickPipsView, RepaintsOnlyThePipsWhoseLookChanged) {
  QWidget window;
  auto* pips = new QuickPipsView(QuickUses{.total = 5, .spent = 1}, QuickListStyle::standard().detail, false, &window);
  pips->setGeometry(0, 0, 40, 8);
  window.resize(60, 20);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Installed only once the window is exposed, so the first full paint is not counted.
  QuickPaintRecorder recorder(pips);
  // Equal values must not cause any repaint at all, which is why the region has to stay empty.
  pips->setUses(QuickUses{.total = 5, .spent = 1});
  QApplication::processEvents();
  EXPECT_TRUE(recorder.painted.isEmpty());
  pips->setUses(QuickUses{.total = 5, .spent = 2});  // the fourth pip is spent now
  QApplication::processEvents();
  // One more spent use leaves three open, so only the pip at index 3 changes: x = 3 × 8 = 24, 8 px
  // wide. The test compares the exact region, so repainting a neighbour fails too.
  EXPECT_EQ(recorder.painted, QRegion(24, 0, 8, 8));
  recorder.painted = {};
  pips->setMuted(true);  // the three open pips change colour, the spent ones do not
  QApplication::processEvents();
  // The three open pips cover 0 to 24. The two spent ones look the same muted or not and must be
  // left alone.
  EXPECT_EQ(recorder.painted, QRegion(0, 0, 24, 8));
}

TEST(QuickHoverCard, FadesInOverItsArrival) {
  testing_support::AnimationClock animations;
  auto clock = std::make_shared<platform::FakeClock>();
  // Motion is on here, unlike in `QuickBarPage`, so that there is a fade to catch halfway. The
  // list is therefore put together by hand, without a bar.
  KitTestWindow kit({1000, 700}, ReduceMotion::off);
  auto* page = new QWidget;
  auto* anchor = new QWidget(page);
  anchor->setGeometry(100, 600, 80, 28);
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  // List and popover need each other: the popover takes the list when it is built, so the list
  // starts without one and gets it through `setPopover` before it opens.
  auto* list = new QuickList(monsterActionsGroup(), nullptr, page, clock);
  auto* popover = new BrindlePopover(anchor, list);
  list->setPopover(popover);
  popover->open();
  // Gives the popover's own opening time to run before the card is shown, so the steps below time
  // the card alone.
  animations.advance(200);
  QuickHoverCard* card = list->cardOf("monster-actions-0");
  card->show();
  ASSERT_TRUE(card->isShowing());
  // After 70 ms the card must be partly transparent. The next 100 ms, 170 in all, must finish the
  // fade and take the effect off the card.
  animations.advance(70);
  auto* fade = qobject_cast<QGraphicsOpacityEffect*>(card->card()->graphicsEffect());
  ASSERT_NE(fade, nullptr);
  EXPECT_GT(fade->opacity(), 0.0);
  EXPECT_LT(fade->opacity(), 1.0);
  animations.advance(100);
  EXPECT_EQ(card->card()->graphicsEffect(), nullptr);  // arrived: no effect left
}

TEST(QuickHoverCard, ShowsBesideTheListAfterARestAndStaysWhileThePointerCrossesToIt) {
  const QuickLog log = std::make_shared<std::vector<QString>>();
  QuickBarPage page({casterSpellsGroup(log)});
  QuickList* list = page.open("Spells");
  ASSERT_NE(list, nullptr);
  QuickListRow* row = list->rowOf("spell-fire-bolt");
  QuickHoverCard* card = row->card();
  ASSERT_TRUE(card->hasCard());
  page.hover(row);
  // 399 ms plus 1 ms: the card waits for a rest of 400 ms on the row.
  page.clock->advance(399ms);
  EXPECT_FALSE(card->isShowing());
  page.clock->advance(1ms);
  ASSERT_TRUE(card->isShowing());
  QuickCardView* view = card->card();
  EXPECT_EQ(view->objectName(), "quick-card-spell-fire-bolt");
  Overlay* overlay = Overlay::of(list);
  // `boxRect` is in the view's own coordinates, so it is moved by the view's position to be
  // comparable with the overlay's rectangles.
  const QRect box = view->boxRect().translated(view->pos());
  // `right() + 1` is the first pixel past the list, and the card's box starts 4 px further on,
  // level with the row's top.
  EXPECT_EQ(box.left(), overlay->rectOf(list).right() + 1 + 4);
  EXPECT_EQ(box.top(), overlay->rectOf(row).top());
  EXPECT_EQ(box.width(), 320);
  testing_support::saveSnapshot(page.kit.window(), "quick-hover-card");

  // Off the row and onto the card within 200 ms: it stays; off the card: 200 ms later it goes.
  page.hoverAway();
  page.clock->advance(150ms);
  page.hover(view);
  // By now 450 ms have passed since the pointer left the row, well over the 200 ms limit, so
  // reaching the card must have cancelled the pending hide.
  page.clock->advance(300ms);
  EXPECT_TRUE(card->isShowing());
  page.hoverAway();
  page.clock->advance(200ms);
  EXPECT_FALSE(card->isShowing());
}

TEST(QuickHoverCard, PressedReadOnlyRowsPinTheirCardUntilTheListScrolls) {
  QuickBarPage page({monsterActionsGroup(), QuickItemGroup::flat("Filler", {})});
  QuickList* list = page.open("Actions");
  ASSERT_NE(list, nullptr);
  QuickListRow* multiattack = list->rowOf("monster-actions-0");
  // The press shows the card without the 400 ms rest and pins it. A full second with the pointer
  // elsewhere then must not hide it, though an unpinned card would go after 200 ms.
  page.kit.click(page.centreOf(multiattack->pressable()));
  ASSERT_TRUE(multiattack->card()->isShowing());
  EXPECT_TRUE(multiattack->card()->isPinned());
  page.hoverAway();
  page.clock->advance(1s);
  EXPECT_TRUE(multiattack->card()->isShowing());
  // A click on the card is not a press outside the list.
  page.kit.click(page.centreOf(multiattack->card()->card()));
  EXPECT_TRUE(page.bar->popoverOf("Actions")->isOpen());
  // The signal is sent by hand because a list of two rows has little to scroll. Scrolling would
  // part the card from its row, so even a pinned card has to go.
  emit list->scrollArea()->verticalScrollBar()->valueChanged(1);
  EXPECT_FALSE(multiattack->card()->isShowing());

  // Only blank parts: no card, hovered or pressed.
  QuickListRow* blank = list->rowOf("monster-actions-1");
  EXPECT_FALSE(blank->card()->hasCard());
  // The press and the hover are both tried, and the wait is longer than the 400 ms rest, so
  // neither way may bring up an empty card.
  page.kit.click(page.centreOf(blank->pressable()));
  page.hover(blank);
  page.clock->advance(1s);
  EXPECT_FALSE(blank->card()->isShowing());
}

TEST(QuickHoverCard, KeepsBesideTheListAndInsideTheWindowsMargins) {
  const QSize overlay(1000, 700);
  const QSize card(320, 200);
  struct Case {
    QRect list, row;
    QPoint expected;
  };
  // Right side: the list ends at 400, plus 4 gives 404. Left side: 660 - 4 - 320 = 336, as 964 +
  // 320 would pass 1000. With room on neither side x falls back to the 8 px margin. Vertically the
  // card starts at the row's top, kept within the margins: 660 + 200 passes 700, so y becomes 700
  // - 8 - 200 = 492, and a row at 2 gives 8.
  const std::vector<Case> cases = {
      {QRect(100, 300, 300, 200), QRect(100, 340, 300, 32), QPoint(404, 340)},   // room on the right
      {QRect(660, 300, 300, 200), QRect(660, 340, 300, 32), QPoint(336, 340)},   // near the right edge: left side
      {QRect(2, 300, 996, 200), QRect(2, 340, 996, 32), QPoint(8, 340)},         // no room either side
      {QRect(100, 300, 300, 390), QRect(100, 660, 300, 32), QPoint(404, 492)},   // near the bottom
      {QRect(100, 0, 300, 200), QRect(100, 2, 300, 32), QPoint(404, 8)},         // near the top
  };
  for (const Case& c : cases) EXPECT_EQ(QuickHoverCard::place(c.list, c.row, card, overlay), c.expected);
}

}  // namespace
}  // namespace app
