// Widget tests of the popover, the select and the segmented control.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_popover.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/overlay.h"

namespace app {
namespace {

// `place` is plain geometry, so no window is needed. With the third argument false the popover
// goes below; with true it goes above if the wanted height fits there, or if the room above is at
// least the room below.
TEST(BrindlePopover, ChoosesItsSideByItsOwnRule) {
  const QSize overlay(800, 600);
  const QRect middle(100, 284, 80, 32);  // as much room above as below
  EXPECT_FALSE(BrindlePopover::place(middle, overlay, false, std::nullopt).above);
  EXPECT_TRUE(BrindlePopover::place(middle, overlay, true, std::nullopt).above);
  // Room above is 400 and below 600 - 432 = 168. A height of 300 fits above; 500 does not, but 400
  // still beats 168.
  const QRect low(100, 400, 80, 32);
  // More room above than it needs: above; less than it needs, yet not less than below: still above.
  EXPECT_TRUE(BrindlePopover::place(low, overlay, true, 300).above);
  EXPECT_TRUE(BrindlePopover::place(low, overlay, true, 500).above);
  // Room above is 100 and below 600 - 132 = 468. A height of 500 fits neither side, so the larger
  // one wins; 80 fits above and stays there although below is larger.
  const QRect high(100, 100, 80, 32);
  EXPECT_FALSE(BrindlePopover::place(high, overlay, true, 500).above);
  EXPECT_TRUE(BrindlePopover::place(high, overlay, true, 80).above);
  // The anchor ends at 100 + 32 = 132, and 12 px are kept free, which leaves 456.
  EXPECT_EQ(BrindlePopover::place(high, overlay, false, std::nullopt).maxHeight, 600 - 132 - 12);
}

// A button that toggles a popover around the given content. The callbacks capture `this`, so the
// page must stay where it was built. Motion is reduced unless a test asks otherwise, which lets a
// test expect the popover closed right after the click that closes it.
struct PopoverPage {
  explicit PopoverPage(QWidget* content, ReduceMotion motion = ReduceMotion::on) : kit({800, 600}, motion) {
    page = new QWidget;
    button = new BrindleButton("Hit points", BrindleButtonKind::tonal, page);
    button->move(40, 40);
    // The page has no layout, so the button needs its size set by hand.
    button->resize(button->sizeHint());
    popover = new BrindlePopover(button, content);
    popover->setOnClosing([this] { ++closings; });
    button->setOnPressed([this] { popover->toggle(); });
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    QTest::qWait(10);
  }
  KitTestWindow kit;
  QWidget* page = nullptr;
  BrindleButton* button = nullptr;
  BrindlePopover* popover = nullptr;
  int closings = 0;
};

TEST(BrindlePopover, TakesTheFocusClosesOnEscOnceAndGivesTheFocusBack) {
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  auto* field = new QLineEdit;
  layout->addWidget(field);
  // With motion on, closing takes time, which gives the second close request a fade to fall into.
  PopoverPage popover(content, ReduceMotion::off);
  // The button must hold the focus before opening, or there would be nothing to give it back to.
  popover.button->setFocus(Qt::TabFocusReason);
  popover.popover->open();
  // Nothing inside asked for the focus: the panel takes it, so Esc reaches it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return popover.popover->surface()->child()->hasFocus(); }, 1000));
  // This also makes the field the last holder of the focus, which the second opening at the end
  // must restore.
  field->setFocus();
  testing_support::saveSnapshot(popover.kit.window(), "popover");
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_TRUE(popover.popover->isClosing());
  // `onClosing` is counted when the closing starts, and the focus is back on the button by then
  // too, not only after the fade.
  EXPECT_EQ(popover.closings, 1);
  EXPECT_TRUE(popover.button->hasFocus());
  popover.popover->close();  // a second request during the fade
  popover.kit.click(QPoint(700, 500));
  EXPECT_EQ(popover.closings, 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !popover.popover->isOpen(); }, 1000));
  // The content lives on for the next opening, where the focus goes back to what last held it.
  popover.popover->toggle();
  EXPECT_TRUE(popover.popover->isOpen());
  EXPECT_EQ(popover.popover->content(), content);
  EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 1000));
}

TEST(BrindlePopover, ClosesOnAPressOutsideOrAResizeAndScrollsTallContentInsideTheRoom) {
  auto* tall = new QWidget;
  // 2000 px cannot fit in a window 600 px high, so the content has to scroll.
  tall->setMinimumSize(200, 2000);
  PopoverPage popover(tall);
  popover.popover->setScrollable(true);
  popover.popover->open();
  QApplication::processEvents();
  const QRect box = popover.popover->surface()->boxRect();
  // The same sum as in `place`: window height, less the button's bottom edge, less 12. A button 32
  // px high would leave 600 - 72 - 12 = 516.
  EXPECT_LE(box.height(), 600 - (40 + popover.button->height()) - 12);
  EXPECT_NE(popover.popover->surface()->findChild<QScrollArea*>(), nullptr);
  popover.kit.click(QPoint(700, 500));
  EXPECT_FALSE(popover.popover->isOpen());
  EXPECT_EQ(popover.closings, 1);

  popover.popover->open();
  popover.kit.window().resize(780, 580);
  // The resize may reach the window only through the event loop, so events are processed before
  // the check.
  QApplication::processEvents();
  EXPECT_FALSE(popover.popover->isOpen());
}

