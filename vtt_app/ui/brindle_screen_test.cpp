/*
 * Pushes pages framed by a top bar onto a test window's route stack and drives them with clicks
 * and key presses, to pin down the frame's layout and who gets Esc. Each test builds its own
 * window with reduced motion, adds pages through one helper, lets the event loop run, then checks
 * geometry, focus or the number of routes.
 */
#include "vtt_app/ui/brindle_screen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "testing/await.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using testing_support::waitUntil;

// Plain handles to one pushed page. The route owns the screen, so don't use them after that page
// has been popped.
struct FramedPage {
  BrindleScreen* screen;
  BrindleTopBar* bar;
  QLineEdit* field;
};

FramedPage framedPage(KitTestWindow& kit, const QString& title, bool handlesEscape, QWidget* corner = nullptr) {
  auto* body = new QWidget;
  auto* field = new QLineEdit(body);
  field->setGeometry(20, 20, 200, 30);
  auto* action = new BrindleButton(QStringLiteral("Share"), BrindleButtonKind::text);
  auto* bar = new BrindleTopBar(title, {action});
  auto screen = std::make_unique<BrindleScreen>(
      body, BrindleScreenOptions{
                .handlesEscape = handlesEscape, .topBar = bar, .corner = corner, .background = std::nullopt});
  // Must come before the push, which moves `screen` into the route and leaves the local pointer
  // null.
  FramedPage page{screen.get(), bar, field};
  kit.stack().push(std::make_unique<BrindleRoute>(std::move(screen)));
  return page;
}

TEST(BrindleScreen, TheBackButtonShowsOnlyWithAPageBelow) {
  KitTestWindow kit({1280, 720}, ReduceMotion::on);
  FramedPage first = framedPage(kit, "First", true);
  QTest::qWait(20);
  EXPECT_FALSE(first.bar->backButton()->isVisible());
  EXPECT_EQ(first.bar->title()->mapTo(first.bar, QPoint(0, 0)).x(), 16);
  EXPECT_EQ(first.bar->height(), 45);  // the row and its bottom line

  FramedPage second = framedPage(kit, "Second", true);
  // Polled rather than checked at once, because the button may appear only after the event loop
  // has run.
  ASSERT_TRUE(waitUntil([&] { return second.bar->backButton()->isVisible(); }));
  QTest::qWait(20);
  EXPECT_EQ(second.bar->backButton()->mapTo(second.bar, QPoint(0, 0)).x(), 6);
  testing_support::saveSnapshot(kit.window(), "top-bar-with-back");
  QTest::mouseClick(second.bar->backButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return kit.stack().routes().size() == 1; }));
}

TEST(BrindleScreen, EscLeavesTheFieldFirstThenPops) {
  KitTestWindow kit({1280, 720}, ReduceMotion::on);
  FramedPage first = framedPage(kit, "First", true);
  FramedPage second = framedPage(kit, "Second", true);
  QTest::qWait(50);
  second.field->setFocus();
  QTest::keyClick(second.field, Qt::Key_Escape);
  EXPECT_FALSE(second.field->hasFocus());
  EXPECT_EQ(kit.stack().routes().size(), 2u);
  // The first Esc took the focus from the field, so this one goes to whichever widget holds it
  // now, as a real key press would.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return kit.stack().routes().size() == 1; }));

  // Nothing to pop to: the key is taken and nothing happens.
  bool reachedApp = false;
  // Any key that gets this far sets the flag, so a false value afterwards shows that the screen
  // kept Esc to itself.
  kit.appKeys = [&](QKeyEvent&) { return reachedApp = true; };
  first.screen->setFocus();
  QTest::keyClick(first.screen, Qt::Key_Escape);
  EXPECT_FALSE(reachedApp);
  EXPECT_EQ(kit.stack().routes().size(), 1u);
}

TEST(BrindleScreen, AFrameWithoutEscLeavesTheKeyToOthers) {
  KitTestWindow kit({1280, 720}, ReduceMotion::on);
  framedPage(kit, "First", true);
  FramedPage second = framedPage(kit, "Second", false);
  QTest::qWait(50);
  bool reachedApp = false;
  // Assigns and returns in one expression: the flag turns true for Esc and false for another key.
  kit.appKeys = [&](QKeyEvent& key) { return reachedApp = key.key() == Qt::Key_Escape; };
  second.screen->setFocus();
  QTest::keyClick(second.screen, Qt::Key_Escape);
  EXPECT_TRUE(reachedApp);
  EXPECT_EQ(kit.stack().routes().size(), 2u);
}

TEST(BrindleScreen, ALongTitleIsCutBeforeTheActionsAndTheCornerStaysPut) {
  KitTestWindow kit({480, 400}, ReduceMotion::on);
  auto* corner = new QLabel(QStringLiteral("corner"));
  corner->setFixedSize(60, 30);
  // Sixty wide letters can't fit in a 480 px window beside the action, so the title has to be
  // shortened.
  FramedPage page = framedPage(kit, QString(60, QChar('W')), true, corner);
  QTest::qWait(20);
  auto* title = static_cast<BrindleTopBarTitle*>(page.bar->title());
  EXPECT_TRUE(title->shownText().endsWith(QChar(0x2026)));
  auto* share = page.bar->findChild<BrindleButton*>();
  // The title gives way, not the button, which keeps at least its preferred width.
  EXPECT_GE(share->width(), share->sizeHint().width());
  // QRect::right() is the last pixel inside, hence the + 1: on a 480 px wide screen the corner
  // must end at 464.
  EXPECT_EQ(corner->geometry().right() + 1, page.screen->width() - 16);
  EXPECT_EQ(corner->geometry().bottom() + 1, page.screen->height() - 16);
  testing_support::saveSnapshot(kit.window(), "top-bar-long-title");
}

}  // namespace
}  // namespace app
