#include "vtt_app/book_pages/book_frame.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWindow>
#include <memory>

#include "testing/animation_clock.h"
#include "testing/await.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/view_settings.h"

namespace app {
namespace {

TEST(BookFrameShadow, IsTheRingsDrawnWholeAtEveryRatio) {
  // The rings drawn whole, one over the other: what the shadow must look like to the bit.
  const auto drawnWhole = [](QSize pixels, qreal ratio, const QRectF& under) {
    QImage whole(pixels, QImage::Format_ARGB32_Premultiplied);
    whole.setDevicePixelRatio(ratio);
    whole.fill(Qt::transparent);
    QPainter shade(&whole);
    shade.setRenderHint(QPainter::Antialiasing);
    shade.setPen(Qt::NoPen);
    for (int i = 18; i > 0; --i) {
      QColor colour = palette::shadow;
      colour.setAlpha(120 / 18);
      shade.setBrush(colour);
      shade.drawRoundedRect(under.adjusted(-i, -i, i, i), i, i);
    }
    return whole;
  };
  struct Case {
    QSize pixels;
    qreal ratio;
    QRectF under;
  };
  for (const Case& each : {Case{{460, 340}, 1, {28, 34, 400, 276}}, Case{{920, 680}, 2, {28, 34, 400, 276}},
                           Case{{690, 510}, 1.5, {28.5, 34, 400, 276}}, Case{{60, 60}, 1, {28, 34, 4, 4}}}) {
    const QImage shadow = BookFrame::shadowOf(each.pixels, each.ratio, each.under);
    EXPECT_EQ(shadow.devicePixelRatio(), each.ratio);
    EXPECT_TRUE(shadow == drawnWhole(each.pixels, each.ratio, each.under)) << each.ratio << " " << each.under.width();
  }
}

TEST(BookFrameStrips, ShowHowFarTheReaderIsOnEachSide) {
  struct Case {
    int firstLeaf;
    int leafCount;
    bool closed;
    int left;
    int right;
  };
  const Case cases[] = {
      {0, 40, true, 0, 4},    // the closed cover of a long book
      {0, 40, false, 0, 4},   // a single page's cover: nothing before it either
      {1, 40, false, 1, 4},   // the inside cover
      {20, 40, false, 2, 2},  // the middle
      {37, 40, false, 4, 1},  // near the end
      {39, 40, false, 4, 1},
      {40, 40, false, 4, 0},  // past the last leaf
      {55, 40, false, 4, 0},  // clamped to the leaves
      {-3, 40, false, 0, 4},
      {0, 0, true, 0, 4},     // nothing laid out counts as one leaf, all of it ahead
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BookFrame::leftStripsOf(c.firstLeaf, c.leafCount, c.closed), c.left) << c.firstLeaf << " of " << c.leafCount;
    EXPECT_EQ(BookFrame::rightStripsOf(c.firstLeaf, c.leafCount), c.right) << c.firstLeaf << " of " << c.leafCount;
  }
}

// A page under the frame: counts the presses it is given, so a test sees that the zones let them through.
class FramedTestPage final : public QWidget {
 public:
  using QWidget::QWidget;
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    ++presses;
    event->accept();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette::surface);
  }
};

class BookFrameInWindow : public ::testing::Test {
 protected:
  explicit BookFrameInWindow(ReduceMotion motion = ReduceMotion::off) : kit({1400, 1000}, motion) {
    auto host = std::make_unique<QWidget>();
    frame = new BookFrame(host.get());
    page = new FramedTestPage();
    page->setFixedSize(2 * 400, 552);
    frame->setChild(page);
    {
      testing_support::AnimationClock entering;
      kit.stack().push(std::make_unique<BrindleRoute>(std::move(host)));
      entering.advance(1000);
    }
    frame->move(100, 100);
  }

