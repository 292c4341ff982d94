/*
 * Drives the calendar as its users do, with real clicks and key events, and checks the dates
 * reported, the month shown, cell geometry, painted pixels and accessible names. CalendarPage
 * plays the owner: it records each pick and, unless told otherwise, hands it back through
 * setSelected(), which the multi-step key checks depend on. Each new selection or month replaces
 * the day cells, so the tests look a cell up again with dayCell() after such a change.
 */
#include "vtt_app/ui/brindle_calendar.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/palette.h"

namespace app {
namespace {

// A calendar on a page whose owner passes every pick straight back, as the dialogs do.
struct CalendarPage {
  // With `passBack` false the picks are only recorded, which lets a test see the calendar before
  // its owner has answered. The callback captures `this`, so a CalendarPage must stay where it was
  // built.
  CalendarPage(QDate selected, QDate first, QDate last, QDate today, bool passBack = true) : kit({480, 480}) {
    auto* column = new QVBoxLayout(page);
    other = new BrindleButton("Elsewhere");
    // Gives the button an action, since the key test later moves the focus to it.
    other->setOnPressed([] {});
    column->addWidget(other, 0, Qt::AlignLeft);
    calendar = new BrindleCalendar(selected, first, last, today);
    calendar->setOnSelected([this, passBack](QDate day) {
      picked.push_back(day);
      if (passBack) calendar->setSelected(day);
    });
    column->addWidget(calendar, 0, Qt::AlignLeft);
    column->addStretch();
    // Ownership of the page, and with it the calendar and the button, passes to the route here;
    // the raw pointers are only for access.
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    // Lets the event loop run so that the page is shown and laid out before a test clicks on it.
    QTest::qWait(10);
  }

  // Sends a key to the focused part of the calendar; whether it was taken.
  bool key(int key, bool repeat = false) {
    // Sent to the focused widget, not straight to the calendar, so a key pressed on a month button
    // has to find its way up through the parents.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : calendar;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(target, &press);
    return press.isAccepted();
  }

