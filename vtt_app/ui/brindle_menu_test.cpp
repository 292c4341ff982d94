/*
 * Drives the menu, its anchor and its button with key, mouse and scroll input in a test window,
 * and checks the highlight, the pick, the focus and what a screen reader is told. A MenuPage sets
 * up one anchor and records its picks; its helpers open the menu and send keys to whichever widget
 * holds the focus. How a menu is opened matters, since it decides whether the first highlight is
 * of the keyboard or the pointer kind. Motion is reduced except where the fade itself is tested,
 * so a closed menu is gone at once.
 */
#include "vtt_app/ui/brindle_menu.h"

#include <QtGui/private/qguiapplication_p.h>
#include <gtest/gtest.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <chrono>

#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/overlay.h"

namespace app {
namespace {

// Each value equals its label, so a recorded pick can be compared with the label on screen.
std::vector<BrindleMenuEntry> itemsNamed(const QStringList& labels) {
  std::vector<BrindleMenuEntry> entries;
  for (const QString& label : labels) entries.push_back(BrindleMenuItem{.value = label, .label = label});
  return entries;
}

// Counts from 0: a count of 12 gives Item 0 to Item 11.
std::vector<BrindleMenuEntry> numbered(int count) {
  QStringList labels;
  for (int i = 0; i < count; ++i) labels << QStringLiteral("Item %1").arg(i);
  return itemsNamed(labels);
}

// A page with one anchor button at `at`, its menu behind it.
struct MenuPage {
  explicit MenuPage(std::vector<BrindleMenuEntry> entries, QPoint at = {40, 40}, ReduceMotion motion = ReduceMotion::on,
                    const BrindleMenuStyle& style = BrindleMenuStyle::standard())
      : kit({1000, 700}, motion) {
    page = new QWidget;
    button = new BrindleButton("Open", BrindleButtonKind::tonal, page);
    button->move(at);
    button->resize(button->sizeHint());
    anchor = new BrindleMenuAnchor(button, std::move(entries), style);
    // Notes the focus at the moment of the pick, because by the end of the test it could no longer
    // tell which came first.
    anchor->setOnSelected([this](const QVariant& value) {
      picked.push_back(value.toString());
      focusedAtPick = button->hasFocus();
    });
    button->setOnPressed([this] { anchor->toggle(); });
    // The route takes ownership of the page, so the raw page and button pointers are good only as
    // long as the route keeps it.
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    QTest::qWait(10);
  }
  // The button is focused as if by Tab and pressed with Return, so the menu counts as opened by
  // keyboard and highlights its first enabled item.
  BrindleMenuList* openByKeyboard() {
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Return);
    return settled();
  }
  BrindleMenuList* openByMouse() {
    QTest::mouseClick(button, Qt::LeftButton);
    return settled();
  }
  // Lets the opening finish before the list is read. The list is null while no menu is up, so
  // tests that go on to use it assert on it first.
  BrindleMenuList* settled() {
    QTest::qWait(5);
    QApplication::processEvents();
    return anchor->list();
  }
  QWidget* focused() const { return QApplication::focusWidget(); }
  // The key goes to the focused widget, not to the list by name, so a test using it also relies on
  // the menu having taken the focus.
  void key(Qt::Key k) { QTest::keyClick(focused(), k); }
  void type(const QString& text) { QTest::keyClicks(focused(), text); }

