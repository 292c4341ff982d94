#include "vtt_app/ui/brindle_toast.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast_clearance.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/overlay.h"

namespace app {
namespace {

struct ToastWindow {
  explicit ToastWindow(ReduceMotion motion = ReduceMotion::off) : kit({800, 500}, motion) {
    page = new QWidget;
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  }
  KitTestWindow kit;
  QWidget* page = nullptr;
};

void hover(QWidget* widget, bool inside) {
  if (inside) {
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(widget, &enter);
  } else {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
  }
}

TEST(BrindleToast, ANewToastReplacesTheOldOneWhoseTimeOutThenLeavesTheNewOneAlone) {
  ToastWindow window;
  QPointer<BrindleToast> first = BrindleToast::show(window.page, "Wall removed");
  ASSERT_TRUE(first);
  EXPECT_EQ(BrindleToast::current(window.page), first);
  QTest::qWait(100);
  QPointer<BrindleToast> second = BrindleToast::show(window.page, "Light added");
  EXPECT_EQ(BrindleToast::current(window.page), second);
  EXPECT_FALSE(first->isTiming());  // replaced: its timer is gone
  first->dismiss();                 // what its time-out would do
  EXPECT_EQ(BrindleToast::current(window.page), second);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !first; }, 2000));  // it left with the out transition
  EXPECT_TRUE(second->isTiming());

  // The same text again is a fresh toast with a fresh timer.
  QPointer<BrindleToast> third = BrindleToast::show(window.page, "Light added");
  EXPECT_NE(third, second);
  EXPECT_TRUE(third->isTiming());
}

TEST(BrindleToast, StaysWhileHoveredAndLeavesItsFullTimeAfterThePointerLeaves) {
  ToastWindow window;
  QPointer<BrindleToast> toast = BrindleToast::show(window.page, "Saved", std::nullopt, 400);
  hover(toast, true);
  EXPECT_FALSE(toast->isTiming());
  QTest::qWait(500);
  EXPECT_EQ(BrindleToast::current(window.page), toast);
  hover(toast, false);
  EXPECT_TRUE(toast->isTiming());
  QTest::qWait(60);
  EXPECT_EQ(BrindleToast::current(window.page), toast);  // the full time again, not what was left
  ASSERT_TRUE(QTest::qWaitFor([&] { return BrindleToast::current(window.page) == nullptr; }, 2000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !toast; }, 2000));
}

TEST(BrindleToast, ItsActionHidesTheToastFirstAndRunsOnce) {
  ToastWindow window;
  int runs = 0;
  bool hiddenFirst = false;
  BrindleToast* toast = BrindleToast::show(
      window.page, "Token deleted", BrindleToastAction{"Undo", [&] {
                                                         ++runs;
                                                         hiddenFirst = BrindleToast::current(window.page) == nullptr;
                                                       }});
  ASSERT_NE(toast->actionButton(), nullptr);
  EXPECT_EQ(toast->actionButton()->label(), "Undo");
  EXPECT_EQ(toast->actionButton()->kind(), BrindleButtonKind::text);
  QTest::qWait(250);
  testing_support::saveSnapshot(window.kit.window(), "toast-with-action");
  QTest::mouseClick(toast->actionButton(), Qt::LeftButton);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(hiddenFirst);
}

// The button stays on screen through the 120 ms exit, whatever sent the toast away; however often it is
// pressed then, the action has run once.
TEST(BrindleToast, ItsActionRunsOncePerToastThroughTheExit) {
  enum class Away { pressed, timedOut, replaced };
  const struct {
    const char* name;
    Away away;
    int presses;  // while the toast leaves
    int runs;
  } cases[] = {
      {"pressed, then pressed again while it leaves", Away::pressed, 1, 1},
      {"pressed, then pressed three more times while it leaves", Away::pressed, 3, 1},
      {"timed out, then pressed twice while it leaves", Away::timedOut, 2, 1},
      {"replaced, then pressed twice while it leaves", Away::replaced, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ToastWindow window;
    int runs = 0;
    QPointer<BrindleToast> toast = BrindleToast::show(
        window.page, "Token deleted", BrindleToastAction{"Undo", [&] { ++runs; }}, c.away == Away::timedOut ? 200 : -1);
    ASSERT_TRUE(toast);
    QTest::qWait(200);  // fully in
    switch (c.away) {
      case Away::pressed:
        QTest::mouseClick(toast->actionButton(), Qt::LeftButton);
        break;
      case Away::timedOut:
        ASSERT_TRUE(QTest::qWaitFor([&] { return BrindleToast::current(window.page) == nullptr; }, 2000));
        break;
      case Away::replaced:
        BrindleToast::show(window.page, "Light added");
        break;
    }
    ASSERT_TRUE(toast);  // still leaving
    for (int press = 0; press < c.presses && toast; ++press) {
      QTest::mouseClick(toast->actionButton(), Qt::LeftButton);
      QTest::qWait(10);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toast; }, 2000));
    EXPECT_EQ(runs, c.runs);
  }
}