  KitTestWindow kit;
  QWidget* page = new QWidget;
  BrindleButton* other = nullptr;
  BrindleCalendar* calendar = nullptr;
  std::vector<QDate> picked;
};

TEST(BrindleCalendar, LaysOutSundayFirstWeeksAndTheGregorianMonthLengths) {
  struct Case {
    QDate month;
    int days;
    int blanks;
  };
  const std::vector<Case> cases = {
      {QDate(2026, 3, 1), 31, 0},  // starts on a Sunday
      {QDate(2026, 8, 1), 31, 6},  // starts on a Saturday
      {QDate(2024, 2, 1), 29, 4},  // leap year
      {QDate(2100, 2, 1), 28, 1},  // a century: not leap
      {QDate(2000, 2, 1), 29, 2},  // divisible by 400: leap
      {QDate(2026, 4, 1), 30, 3},
  };
  for (const Case& c : cases) {
    // No window or layout is needed: the constructor already sizes the calendar and places its
    // cells.
    BrindleCalendar calendar(c.month, QDate(1900, 1, 1), QDate(2200, 1, 1), QDate(2026, 3, 4));
    // An assertion that stops the test, because front() and back() below need at least one cell.
    ASSERT_EQ(calendar.dayCells().size(), static_cast<std::size_t>(c.days)) << c.month.toString().toStdString();
    const QRect first = calendar.dayCells().front()->geometry();
    EXPECT_EQ(first.size(), QSize(36, 36));
    // The 8 is the 1.5 border plus the 6.5 inner space; with six blanks the first cell starts at 8
    // + 216 = 224.
    EXPECT_EQ(first.x(), 8 + 36 * c.blanks);
    // Wrapping every seven cells.
    const int lastSlot = c.blanks + c.days - 1;
    // For August 2026 the last slot is 6 + 31 - 1 = 36, so the 31st sits in column 1, five rows
    // below the first.
    EXPECT_EQ(calendar.dayCells().back()->geometry().topLeft(),
              QPoint(8 + 36 * (lastSlot % 7), first.y() + 36 * (lastSlot / 7)));
    EXPECT_EQ(calendar.sizeHint().width(), 252 + 16);
  }
  BrindleCalendar calendar(QDate(2026, 3, 4), QDate(2026, 1, 1), QDate(2027, 1, 1), QDate(2026, 3, 4));
  EXPECT_EQ(calendar.monthLabel()->text(), "March 2026");
  // Month and day are not zero-padded in the object names.
  EXPECT_EQ(calendar.dayCell(QDate(2026, 3, 4))->objectName(), "calendar.day.2026-3-4");
  EXPECT_EQ(calendar.dayCell(QDate(2026, 3, 14))->objectName(), "calendar.day.2026-3-14");
}

TEST(BrindleCalendar, DaysBeforeTheFirstAreDimmedAndIgnoreClicksAndTheMonthButtonsStopAtTheRange) {
  const QDate today(2026, 3, 10);
  // The range runs from 10 March 2026 to 10 March 2028, both included.
  CalendarPage page(today, today, today.addYears(2), today);
  BrindleCalendar* calendar = page.calendar;
  BrindlePress* earlier = calendar->dayCell(QDate(2026, 3, 4));
  EXPECT_FALSE(earlier->isEnabledPress());
  // The ignored click causes no rebuild, so `earlier` still points to a live cell.
  QTest::mouseClick(earlier, Qt::LeftButton);
  EXPECT_TRUE(page.picked.empty());
  EXPECT_FALSE(calendar->previousButton()->isEnabledPress());
  EXPECT_TRUE(calendar->nextButton()->isEnabledPress());

  QTest::mouseClick(calendar->dayCell(QDate(2026, 3, 20)), Qt::LeftButton);
  EXPECT_EQ(page.picked, (std::vector<QDate>{QDate(2026, 3, 20)}));
  EXPECT_FALSE(calendar->dayCell(QDate(2026, 3, 20))->hasFocus());  // cells never take the focus

  QTest::mouseClick(calendar->nextButton(), Qt::LeftButton);
  EXPECT_EQ(calendar->shownMonth(), QDate(2026, 4, 1));
  EXPECT_EQ(calendar->monthLabel()->text(), "April 2026");
  EXPECT_TRUE(calendar->previousButton()->isEnabledPress());
  EXPECT_EQ(calendar->selected(), QDate(2026, 3, 20));  // changing the month changes no selection
  // 23 steps lead from April 2026 to March 2028; the other 7 calls must do nothing.
  for (int i = 0; i < 30; ++i) calendar->showNextMonth();
  EXPECT_EQ(calendar->shownMonth(), QDate(2028, 3, 1));  // the month of the last day
  EXPECT_FALSE(calendar->nextButton()->isEnabledPress());
  // The last day falls inside this month, so the boundary runs between two neighbouring cells.
  EXPECT_FALSE(calendar->dayCell(QDate(2028, 3, 11))->isEnabledPress());
  EXPECT_TRUE(calendar->dayCell(QDate(2028, 3, 10))->isEnabledPress());
  testing_support::saveSnapshot(page.kit.window(), "calendar-last-month");
}

TEST(BrindleCalendar, KeysMoveByDaysWeeksAndMonthsHeldInsideTheRangeInCalendarDays) {
  struct Case {
    QDate from;
    int key;
    QDate to;
  };
  const QDate last(2027, 6, 30);
  // Page keys count days from the first of the target month: 1 February plus 30 days is 3 March in
  // 2025 and 2 March in 2024. The last two cases would land on 1 July 2027 and 27 December 2023
  // without the clamp.
  const std::vector<Case> cases = {
      {QDate(2025, 1, 31), Qt::Key_PageDown, QDate(2025, 3, 3)},
      {QDate(2024, 1, 31), Qt::Key_PageDown, QDate(2024, 3, 2)},
      {QDate(2025, 3, 31), Qt::Key_PageUp, QDate(2025, 3, 3)},
      {QDate(2025, 12, 15), Qt::Key_PageDown, QDate(2026, 1, 15)},
      {QDate(2025, 1, 1), Qt::Key_Left, QDate(2024, 12, 31)},
      {QDate(2025, 1, 10), Qt::Key_Up, QDate(2025, 1, 3)},
      {QDate(2026, 3, 7), Qt::Key_Right, QDate(2026, 3, 8)},    // the night clocks go forward
      {QDate(2026, 10, 25), Qt::Key_Down, QDate(2026, 11, 1)},  // and back
      {last, Qt::Key_Right, last},                              // held at the last day
      {QDate(2024, 1, 3), Qt::Key_Up, QDate(2024, 1, 1)},       // and at the first
  };
  for (const Case& c : cases) {
    CalendarPage page(c.from, QDate(2024, 1, 1), last, c.from);
    page.calendar->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(page.key(c.key));  // consumed even when the pick is held
    // One key press must report one pick, even where the date is held back.
    ASSERT_EQ(page.picked.size(), 1u);
    EXPECT_EQ(page.picked.front(), c.to) << c.from.toString(Qt::ISODate).toStdString() << " key " << c.key;
  }
  CalendarPage page(QDate(2025, 1, 1), QDate(2024, 1, 1), last, QDate(2025, 1, 1));
  page.calendar->setFocus(Qt::TabFocusReason);
  // Keys the calendar has no use for stay unaccepted, so a parent can still handle them.
  EXPECT_FALSE(page.key(Qt::Key_A));
  EXPECT_FALSE(page.key(Qt::Key_Home));
  // Held down, the arrow repeats its step.
  page.key(Qt::Key_Down);
  page.key(Qt::Key_Down, true);
  page.key(Qt::Key_Down, true);
  // Three weeks from 1 January. Each step starts from the selection handed back after the one
  // before; without that, all three would report 8 January.
  EXPECT_EQ(page.calendar->selected(), QDate(2025, 1, 22));
  // The keys act while one of its buttons has the focus too.
  page.calendar->nextButton()->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(page.calendar->showsFocus());
  EXPECT_TRUE(page.key(Qt::Key_Left));
  EXPECT_EQ(page.calendar->selected(), QDate(2025, 1, 21));
  page.other->setFocus(Qt::TabFocusReason);
  EXPECT_FALSE(page.calendar->showsFocus());
}

TEST(BrindleCalendar, TheShownMonthFollowsTheOwnersSelectionOnlyIntoAnotherMonth) {
  CalendarPage page(QDate(2025, 1, 31), QDate(2024, 1, 1), QDate(2027, 1, 1), QDate(2025, 1, 10), false);
  BrindleCalendar* calendar = page.calendar;
  calendar->setFocus(Qt::TabFocusReason);
  page.key(Qt::Key_PageDown);
  EXPECT_EQ(page.picked.back(), QDate(2025, 3, 3));
  EXPECT_EQ(calendar->shownMonth(), QDate(2025, 1, 1));  // nothing moves until the owner passes it back
  // March differs from the month of the previous selection, January, so the shown month follows.
  calendar->setSelected(QDate(2025, 3, 3));
  EXPECT_EQ(calendar->shownMonth(), QDate(2025, 3, 1));

  calendar->showNextMonth();
  calendar->setSelected(QDate(2025, 3, 20));  // the same month as before: the shown month stays
  EXPECT_EQ(calendar->shownMonth(), QDate(2025, 4, 1));
  // The last selection was in March, so this one counts as another month although April is on
  // screen.
  calendar->setSelected(QDate(2025, 1, 10));
  EXPECT_EQ(calendar->shownMonth(), QDate(2025, 1, 1));
}

TEST(BrindleCalendar, OutlinesTodayOnlyWhileUnselectedAndAnnouncesFullDates) {
  const QDate today(2026, 3, 4);
  CalendarPage page(QDate(2026, 3, 12), QDate(2026, 1, 1), QDate(2027, 1, 1), today);
  BrindleCalendar* calendar = page.calendar;
  const auto edge = [&](QDate day) {
    // Reads the middle of the cell's top edge, 18 being half of 36, clear of the rounded corners
    // and the day number.
    return calendar->grab().toImage().pixelColor(calendar->dayCell(day)->geometry().topLeft() + QPoint(18, 0));
  };
  const QColor fill = argb(0xFF3B332E);
  EXPECT_NE(edge(today), fill);  // the 1 px outline
  // A plain day paints no box of its own, so the calendar's background shows through.
  EXPECT_EQ(edge(QDate(2026, 3, 5)), fill);
  EXPECT_EQ(edge(QDate(2026, 3, 12)), argb(0xFF3D3222));
  testing_support::saveSnapshot(page.kit.window(), "calendar");
  calendar->setSelected(today);
  // Once today is selected, the selected fill reaches the edge and the outline is gone.
  EXPECT_EQ(edge(today), argb(0xFF3D3222));

  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(calendar->dayCell(today));
  EXPECT_EQ(node->text(QAccessible::Name), "Wednesday, March 4, 2026");
  EXPECT_TRUE(node->state().selected);
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(calendar->dayCell(QDate(2026, 3, 5)))->state().selected);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(calendar->previousButton())->text(QAccessible::Name),
            "Previous month");
}

}  // namespace
}  // namespace app