  void configure(bool spread, bool closed, bool canGoBack, bool canGoForward) {
    page->setFixedSize(spread ? 800 : 400, 552);
    frame->configure({.metrics = BookPageMetrics(QSizeF(400, 552), spread),
                      .firstLeaf = closed ? 0 : 3,
                      .leafCount = 14,
                      .closed = closed,
                      .onBack = canGoBack ? std::function<void()>([this] { ++backs; }) : std::function<void()>(),
                      .onForward = canGoForward ? std::function<void()>([this] { ++forwards; }) : std::function<void()>()});
  }
  // A point of a zone in window coordinates: `x` from the zone's left, a little above its bottom.
  QPoint inZone(int direction, int x) {
    const QWidget* zone = frame->zone(direction);
    return zone->mapTo(&kit.window(), QPoint(x, zone->height() - 40));
  }
  // Through the window, as the platform gives them: the widgets under the pointer get them as they would.
  QWindow* handle() { return kit.window().windowHandle(); }
  // Qt drops a move to where the pointer already is, which it may be from an earlier test: first elsewhere.
  void pointTo(QPoint at) {
    QTest::mouseMove(handle(), at + QPoint(0, 1));
    QTest::mouseMove(handle(), at);
  }
  void tap(QPoint at) {
    pointTo(at);
    QTest::mouseClick(handle(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
  }
  bool clickCursor() const {
    return frame->testAttribute(Qt::WA_SetCursor) && frame->cursor().shape() == Qt::PointingHandCursor;
  }

  KitTestWindow kit;
  BookFrame* frame = nullptr;
  FramedTestPage* page = nullptr;
  int backs = 0;
  int forwards = 0;
};

TEST_F(BookFrameInWindow, ZonesSitAtTheShownEdgesOfTheBook) {
  configure(true, true, false, true);
  const QRect book = frame->bookRect();
  EXPECT_EQ(frame->size(), book.size() + QSize(2 * BookFrame::kMargin, 2 * BookFrame::kMargin));
  EXPECT_EQ(page->geometry(), book) << "the pages fill the book box";
  // The closed cover stands on the right half: the left zone starts at the spine.
  EXPECT_EQ(frame->zone(-1)->geometry(), QRect(book.left() + 400, book.top(), 40, 552));
  EXPECT_EQ(frame->zone(+1)->geometry(), QRect(book.right() + 1 - 40, book.top(), 40, 552));
  EXPECT_EQ(frame->zone(-1)->objectName(), QStringLiteral("book-reader-edge-left"));
  EXPECT_EQ(frame->zone(+1)->objectName(), QStringLiteral("book-reader-edge-right"));

  configure(true, false, true, true);
  EXPECT_EQ(frame->zone(-1)->geometry(), QRect(book.left(), book.top(), 40, 552));
  configure(false, false, true, true);
  EXPECT_EQ(frame->zone(-1)->geometry().width(), 32) << "a single page's left zone";
  EXPECT_EQ(frame->zone(+1)->geometry().right(), frame->bookRect().right());
}

TEST_F(BookFrameInWindow, HoveringAZoneThatTurnsLiftsItsCornerAndShowsTheClickPointer) {
  configure(true, true, false, true);  // the closed cover: no way back
  pointTo(inZone(-1, 10));
  EXPECT_EQ(frame->hover(), -1);
  QTest::qWait(150);
  EXPECT_FALSE(frame->lift(-1)->shown());
  EXPECT_EQ(frame->lift(-1)->opacity(), 0.0) << "no corner lift without a back action";
  EXPECT_FALSE(frame->testAttribute(Qt::WA_SetCursor)) << "the normal cursor";

  testing_support::AnimationClock clock;  // from here: the lift's fade is looked at part way
  pointTo(inZone(+1, 20));
  EXPECT_EQ(frame->hover(), +1);
  EXPECT_TRUE(clickCursor());
  EXPECT_TRUE(frame->lift(+1)->shown());
  clock.advance(60);
  EXPECT_GT(frame->lift(+1)->opacity(), 0.0);
  EXPECT_LT(frame->lift(+1)->opacity(), 1.0) << "fading in";
  clock.advance(80);
  EXPECT_EQ(frame->lift(+1)->opacity(), 1.0);
  testing_support::saveSnapshot(*frame, QStringLiteral("book-reader-corner-lift"));

  pointTo(frame->mapTo(&kit.window(), frame->bookRect().center()));
  EXPECT_EQ(frame->hover(), 0);
  EXPECT_FALSE(frame->testAttribute(Qt::WA_SetCursor));
  clock.advance(200);
  EXPECT_EQ(frame->lift(+1)->opacity(), 0.0);

  // The way forward goes at the last page while the pointer rests there: the lift and the pointer go too.
  pointTo(inZone(+1, 20));
  clock.advance(200);
  configure(true, false, true, false);
  EXPECT_FALSE(frame->lift(+1)->shown());
  EXPECT_FALSE(frame->testAttribute(Qt::WA_SetCursor));
}

TEST_F(BookFrameInWindow, ATapInAZoneTurnsAndThePageBelowStillGetsIt) {
  configure(true, false, true, true);
  tap(inZone(+1, 20));
  ASSERT_TRUE(testing_support::waitUntil([&] { return forwards == 1; }));
  EXPECT_EQ(page->presses, 1) << "the page under the zone got the press too";
  tap(inZone(-1, 5));
  ASSERT_TRUE(testing_support::waitUntil([&] { return backs == 1; }));

  // Outside the zones, or pressed in one and let go after moving on: no turn.
  tap(frame->mapTo(&kit.window(), frame->bookRect().center()));
  const QPoint start = inZone(+1, 20);
  QTest::mousePress(handle(), Qt::LeftButton, {}, start);
  QTest::mouseMove(handle(), start - QPoint(30, 0));
  QTest::mouseMove(handle(), start);
  QTest::mouseRelease(handle(), Qt::LeftButton, {}, start);
  QTest::qWait(20);
  EXPECT_EQ(forwards, 1);
  EXPECT_EQ(backs, 1);

  // A button of the page in the zone (a mark beside a block on the right page) takes the press alone.
  auto* mark = new BrindleIconButton(icons::eye, page);
  int marked = 0;
  mark->setOnPressed([&marked] { ++marked; });
  mark->setGeometry(page->mapFrom(&kit.window(), inZone(+1, 6)).x(), 100, 28, 28);
  mark->show();
  tap(mark->mapTo(&kit.window(), QPoint(14, 14)));
  ASSERT_TRUE(testing_support::waitUntil([&] { return marked == 1; }));
  QTest::qWait(20);
  EXPECT_EQ(forwards, 1) << "no turn under the page's own button";
  delete mark;

  // The closed cover's left zone has nothing to turn to.
  configure(true, true, false, true);
  tap(inZone(-1, 10));
  QTest::qWait(20);
  EXPECT_EQ(backs, 1);
}

TEST_F(BookFrameInWindow, WhatLiesOverTheBookTakesThePointerFromTheZones) {
  configure(true, false, true, true);
  auto* cover = new QWidget(frame->parentWidget());
  cover->setGeometry(frame->geometry());
  cover->show();
  tap(inZone(+1, 20));
  QTest::qWait(20);
  EXPECT_EQ(forwards, 0) << "a tap on what covers the book";
  EXPECT_EQ(frame->hover(), 0);
}

class BookFrameReducedMotion : public BookFrameInWindow {
 protected:
  BookFrameReducedMotion() : BookFrameInWindow(ReduceMotion::on) {}
};

TEST_F(BookFrameReducedMotion, TheCornerLiftShowsAtOnce) {
  configure(true, false, true, true);
  pointTo(inZone(+1, 20));
  EXPECT_EQ(frame->hover(), +1);
  EXPECT_TRUE(frame->lift(+1)->shown());
  EXPECT_TRUE(BrindleMotion::reduced(frame->lift(+1)));
  EXPECT_EQ(frame->lift(+1)->opacity(), 1.0);
  pointTo(frame->mapTo(&kit.window(), frame->bookRect().center()));
  EXPECT_EQ(frame->lift(+1)->opacity(), 0.0);
}

}  // namespace
}  // namespace app
