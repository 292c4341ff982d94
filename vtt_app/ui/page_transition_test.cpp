/*
 * Checks the transitions at three levels: the curves and frames as plain numbers, the vignette as
 * gradient stops and as pixels of an image, and the effect on a real widget in a shown window. The
 * sample values of t are picked to fall inside or between the phases of a transition, so a change
 * of a phase's limits has to be followed here. The effect's tests compare whole window pictures
 * and count how often the page was rendered.
 */
#include "vtt_app/ui/page_transition.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/curves.h"

namespace app {
namespace {

TEST(Curves, MapAnIntervalOfTheProgressOntoTheCurve) {
  EXPECT_DOUBLE_EQ(curves::easeOutCubic(0), 0);
  EXPECT_DOUBLE_EQ(curves::easeOutCubic(1), 1);
  EXPECT_GT(curves::easeOutCubic(0.5), 0.8);  // fast start
  EXPECT_LT(curves::easeInCubic(0.5), 0.2);   // slow start
  // Outside the interval the result is exactly 0 or 1, which the frames rely on for their settled
  // state. Inside, 0.7 lies (0.7 - 0.4) / 0.6 = 0.5 of the way.
  EXPECT_EQ(curves::interval(0.3, 0.4, 1.0, curves::easeOutCubic), 0);
  EXPECT_EQ(curves::interval(1.0, 0.4, 1.0, curves::easeOutCubic), 1);
  EXPECT_DOUBLE_EQ(curves::interval(0.7, 0.4, 1.0, curves::easeOutCubic), curves::easeOutCubic(0.5));
}

TEST(PageTransition, DipDarkensFirstThenRaisesThePage) {
  const TransitionFrame early = dipFrame(0.2);
  EXPECT_EQ(early.underlay, TransitionFrame::Underlay::dark);
  EXPECT_GT(early.underlayValue, 0);
  EXPECT_LT(early.underlayValue, 1);
  EXPECT_EQ(early.opacity, 0);

  const TransitionFrame late = dipFrame(0.7);
  EXPECT_EQ(late.underlay, TransitionFrame::Underlay::dark);
  EXPECT_DOUBLE_EQ(late.underlayValue, 1);
  EXPECT_GT(late.opacity, 0);
  EXPECT_LT(late.opacity, 1);
  EXPECT_GT(late.offsetY, 0);
  EXPECT_LT(late.offsetY, 8);

  EXPECT_DOUBLE_EQ(dipFrame(0).offsetY, 8);
  EXPECT_TRUE(dipFrame(1).isSettled());
}

TEST(PageTransition, DescendClosesAVignetteThenSettlesThePage) {
  const TransitionFrame start = descendFrame(0);
  EXPECT_EQ(start.underlay, TransitionFrame::Underlay::vignette);
  EXPECT_DOUBLE_EQ(start.scale, 1.03);
  EXPECT_EQ(start.opacity, 0);
  // 0.5 falls in the dark pause between 0.42 and 0.55.
  const TransitionFrame dark = descendFrame(0.5);  // the vignette has closed, the page not begun
  EXPECT_DOUBLE_EQ(dark.underlayValue, 1);
  EXPECT_EQ(dark.opacity, 0);
  const TransitionFrame end = descendFrame(1);
  EXPECT_TRUE(end.isSettled());
  EXPECT_EQ(end.scale, 1);
}

TEST(PageTransition, ReducedMotionIsAPlainFadeForEveryTransition) {
  for (BrindleTransition transition : {BrindleTransition::descend, BrindleTransition::dip}) {
    // At 0.4 the full transitions would still have the page at opacity 0, so an opacity of 0.4 can
    // come only from the fade.
    const TransitionFrame frame = brindleTransitionFrame(transition, true, 0.4);
    EXPECT_EQ(frame.underlay, TransitionFrame::Underlay::none);
    EXPECT_DOUBLE_EQ(frame.opacity, 0.4);
    EXPECT_EQ(frame.scale, 1);
    EXPECT_EQ(frame.offsetY, 0);
    EXPECT_EQ(BrindleRoute::durationOf(transition, true), 120);
  }
  EXPECT_EQ(BrindleRoute::durationOf(BrindleTransition::descend, false), 560);
  EXPECT_EQ(BrindleRoute::durationOf(BrindleTransition::dip, false), 340);
}

TEST(ClosingVignette, ClearMiddleShrinksAsItCloses) {
  const VignetteGradient open = closingVignette({1280, 720}, 0);
  // 1 - 0.35 / 1.35 = 0.7407, which is also where the corners lie (1 / 1.35 of the radius), so at
  // progress 0 the whole view is clear.
  EXPECT_NEAR(open.clearUntil, 0.7407, 1e-4);
  EXPECT_DOUBLE_EQ(open.darkFrom, 1);
  EXPECT_NEAR(open.radius, 1.35 * std::hypot(640.0, 360.0), 1e-9);  // past the corners
  const VignetteGradient half = closingVignette({1280, 720}, 0.5);
  EXPECT_NEAR(half.clearUntil, 0.2407, 1e-4);
  EXPECT_DOUBLE_EQ(half.darkFrom, 0.5);
  const VignetteGradient late = closingVignette({1280, 720}, 0.9);
  // 0.1 - 0.259 is below zero and is held at 0.
  EXPECT_EQ(late.clearUntil, 0);
  EXPECT_NEAR(late.darkFrom, 0.1, 1e-12);
}

TEST(ClosingVignette, PaintsNothingOnAnEmptyViewAndFullDarkWhenClosed) {
  QImage image(40, 20, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    // The painter has its own block so that it has finished with the image before the pixels are
    // read.
    QPainter painter(&image);
    paintClosingVignette(painter, QRectF(0, 0, 40, 0), 0.5);
  }
  EXPECT_EQ(image.pixel(20, 10), qRgba(0, 0, 0, 0));
  {
    QPainter painter(&image);
    paintClosingVignette(painter, QRectF(0, 0, 40, 20), 0.3);
  }
  // At 0.3 the gradient is clear up to 0.44 of the radius and dark from 0.7; the centre is at 0
  // and the corners are at about 0.74.
  EXPECT_EQ(qAlpha(image.pixel(20, 10)), 0);  // the middle is still clear
  EXPECT_GT(qAlpha(image.pixel(0, 0)), 0);    // the corners darken
  {
    QPainter painter(&image);
    paintClosingVignette(painter, QRectF(0, 0, 40, 20), 1);
  }
  EXPECT_EQ(QColor(image.pixel(20, 10)), transitionDark);
}

// A page in a window drawn through a transition at `frame`.
struct TransitionStage {
  explicit TransitionStage(const TransitionFrame& frame) {
    window.resize(260, 180);
    page = new QWidget(&window);
    page->setGeometry(window.rect());
    page->setAutoFillBackground(true);
    label = new QLabel(QStringLiteral("The Gilded Hart"), page);
    label->setGeometry(30, 40, 180, 30);
    effect = new TransitionEffect(page);
    // The frame is set before the window is shown, so the first painting already uses it.
    effect->setFrame(frame);
    page->setGraphicsEffect(effect);
    window.show();
  }
  QImage shown() { return testing_support::backingStorePixels(window); }