  KitTestWindow kit;
  QWidget* page = nullptr;
  BrindleButton* button = nullptr;
  BrindleMenuAnchor* anchor = nullptr;
  QStringList picked;
  bool focusedAtPick = false;
};

TEST(BrindleMenuPlacement, OpensAboveOnlyWithMoreRoomThereAndKeepsEightFromTheEdges) {
  const QSize overlay(1000, 700);
  // Near the bottom: a long menu goes above, where there is more room.
  BrindleMenuPlacement low = placeBrindleMenu(QRect(100, 600, 80, 32), overlay, 900);
  // Below the anchor 700 - 632 - 4 - 8 = 56 px are left, above it 600 - 4 - 8 = 588. 900 fits
  // neither, the upper side is larger, and the style's 480 caps the height. The 50 px menu that
  // follows fits in the 56.
  EXPECT_TRUE(low.above);
  EXPECT_EQ(low.maxHeight, 480);
  // A short menu fits below, so it stays below.
  EXPECT_FALSE(placeBrindleMenu(QRect(100, 600, 80, 32), overlay, 50).above);
  // Near the top with less room above: below, shortened to the room left.
  const BrindleMenuPlacement high = placeBrindleMenu(QRect(100, 100, 80, 32), QSize(1000, 500), 900);
  EXPECT_FALSE(high.above);
  // The anchor ends at 100 + 32 = 132; the gap of 4 and the edge margin of 8 leave 356, which is
  // under the cap of 480.
  EXPECT_EQ(high.maxHeight, 500 - 132 - 4 - 8);
  // Positions: clamped 8 from the left, right and top edges.
  EXPECT_EQ(brindleMenuPosition(QRect(2, 40, 50, 30), overlay, QSize(200, 100), false), QPoint(8, 74));
  // Left-aligned the menu would reach 950 + 200 = 1150, so it moves back to 1000 - 200 - 8 = 792.
  // Its top is 40 + 30 + 4 = 74.
  EXPECT_EQ(brindleMenuPosition(QRect(950, 40, 50, 30), overlay, QSize(200, 100), false), QPoint(792, 74));
  // Above the anchor the top would be 50 - 4 - 100 = -54, so it is held at 8.
  EXPECT_EQ(brindleMenuPosition(QRect(100, 50, 50, 30), overlay, QSize(200, 100), true), QPoint(100, 8));
}

TEST(BrindleMenu, AThousandItemsOpenAtMost480HighInsideTheWindowWithAFocusedFilter) {
  // The anchor stands at x 930 in a window 1000 wide, so the menu has to shift left to stay
  // inside.
  MenuPage menu(numbered(1000), {990 - 60, 40});
  const auto started = std::chrono::steady_clock::now();
  BrindleMenuList* list = menu.openByMouse();
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_NE(list, nullptr);
  // The time includes the short waits in settled(); the limit is wide enough for them and still
  // catches an opening that grows slow with a thousand items.
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_TRUE(list->isFiltered());
  EXPECT_TRUE(list->filterField()->hasFocus());
  EXPECT_EQ(list->filterField()->placeholderText(), "Filter");
  // The box is measured in the overlay without its shadow, since the 8 px margin is kept by the
  // visible box and the shadow may reach into it.
  Overlay* overlay = Overlay::of(menu.button);
  const QRect box = QRect(menu.anchor->surface()->mapTo(overlay, menu.anchor->surface()->boxRect().topLeft()),
                          menu.anchor->surface()->boxRect().size());
  EXPECT_LE(box.height(), 480);
  EXPECT_GE(box.left(), 8);
  EXPECT_GE(box.top(), 8);
  EXPECT_LE(box.right(), overlay->width() - 8);
  testing_support::saveSnapshot(menu.kit.window(), "menu-filtered");

  menu.type("item 99");
  EXPECT_EQ(list->shownCount(), 11u);  // 99 and 990 to 999
  EXPECT_EQ(list->highlightedLabel(), "Item 99");
  EXPECT_EQ(list->highlightKind(), BrindleMenuHighlight::keyboard);
  // The field now holds "item 99x", which no label contains, so Return has nothing to pick.
  menu.type("x");
  EXPECT_TRUE(list->showsNothingMatches());
  QTest::keyClick(list->filterField(), Qt::Key_Return);
  EXPECT_TRUE(menu.picked.isEmpty());
  testing_support::saveSnapshot(menu.kit.window(), "menu-nothing-matches");
}

// The threshold is exclusive: with the default of 12, twelve items show no filter field and the
// thirteenth brings it.
TEST(BrindleMenu, TwelveItemsHaveNoFilterAndTakeTypeAheadThirteenShowIt) {
  MenuPage twelve(numbered(12));
  EXPECT_FALSE(twelve.openByMouse()->isFiltered());
  MenuPage thirteen(numbered(13));
  EXPECT_TRUE(thirteen.openByMouse()->isFiltered());
  // The threshold is the style's.
  BrindleMenuStyle eager = BrindleMenuStyle::standard();
  eager.filteredAbove = 3;
  MenuPage four(numbered(4), {40, 40}, ReduceMotion::on, eager);
  EXPECT_TRUE(four.openByMouse()->isFiltered());
}

TEST(BrindleMenu, TypeAheadCyclesOneLetterAndJumpsToAWordAndStartsAgainAfterAPause) {
  // Pins the app's own value here, because the rest of the test runs with a longer one.
  EXPECT_EQ(BrindleMenuStyle::standard().typeAheadReset, 700);
  // A longer pause than the app's, so a busy machine cannot split what the test types quickly.
  BrindleMenuStyle patient = BrindleMenuStyle::standard();
  patient.typeAheadReset = 1500;
  MenuPage menu(itemsNamed({"Apple", "Bat", "Boar", "Bear", "Cat", "Bobcat"}), {40, 40}, ReduceMotion::on, patient);
  BrindleMenuList* list = menu.openByMouse();
  ASSERT_NE(list, nullptr);
  ASSERT_FALSE(list->isFiltered());
  // The same letter typed again moves to the next label starting with it: Bat, Boar, Bear. Bobcat
  // would be next.
  menu.type("b");
  EXPECT_EQ(list->highlightedLabel(), "Bat");
  menu.type("b");
  EXPECT_EQ(list->highlightedLabel(), "Boar");
  menu.type("b");
  EXPECT_EQ(list->highlightedLabel(), "Bear");
  // Longer than the 1500 ms reset, so the next letter starts a new word and does not extend the
  // last one.
  QTest::qWait(1600);
  // Boar and Bobcat both start with "bo". The first in list order is expected, although the
  // highlight stood on Bear, which comes after Boar.
  menu.type("bo");
  EXPECT_EQ(list->highlightedLabel(), "Boar");
  QTest::qWait(1600);
  menu.type("c");
  EXPECT_EQ(list->highlightedLabel(), "Cat");
  // A capital typed with Shift counts; a letter with Control is a shortcut, not type-ahead.
  QTest::qWait(1600);
  QTest::keyClick(menu.focused(), Qt::Key_A, Qt::ShiftModifier);
  EXPECT_EQ(list->highlightedLabel(), "Apple");
  // Were the letter taken as type-ahead, the highlight would leave Apple for a label starting with
  // B.
  QTest::keyClick(menu.focused(), Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(list->highlightedLabel(), "Apple");
}

// A heading comes first and a disabled item last, so the first and last entries cannot be where
// Home and End stop.
TEST(BrindleMenu, ArrowsHomeAndEndSkipDisabledItemsHeadingsAndDividersAndNeverWrap) {
  std::vector<BrindleMenuEntry> entries = {
      BrindleMenuHeading{"Scenes"},
      BrindleMenuItem{.value = "a", .label = "Alpha"},
      BrindleMenuItem{.value = "b", .label = "Beta", .enabled = false},
      BrindleMenuDivider{},
      BrindleMenuItem{.value = "c", .label = "Gamma"},
      BrindleMenuItem{.value = "d", .label = "Delta", .enabled = false},
  };
  MenuPage menu(entries);
  BrindleMenuList* list = menu.openByKeyboard();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->highlightedLabel(), "Alpha");  // a keyboard opening highlights the first enabled item
  EXPECT_EQ(list->highlightKind(), BrindleMenuHighlight::keyboard);
  // Passes the disabled Beta and the divider in one step.
  menu.key(Qt::Key_Down);
  EXPECT_EQ(list->highlightedLabel(), "Gamma");
  menu.key(Qt::Key_Down);
  EXPECT_EQ(list->highlightedLabel(), "Gamma");  // the last enabled item stays
  menu.key(Qt::Key_Home);
  EXPECT_EQ(list->highlightedLabel(), "Alpha");
  menu.key(Qt::Key_Up);
  EXPECT_EQ(list->highlightedLabel(), "Alpha");
  menu.key(Qt::Key_End);
  EXPECT_EQ(list->highlightedLabel(), "Gamma");
  testing_support::saveSnapshot(menu.kit.window(), "menu-headings");
  // So few items bring no filter field that could take the space as text, so the key picks the
  // highlighted item.
  menu.key(Qt::Key_Space);
  EXPECT_EQ(menu.picked, QStringList{"c"});
  EXPECT_TRUE(menu.focusedAtPick);  // the anchor had the focus back before the pick was told
}

TEST(BrindleMenu, ACheckedDisabledItemIsTheFirstHighlightButCannotBePicked) {
  std::vector<BrindleMenuEntry> entries = {BrindleMenuItem{.value = "a", .label = "Alpha"},
                                           BrindleMenuItem{.value = "b", .label = "Beta", .enabled = false}};
  MenuPage menu(entries);
  // Beta is checked through the anchor's predicate, which compares values, not through the item's
  // own checked field.
  menu.anchor->setIsChecked([](const QVariant& v) { return v == QVariant("b"); });
  BrindleMenuList* list = menu.openByMouse();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->highlightedLabel(), "Beta");
  // The menu was opened by mouse, so even this first highlight is of the pointer kind.
  EXPECT_EQ(list->highlightKind(), BrindleMenuHighlight::pointer);
  // Return on a disabled item neither picks it nor closes the menu.
  menu.key(Qt::Key_Return);
  EXPECT_TRUE(menu.picked.isEmpty());
  EXPECT_TRUE(menu.anchor->isOpen());
}