TEST(BrindleToast, SitsAtTheBottomCentreAndWrapsWithinItsWidth) {
  ToastWindow window;
  BrindleToast* toast = BrindleToast::show(window.page, QString("A longer notice. ").repeated(12));
  QTest::qWait(250);
  Overlay* overlay = Overlay::of(window.page);
  const QRect box = QRect(toast->mapTo(overlay, toast->boxRect().topLeft()), toast->boxRect().size());
  EXPECT_EQ(box.width(), 560);
  EXPECT_EQ(overlay->height() - box.bottom() - 1, 24);
  EXPECT_LE(std::abs(box.center().x() - overlay->width() / 2), 1);
  EXPECT_GT(toast->findChild<QLabel*>()->height(), 30);  // more than one line
  EXPECT_EQ(toast->findChild<QLabel*>()->textFormat(), Qt::PlainText);
  testing_support::saveSnapshot(window.kit.window(), "toast-long");

  // A short one is as narrow as its text.
  BrindleToast* brief = BrindleToast::show(window.page, "Saved");
  QTest::qWait(250);
  EXPECT_LT(brief->boxRect().width(), 120);
}

TEST(BrindleToast, KeepsClearOfABarUnderItWhileTheBarIsShown) {
  ToastWindow window;
  auto* bar = new QWidget(window.page);  // a door bar at the bottom centre of the page
  bar->setGeometry(250, 500 - 12 - 48, 300, 48);
  bar->show();
  keepToastsClearOf(bar);
  BrindleToast* toast = BrindleToast::show(window.page, "Door opened");
  QTest::qWait(250);
  Overlay* overlay = Overlay::of(window.page);
  const auto box = [&] { return QRect(toast->mapTo(overlay, toast->boxRect().topLeft()), toast->boxRect().size()); };
  const auto barAt = [&] { return overlay->rectOf(bar); };
  EXPECT_FALSE(box().intersects(barAt()));
  EXPECT_EQ(barAt().top() - box().bottom() - 1, 8);

  // The bar goes: the toast comes down to its place; it comes back higher: the toast rises over it.
  bar->hide();
  QApplication::processEvents();
  EXPECT_EQ(overlay->height() - box().bottom() - 1, 24);
  bar->setGeometry(250, 300, 300, 120);
  bar->show();
  QApplication::processEvents();
  EXPECT_FALSE(box().intersects(barAt()));
  // A bar off to the side, under no toast, moves nothing.
  bar->setGeometry(0, 300, 100, 200);
  QApplication::processEvents();
  EXPECT_EQ(overlay->height() - box().bottom() - 1, 24);
  delete bar;
  BrindleToast::show(window.page, "Light added");
  QTest::qWait(250);
  EXPECT_EQ(overlay->height() - BrindleToast::current(window.page)->mapTo(overlay, QPoint(0, 0)).y() -
                BrindleToast::current(window.page)->boxRect().bottom() - 1,
            24)
      << "a deleted bar is forgotten";
}

TEST(BrindleToast, RisesAsItEntersUnlessMotionIsReduced) {
  ToastWindow moving;
  BrindleToast* rising = BrindleToast::show(moving.page, "Rising");
  EXPECT_DOUBLE_EQ(rising->dropNow(), 8);
  ASSERT_TRUE(QTest::qWaitFor([&] { return rising->dropNow() == 0; }, 1000));

  ToastWindow still(ReduceMotion::on);
  BrindleToast* fading = BrindleToast::show(still.page, "Fading");
  EXPECT_DOUBLE_EQ(fading->dropNow(), 0);
  QTest::qWait(50);
  EXPECT_DOUBLE_EQ(fading->dropNow(), 0);
}

// Once a toast has left, the overlay has nothing on show and hides; the next toast must bring it back, and
// stand where it can be pressed.
TEST(BrindleToast, TheToastAfterOneThatLeftIsOnScreenAndPressable) {
  ToastWindow window;
  QPointer<BrindleToast> first = BrindleToast::show(window.page, "Pinned B3", std::nullopt, 50);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !first; }, 2000));
  Overlay* overlay = Overlay::of(window.page);
  ASSERT_TRUE(overlay);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !overlay->isVisible(); }, 2000)) << "nothing on show";

  bool pressed = false;
  QPointer<BrindleToast> second =
      BrindleToast::show(window.page, "Pinned C4", BrindleToastAction{"Reveal now", [&] { pressed = true; }});
  ASSERT_TRUE(second);
  ASSERT_TRUE(QTest::qWaitFor([&] { return second->isVisible() && overlay->isVisible(); }, 2000));
  const QPoint centre = second->actionButton()->mapTo(&window.kit.window(), second->actionButton()->rect().center());
  QWidget* under = window.kit.window().childAt(centre);
  EXPECT_TRUE(under == second->actionButton() || second->actionButton()->isAncestorOf(under))
      << "the button takes the press there";
  QTest::mouseClick(second->actionButton(), Qt::LeftButton);
  EXPECT_TRUE(pressed);
}

TEST(BrindleToast, EachOverlayShowsItsOwnToast) {
  ToastWindow one;
  ToastWindow two;
  BrindleToast* first = BrindleToast::show(one.page, "One");
  BrindleToast* second = BrindleToast::show(two.page, "Two");
  EXPECT_EQ(BrindleToast::current(one.page), first);
  EXPECT_EQ(BrindleToast::current(two.page), second);
  EXPECT_EQ(BrindleToast::show(nullptr, "Nowhere"), nullptr);
}

}  // namespace
}  // namespace app