  QWidget window;
  QWidget* page = nullptr;
  QLabel* label = nullptr;
  TransitionEffect* effect = nullptr;
};

// The page is pictured once for all the frames of its transition while it is unchanged, each frame looking as
// a page first drawn at that frame; a change of the page pictures it afresh, and the next frame shows it.
TEST(TransitionEffect, KeepsThePagesPictureFromFrameToFrameUntilItChanges) {
  // The start must lie past 0.55: with the page at opacity 0 the effect takes no picture and the
  // count below would stay at 0.
  TransitionStage stage(descendFrame(0.6));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.window));
  (void)stage.shown();
  const int pictures = stage.effect->pictureCount();
  EXPECT_GE(pictures, 1);
  for (const double t : {0.7, 0.85, 0.95}) {
    SCOPED_TRACE(t);
    stage.effect->setFrame(descendFrame(t));
    // A second stage that has known no other frame gives the expected picture, which shows that
    // reusing the kept one costs no accuracy.
    TransitionStage fresh(descendFrame(t));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh.window));
    EXPECT_EQ(stage.shown(), fresh.shown());
  }
  EXPECT_EQ(stage.effect->pictureCount(), pictures);

  // Changed between two frames: the next frame shows the change.
  stage.label->setText(QStringLiteral("Ashen Tyrant"));
  // The frame moves on together with the text, so a picture kept from before the change would show
  // the old words here.
  stage.effect->setFrame(descendFrame(0.97));
  TransitionStage fresh(descendFrame(0.97));
  fresh.label->setText(QStringLiteral("Ashen Tyrant"));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh.window));
  EXPECT_EQ(stage.shown(), fresh.shown());
  EXPECT_GT(stage.effect->pictureCount(), pictures);
}

}  // namespace
}  // namespace app