// Each way of closing gets a freshly opened menu. The scroll has its own test below, as it needs a
// scroll area around the anchor.
TEST(BrindleMenu, ClosesOnEscTabAPressOutsideAResizeOrAScrollWithoutPicking) {
  MenuPage menu(numbered(3));
  menu.openByMouse();
  menu.key(Qt::Key_Escape);
  EXPECT_FALSE(menu.anchor->isOpen());
  EXPECT_TRUE(menu.button->hasFocus());

  menu.openByMouse();
  menu.key(Qt::Key_Tab);
  EXPECT_FALSE(menu.anchor->isOpen());

  // Shift+Tab closes it too, rather than moving the focus out from under the open menu.
  menu.openByMouse();
  QTest::keyClick(menu.focused(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_FALSE(menu.anchor->isOpen());
  EXPECT_TRUE(menu.button->hasFocus());

  menu.openByMouse();
  // A point far from both the menu and its anchor, so the press can hit neither an item nor the
  // button's toggle.
  menu.kit.click(QPoint(900, 600));
  EXPECT_FALSE(menu.anchor->isOpen());

  menu.openByMouse();
  menu.kit.window().resize(900, 650);
  QApplication::processEvents();
  EXPECT_FALSE(menu.anchor->isOpen());
  // Checked once at the end, as picks add up in the list: a pick by any of the closings above
  // would still be there.
  EXPECT_TRUE(menu.picked.isEmpty());
}

TEST(BrindleMenu, AScrollOfTheAreaHoldingTheAnchorClosesIt) {
  KitTestWindow kit({600, 400}, ReduceMotion::on);
  auto* scroll = new QScrollArea;
  auto* inner = new QWidget;
  // Taller than the 400 px window, so the scroll bar has a range. Without one, setValue(40) would
  // be held at 0 and nothing would scroll.
  inner->setMinimumSize(500, 2000);
  auto* button = new BrindleButton("Open", BrindleButtonKind::tonal, inner);
  button->move(20, 20);
  button->resize(button->sizeHint());
  auto* anchor = new BrindleMenuAnchor(button, numbered(3));
  scroll->setWidget(inner);
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(scroll)));
  QTest::qWait(10);
  anchor->open();
  ASSERT_TRUE(anchor->isOpen());
  scroll->verticalScrollBar()->setValue(40);
  // Checked without handling events in between, so the menu has to close during the scroll itself.
  EXPECT_FALSE(anchor->isOpen());
}