std::vector<BrindleMenuItem> sizes() {
  return {{.value = 1, .label = "Tiny"}, {.value = 2, .label = "Medium"}, {.value = 3, .label = "Huge"}};
}

// The select starts on "Medium", with an item on either side. Changes are only recorded and never
// passed back with `setValue`, so what it shows after a pick is its own doing.
struct SelectPage {
  SelectPage() : kit({600, 400}, ReduceMotion::on) {
    page = new QWidget;
    select = new BrindleSelect(sizes(), page);
    select->move(20, 20);
    select->setHint("Pick a size");
    select->setValue(2);
    select->setOnChanged([this](const QVariant& v) { changes << v.toInt(); });
    select->resize(select->sizeHint());
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    QTest::qWait(10);
  }
  KitTestWindow kit;
  QWidget* page = nullptr;
  BrindleSelect* select = nullptr;
  QList<int> changes;
};

TEST(BrindleSelect, OpensOnTheChosenItemAndShowsAPickAtOnceUntilTheOwnerSaysOtherwise) {
  SelectPage s;
  EXPECT_EQ(s.select->shownText(), "Medium");
  EXPECT_EQ(s.select->sizeHint().height(), 32);
  s.select->setFocus(Qt::TabFocusReason);
  QTest::keyClick(s.select, Qt::Key_Down);
  QApplication::processEvents();
  ASSERT_NE(s.select->menu().list(), nullptr);
  EXPECT_EQ(s.select->menu().list()->highlightedLabel(), "Medium");
  EXPECT_EQ(s.select->menu().list()->highlightKind(), BrindleMenuHighlight::keyboard);
  // The turn is complete at once because this page reduces motion.
  EXPECT_DOUBLE_EQ(s.select->chevronTurn(), 1.0);
  testing_support::saveSnapshot(s.kit.window(), "select-open");
  // As wide as the select at least.
  EXPECT_GE(s.select->menu().surface()->boxRect().width(), s.select->width());
  // While the menu is open the keys go to whatever holds the focus, not to the select. Down moves
  // from "Medium" to "Huge", and Return picks it, value 3.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(s.changes, QList<int>{3});
  EXPECT_EQ(s.select->shownText(), "Huge");
  EXPECT_DOUBLE_EQ(s.select->chevronTurn(), 0.0);
  s.select->setValue(2);  // the owner ignored the change
  EXPECT_EQ(s.select->shownText(), "Medium");

  // By mouse the chosen item has the faint pointer highlight.
  QTest::mouseClick(s.select, Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_NE(s.select->menu().list(), nullptr);
  EXPECT_EQ(s.select->menu().list()->highlightKind(), BrindleMenuHighlight::pointer);
}

TEST(BrindleSelect, AValueNoItemHasShowsTheHintAndADisabledSelectNeverOpens) {
  SelectPage s;
  // No item has the value 9, so there is no chosen label to show and no chosen item to start the
  // highlight on.
  s.select->setValue(9);
  EXPECT_EQ(s.select->shownText(), "Pick a size");
  EXPECT_EQ(s.select->shownColor(), argb(0xFFB3A893));
  s.select->setFocus(Qt::TabFocusReason);
  QTest::keyClick(s.select, Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_NE(s.select->menu().list(), nullptr);
  EXPECT_EQ(s.select->menu().list()->highlightedLabel(), "Tiny");  // keyboard: the first enabled item
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

  s.select->setValue(1);
  // An empty handler is what disables the select. The value 1 does match "Tiny", so the faded
  // colour below comes from being disabled, not from a missing choice.
  s.select->setOnChanged({});
  EXPECT_EQ(s.select->shownColor(), argb(0x61B3A893));
  EXPECT_EQ(s.select->focusPolicy(), Qt::NoFocus);
  QTest::mouseClick(s.select, Qt::LeftButton);
  EXPECT_FALSE(s.select->menu().isOpen());
}

TEST(BrindleSelect, AsAFormFieldShowsItsLabelInTheEmptyPlaceAndLooksFocusedWhileOpen) {
  SelectPage s;
  // The decoration turns the select into a form field: its height hint goes from 32 to 48 and it
  // takes the width it is offered.
  s.select->setDecoration(BrindleFieldDecoration{"Size"});
  s.select->setHint({});
  // With neither a value nor a hint, the field counts as empty and its accessible value is blank.
  s.select->setValue(QVariant());
  s.select->resize(240, s.select->sizeHint().height());
  EXPECT_EQ(s.select->sizeHint().height(), 48);
  EXPECT_EQ(s.select->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  EXPECT_TRUE(s.select->isFieldEmpty());
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(s.select);
  EXPECT_EQ(node->text(QAccessible::Name), "Size");
  EXPECT_EQ(node->text(QAccessible::Value), "");
  EXPECT_FALSE(s.select->looksFocused());
  QTest::mouseClick(s.select, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(s.select->looksFocused());
  testing_support::saveSnapshot(s.kit.window(), "select-field-open");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // none highlighted: nothing picked
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  // A single entry shows that the first Return reported nothing; Down then reached the first item,
  // "Tiny", with the value 1.
  EXPECT_EQ(s.changes, QList<int>{1});
  EXPECT_FALSE(s.select->isFieldEmpty());
  EXPECT_EQ(node->text(QAccessible::Value), "Tiny");  // the chosen item's label
  testing_support::saveSnapshot(s.kit.window(), "select-field");
}

struct SegmentedPage {
  explicit SegmentedPage(std::vector<BrindleSegment> segments) : kit({600, 300}) {
    page = new QWidget;
    auto* column = new QVBoxLayout(page);
    control = new BrindleSegmented(std::move(segments));
    column->addWidget(control);
    column->addStretch();
    // An empty optional in `changes` is a reported deselection, which is different from no report
    // at all.
    control->setOnChanged([this](std::optional<QVariant> v) { changes.push_back(v); });
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    QTest::qWait(10);
  }
  KitTestWindow kit;
  QWidget* page = nullptr;
  BrindleSegmented* control = nullptr;
  std::vector<std::optional<QVariant>> changes;
};

// One segment of each sort: two plain ones, a disabled one, and one with only an icon, whose
// tooltip has to serve as its accessible name.
std::vector<BrindleSegment> sides() {
  return {{.value = "gm", .label = "GM"},
          {.value = "player", .label = "Player"},
          {.value = "both", .label = "Both", .enabled = false},
          {.value = "hidden", .icon = icons::eyeOff, .tooltip = "Hidden"}};
}

TEST(BrindleSegmented, ReportsPressesAndDeselectsOnlyWhenAllowed) {
  SegmentedPage s(sides());
  s.control->setSelected(QString("gm"));
  const auto& segments = s.control->segmentWidgets();
  // The report is not passed back, so "gm" stays selected and the next click really is on the
  // selected segment.
  QTest::mouseClick(segments[1], Qt::LeftButton);
  QTest::mouseClick(segments[0], Qt::LeftButton);  // the selected one, no deselect
  QTest::mouseClick(segments[2], Qt::LeftButton);  // disabled
  ASSERT_EQ(s.changes.size(), 1u);
  EXPECT_EQ(s.changes[0], QVariant("player"));
  s.control->setAllowDeselect(true);
  segments[0]->setFocus(Qt::TabFocusReason);
  // The same segment that stayed silent above now reports an empty value.
  QTest::keyClick(segments[0], Qt::Key_Space);
  ASSERT_EQ(s.changes.size(), 2u);
  EXPECT_EQ(s.changes[1], std::nullopt);
  EXPECT_EQ(segments[2]->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(segments[3])->text(QAccessible::Name), "Hidden");
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(segments[0])->state().selected);
  // Equal shares with 1 px lines.
  EXPECT_LE(std::abs(segments[0]->width() - segments[3]->width()), 1);
  // `right()` is the last pixel inside: if the first segment covers 0 to 99 and the second starts
  // at 101, 101 - 99 - 1 = 1 px is left for the line.
  EXPECT_EQ(segments[1]->x() - segments[0]->geometry().right() - 1, 1);
  EXPECT_EQ(s.control->height(), 32);
  testing_support::saveSnapshot(s.kit.window(), "segmented");
}

TEST(BrindleSegmented, ADisabledControlIsDimAndTakesNothingAndAnUnknownValueSelectsNothing) {
  SegmentedPage s(sides());
  s.control->setSelected(QString("nobody"));
  // `value()` throws on an empty optional, so each segment must state that it is not selected
  // rather than leave it open.
  for (BrindlePress* segment : s.control->segmentWidgets()) EXPECT_FALSE(segment->semantics()->selected.value());
  // As with the select, removing the handler disables the whole control, here dimmed by a graphics
  // effect.
  s.control->setOnChanged({});
  EXPECT_FALSE(s.control->isEnabledControl());
  ASSERT_NE(s.control->graphicsEffect(), nullptr);
  EXPECT_TRUE(s.control->graphicsEffect()->isEnabled());
  for (BrindlePress* segment : s.control->segmentWidgets()) {
    EXPECT_EQ(segment->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(segment, Qt::LeftButton);
  }
  EXPECT_TRUE(s.changes.empty());
  s.control->setDense(true);
  EXPECT_EQ(s.control->sizeHint().height(), 28);
}

}  // namespace
}  // namespace app
