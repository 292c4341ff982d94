/*
 * Tests the expander's opening, closing and reversal by clicking its heading in a live window,
 * then reading its progress, its heights and its accessibility state. Each test builds its own
 * page, which shows the expander and lets the event loop run before anything is measured. The
 * first test runs under reduced motion and checks the end states; the second lets the animations
 * run and turns them round part-way.
 */
#include "vtt_app/ui/brindle_expander.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

// An expander with two rows of 30 px on a page of a kit window.
struct ExpanderPage {
  explicit ExpanderPage(ReduceMotion motion = ReduceMotion::off) : kit({480, 320}, motion) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    for (const char* name : {"Fire Bolt", "Mage Hand"}) {
      auto* row = new QLabel(name);
      row->setFixedHeight(30);
      rows.push_back(row);
    }
    // The rows are made first because the expander takes them over; `rows` keeps plain pointers
    // for the tests to look at.
    expander = new BrindleExpander(QStringLiteral("Cantrips"), QStringLiteral("2 known"), {rows[0], rows[1]});
    column->addWidget(expander);
    // Takes the page's spare height, so a closed expander can be exactly as tall as its heading.
    column->addStretch();
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    QTest::qWait(10);
  }
  void pressHeading() {
    QTest::mouseClick(expander->heading(), Qt::LeftButton, {}, expander->heading()->rect().center());
  }
  bool expandedForAssistiveTechnology() const {
    return QAccessible::queryAccessibleInterface(expander->heading())->state().expanded;
  }

  KitTestWindow kit;
  std::vector<QWidget*> rows;
  BrindleExpander* expander = nullptr;
};

TEST(BrindleExpander, StartsClosedWithTheBodyTakingNoSpaceAndOpensAtOnceUnderReducedMotion) {
  ExpanderPage page(ReduceMotion::on);
  BrindleExpander& expander = *page.expander;
  EXPECT_FALSE(expander.isOpen());
  EXPECT_FALSE(expander.body()->isVisible());
  EXPECT_GE(expander.heading()->height(), 36);
  EXPECT_EQ(expander.height(), expander.heading()->height());
  EXPECT_FALSE(page.expandedForAssistiveTechnology());

  page.pressHeading();
  QTest::qWait(10);
  EXPECT_TRUE(expander.isOpen());
  EXPECT_EQ(expander.motion(), 1.0);
  EXPECT_EQ(expander.turn(), 0.5);  // the chevron turned at once too
  // Two rows of 30 px with nothing between them.
  EXPECT_EQ(expander.body()->height(), 60);
  EXPECT_TRUE(page.rows[1]->isVisible());
  EXPECT_TRUE(page.expandedForAssistiveTechnology());
  testing_support::saveSnapshot(page.kit.window(), "expander-open");

  page.pressHeading();
  QTest::qWait(10);
  EXPECT_EQ(expander.motion(), 0.0);
  EXPECT_EQ(expander.turn(), 0.0);
  EXPECT_FALSE(expander.body()->isVisible());
  EXPECT_EQ(expander.height(), expander.heading()->height());
}

TEST(BrindleExpander, ASecondPressReversesTheRunningAnimationFromWhereItStands) {
  ExpanderPage page;
  BrindleExpander& expander = *page.expander;
  page.pressHeading();
  ASSERT_TRUE(QTest::qWaitFor([&] { return expander.motion() > 0.2; }, 1000));
  // The poll may return late, and a run already at 1 would leave nothing to reverse.
  ASSERT_LT(expander.motion(), 1.0);
  const double motion = expander.motion();
  const double shown = expander.shownHeight();
  const double turn = expander.turn();
  page.pressHeading();
  EXPECT_FALSE(expander.isOpen());
  EXPECT_NEAR(expander.motion(), motion, 0.05);  // no jump, in height or in the chevron's turn
  // A share of the body's height, not pixels: 0.08 of 60 px is 4.8 px.
  EXPECT_NEAR(expander.shownHeight(), shown, 0.08);
  EXPECT_NEAR(expander.turn(), turn, 0.05);
  ASSERT_TRUE(QTest::qWaitFor([&] { return expander.motion() == 0.0; }, 1000));
  EXPECT_FALSE(expander.body()->isVisible());
  // The chevron runs on its own animation, so its end is awaited separately.
  ASSERT_TRUE(QTest::qWaitFor([&] { return expander.turn() == 0.0; }, 1000));

  // A fresh opening runs to the whole height of the children.
  page.pressHeading();
  ASSERT_TRUE(QTest::qWaitFor([&] { return expander.motion() == 1.0; }, 1000));
  QTest::qWait(10);
  EXPECT_EQ(expander.body()->height(), 60);
}

}  // namespace
}  // namespace app