// Runs with full motion, because the fade has to last long enough for the menu to be reopened in
// the middle of it.
TEST(BrindleMenu, ATapPicksAndReopeningDuringTheFadeBringsItBack) {
  MenuPage menu(numbered(5), {40, 40}, ReduceMotion::off);
  BrindleMenuList* list = menu.openByMouse();
  ASSERT_NE(list, nullptr);
  // At motion 1 the surface has stopped sliding and clipping, so the rows stand where the pointer
  // will go.
  ASSERT_TRUE(QTest::qWaitFor([&] { return menu.anchor->surface()->motion() >= 1; }, 1000));
  QAbstractScrollArea* rows = list->rows();
  // y is 52: the list padding of 4, one whole row of 32 and half of the next, which is the middle
  // of Item 1.
  const QPoint second(rows->viewport()->width() / 2, 4 + 32 + 16);
  QTest::mouseMove(rows->viewport(), second);
  EXPECT_EQ(list->highlightedLabel(), "Item 1");
  EXPECT_EQ(list->highlightKind(), BrindleMenuHighlight::pointer);
  testing_support::saveSnapshot(menu.kit.window(), "menu-pointer");
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, second);
  EXPECT_EQ(menu.picked, QStringList{"Item 1"});
  // The pick is told at once, while the menu is still fading. Until the fade ends the anchor
  // counts as both closing and open.
  EXPECT_TRUE(menu.anchor->isClosing());
  EXPECT_TRUE(menu.anchor->isOpen());  // fading out
  BrindleMenuSurface* fading = menu.anchor->surface();
  menu.anchor->open();
  EXPECT_FALSE(menu.anchor->isClosing());
  EXPECT_EQ(menu.anchor->surface(), fading);  // the same menu, never hidden
  ASSERT_TRUE(QTest::qWaitFor([&] { return menu.anchor->surface()->motion() >= 1; }, 1000));
  // With full motion the menu does not go at once, so the test waits for the fade to end.
  menu.anchor->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !menu.anchor->isOpen(); }, 1000));
}

