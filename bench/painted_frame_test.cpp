/*
 * Checks both ways a benchmark frame is drawn, by counting the paints of two child widgets that
 * each fill half of a window. With the window shown, a frame must repaint only the half marked
 * dirty; with it never shown, both halves must land in the image.
 */
#include "bench/painted_frame.h"

#include <gtest/gtest.h>

#include <QMetaObject>
#include <QPainter>
#include <QTest>

namespace {

class CountingPaints : public QWidget {
 public:
  using QWidget::QWidget;
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    QPainter(this).fillRect(rect(), Qt::red);
  }
};

// `window` comes first because the halves are created as its children; it also deletes them, so
// the raw pointers need no cleanup.
struct TwoHalves {
  QWidget window;
  CountingPaints* left = new CountingPaints(&window);
  CountingPaints* right = new CountingPaints(&window);
  QImage whole{200, 100, QImage::Format_ARGB32_Premultiplied};
  TwoHalves() {
    window.resize(200, 100);
    left->setGeometry(0, 0, 100, 100);
    right->setGeometry(100, 0, 100, 100);
  }
};

}  // namespace

// The measure must paint what a change marked dirty, including what the change's own posted events mark, and
// must not paint the rest: else the benchmarks would time nothing, or the whole window again.
TEST(PaintedFrame, PaintsWhatTheChangeAndItsEventsMarkedThroughTheShownWindowAndNothingElse) {
  TwoHalves halves;
  halves.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&halves.window));
  ASSERT_TRUE(benchPaintsThroughBackingStore(halves.window));
  // This frame uses up the painting that showing the window left over; only then are the counts
  // zeroed and the repaint counter installed, so both start from a settled window.
  benchPaintFrame(halves.window, halves.whole);
  halves.left->paints = halves.right->paints = 0;
  const BenchRepaintCount repaints(halves.window);

  benchPaintFrame(halves.window, halves.whole);
  EXPECT_EQ(repaints.count(), 0) << "nothing changed, nothing drawn";

  halves.left->update();
  benchPaintFrame(halves.window, halves.whole);
  EXPECT_EQ(halves.left->paints, 1);
  EXPECT_EQ(halves.right->paints, 0);
  EXPECT_EQ(repaints.count(), 1);

  // Queued, so the update is marked only while `benchPaintFrame` handles posted events; it is
  // painted in the same frame only because those come before the repaint.
  QMetaObject::invokeMethod(halves.right, [&halves] { halves.right->update(); }, Qt::QueuedConnection);
  benchPaintFrame(halves.window, halves.whole);
  EXPECT_EQ(halves.left->paints, 1);
  EXPECT_EQ(halves.right->paints, 1);
}

TEST(PaintedFrame, AWidgetWithNoShownWindowIsDrawnWholeIntoTheImage) {
  TwoHalves halves;
  // A new QImage holds undefined pixels; clearing it means the red found at (150, 50), inside the
  // right half, can only come from this draw.
  halves.whole.fill(Qt::transparent);
  EXPECT_FALSE(benchPaintsThroughBackingStore(halves.window));
  benchPaintFrame(halves.window, halves.whole);
  EXPECT_EQ(halves.left->paints, 1);
  EXPECT_EQ(halves.right->paints, 1);
  EXPECT_EQ(halves.whole.pixelColor(150, 50), QColor(Qt::red));
}