TEST(BrindleMenuButton, OpensItsMenuWithTheValueChecked) {
  KitTestWindow kit({600, 400}, ReduceMotion::on);
  auto* page = new QWidget;
  auto* button = new BrindleMenuButton(icons::more, itemsNamed({"Small", "Large"}), page);
  button->move(20, 20);
  button->resize(button->sizeHint());
  // The button's value decides which item is checked, and so which one is highlighted when the
  // menu opens.
  button->setValue(QVariant("Large"));
  button->setTooltip("More");
  QString picked;
  button->setOnSelected([&](const QVariant& v) { picked = v.toString(); });
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  QTest::qWait(10);
  EXPECT_EQ(button->sizeHint(), QSize(32, 32));
  QTest::mouseClick(button, Qt::LeftButton);
  QTest::qWait(5);
  ASSERT_NE(button->menu().list(), nullptr);
  EXPECT_EQ(button->menu().list()->highlightedLabel(), "Large");
  testing_support::saveSnapshot(kit.window(), "menu-button");
  // Large is the second item, so one step up reaches Small.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(picked, "Small");
  // A disabled button must ignore the press, so its menu stays shut.
  button->setEnabledButton(false);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(button->menu().isOpen());
}

// Turns the platform's accessibility on for one test and records the focus events it is sent.
struct AccessibilityListener {
  AccessibilityListener() {
    // May be null on a platform without accessibility support; a test that needs the events
    // asserts on it.
    platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (platform) platform->setActive(true);
    // The names outlive each listener, being static, so those of an earlier one are dropped first.
    focused().clear();
    // The handler is a plain function pointer, so the lambda cannot capture this and writes to the
    // static list instead.
    previous = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
      if (event->type() == QAccessible::Focus && event->accessibleInterface())
        focused().push_back(event->accessibleInterface()->text(QAccessible::Name));
    });
  }
  // Puts the earlier handler back, so events of later tests do not land in this list.
  ~AccessibilityListener() {
    QAccessible::installUpdateHandler(previous);
    if (platform) platform->setActive(false);
  }
  static QStringList& focused() {
    static QStringList names;
    return names;
  }

  QPlatformAccessibility* platform = nullptr;
  QAccessible::UpdateHandler previous = nullptr;
};

TEST(BrindleMenuAccessibility, TheRowsAreOneListWithAButtonPerShownItemMadeOnlyWhenAskedFor) {
  MenuPage page(numbered(1000));
  BrindleMenuList* list = page.openByKeyboard();
  ASSERT_NE(list, nullptr);
  QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list->rows());
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->role(), QAccessible::List);
  // All the items count as children, although only the rows in sight are drawn.
  EXPECT_EQ(rows->childCount(), 1000);

  QAccessibleInterface* first = rows->child(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->role(), QAccessible::Button);
  EXPECT_EQ(first->text(QAccessible::Name), "Item 0");
  EXPECT_EQ(first->parent(), rows);
  // The keyboard opening highlights the first item; the filter field holds the focus for the menu.
  EXPECT_TRUE(first->state().focused);
  EXPECT_EQ(rows->focusChild(), first);
  EXPECT_FALSE(first->state().offscreen);
  // The menu is at most 480 high, so the row of Item 999 lies far below the part in sight.
  QAccessibleInterface* last = rows->child(999);
  EXPECT_TRUE(last->state().offscreen);
  EXPECT_EQ(rows->child(999), last);  // made once
  EXPECT_EQ(rows->indexOfChild(last), 999);
  // One past the last index gives null.
  EXPECT_EQ(rows->child(1000), nullptr);
  // A reader's pointer finds the row under it.
  EXPECT_EQ(rows->childAt(first->rect().center().x(), first->rect().center().y()), first);

  // Filtering changes the children; a row of an entry filtered out is no longer valid.
  list->filterField()->setText("Item 99");
  EXPECT_EQ(rows->childCount(), 11);
  // The row's object can still be asked after its entry is filtered out, and answers that it is
  // not valid.
  EXPECT_FALSE(first->isValid());
  EXPECT_EQ(rows->child(0)->text(QAccessible::Name), "Item 99");
  EXPECT_EQ(rows->child(10)->text(QAccessible::Name), "Item 999");
  // The same object follows its entry from index 999 to 10, behind Item 99 and Item 990 to 998.
  EXPECT_EQ(rows->indexOfChild(last), 10);

  // Pressing a row picks it, as a tap does.
  QAccessibleActionInterface* actions = rows->child(1)->actionInterface();
  ASSERT_NE(actions, nullptr);
  actions->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(page.picked, QStringList{"Item 990"});
  // The pick closed the menu, and with reduced motion its list is gone at once.
  EXPECT_FALSE(page.anchor->list());
}

TEST(BrindleMenuAccessibility, HeadingsDividersDisabledAndCheckedItemsAndTheKeyboardFocus) {
  std::vector<BrindleMenuEntry> entries = {
      BrindleMenuHeading{"Creatures"}, BrindleMenuItem{.value = "goblin", .label = "Goblin", .checked = true},
      BrindleMenuDivider{}, BrindleMenuItem{.value = "ogre", .label = "Ogre", .enabled = false},
      BrindleMenuItem{.value = "owl", .label = "Owlbear", .checked = false}};
  MenuPage page(entries);
  // Made after the page but before the menu opens, so the first highlight is among the recorded
  // events.
  AccessibilityListener listener;
  BrindleMenuList* list = page.openByKeyboard();
  ASSERT_NE(list, nullptr);
  QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list->rows());
  // Headings and dividers count too, so a child's index here is its index in the entries above.
  ASSERT_EQ(rows->childCount(), 5);
  EXPECT_EQ(rows->child(0)->role(), QAccessible::Heading);
  EXPECT_EQ(rows->child(0)->text(QAccessible::Name), "Creatures");
  EXPECT_EQ(rows->child(2)->role(), QAccessible::Separator);
  QAccessibleInterface* goblin = rows->child(1);
  QAccessibleInterface* ogre = rows->child(3);
  QAccessibleInterface* owlbear = rows->child(4);
  // A checked item is told to the reader as selected.
  EXPECT_TRUE(goblin->state().selected);
  EXPECT_FALSE(owlbear->state().selected);
  EXPECT_TRUE(ogre->state().disabled);
  EXPECT_TRUE(ogre->actionInterface()->actionNames().isEmpty());
  // No action is offered for a disabled item, but a reader could still send one, and it must do
  // nothing.
  ogre->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(page.picked.isEmpty());

  // Each keyboard move tells the reader where the focus went.
  EXPECT_TRUE(goblin->state().focused);
  page.key(Qt::Key_Down);  // past the divider and the disabled ogre
  EXPECT_TRUE(owlbear->state().focused);
  EXPECT_FALSE(goblin->state().focused);
  ASSERT_NE(listener.platform, nullptr);
  // After Qt's own focus events for the anchor and the list: the first highlight, then each move.
  const QStringList& focused = AccessibilityListener::focused();
  ASSERT_GE(focused.size(), 2);
  // Only the last two names are compared, since the number of focus events before them is not
  // fixed.
  EXPECT_EQ(focused.mid(focused.size() - 2), (QStringList{"Goblin", "Owlbear"}));
  page.key(Qt::Key_Escape);
  QTest::qWait(5);
  EXPECT_FALSE(page.anchor->isOpen());
}

}  // namespace
}  // namespace app
