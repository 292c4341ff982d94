#include "tabletop_core/floating_rect.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "testing/error_matchers.h"

namespace tabletop {
namespace {

using testing_support::throwsArgumentError;

const ScreenSize rectView(1280, 800);
const ScreenSize rectMinimum(200, 150);

TEST(FloatingRect, ChecksFinitenessThenSizes) {
  EXPECT_THAT([] { FloatingRect(0, NAN, -1, 10); }, throwsArgumentError("top", "must be finite", "NaN"));
  EXPECT_THAT([] { FloatingRect(0, 0, 10, INFINITY); }, throwsArgumentError("height", "must be finite"));
  EXPECT_THAT([] { FloatingRect(0, 0, -1, 10); }, throwsArgumentError("A panel has no negative size: -1.0 × 10.0"));
  EXPECT_EQ(FloatingRect(0, 0, 0, 0).width(), 0);
  EXPECT_EQ(FloatingRect(10, 20, 300, 200.5).toString(), "FloatingRect(10.0, 20.0, 300.0 × 200.5)");
  EXPECT_EQ(toString(FloatingEdge::bottomLeft), "FloatingEdge.bottomLeft");
}

TEST(FloatingEdge, SaysWhichSidesEachHandleMoves) {
  struct Case {
    FloatingEdge edge;
    bool left, top, right, bottom;
  };
  const Case cases[] = {
      {FloatingEdge::left, true, false, false, false},      {FloatingEdge::top, false, true, false, false},
      {FloatingEdge::right, false, false, true, false},     {FloatingEdge::bottom, false, false, false, true},
      {FloatingEdge::topLeft, true, true, false, false},    {FloatingEdge::topRight, false, true, true, false},
      {FloatingEdge::bottomLeft, true, false, false, true}, {FloatingEdge::bottomRight, false, false, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(movesLeft(c.edge), c.left) << toString(c.edge);
    EXPECT_EQ(movesTop(c.edge), c.top) << toString(c.edge);
    EXPECT_EQ(movesRight(c.edge), c.right) << toString(c.edge);
    EXPECT_EQ(movesBottom(c.edge), c.bottom) << toString(c.edge);
  }
}

TEST(FloatingRect, ClampsIntoReachOnScreen) {
  EXPECT_EQ(FloatingRect(-1000, 100, 400, 300).clampTo(rectView, rectMinimum), FloatingRect(-352, 100, 400, 300));
  EXPECT_EQ(FloatingRect(2000, 900, 400, 300).clampTo(rectView, rectMinimum), FloatingRect(1232, 768, 400, 300));
  EXPECT_EQ(FloatingRect(0, -50, 100, 100).clampTo(rectView, rectMinimum), FloatingRect(0, 0, 200, 150));
  EXPECT_EQ(FloatingRect(0, 0, 2000, 1000).clampTo(rectView, rectMinimum), FloatingRect(0, 0, 1280, 800));
  // A narrow panel stays wholly on screen; a view of no width leaves no width.
  EXPECT_EQ(FloatingRect(-30, 0, 20, 200).clampTo(rectView, ScreenSize(10, 10)), FloatingRect(0, 0, 20, 200));
  EXPECT_EQ(FloatingRect(5, 5, 400, 300).clampTo(ScreenSize(0, 800), rectMinimum).width(), 0);
}

TEST(FloatingRect, CascadesUntilThePanelWouldLeaveTheView) {
  const FloatingRect fallback(40, 40, 300, 200);
  EXPECT_EQ(FloatingRect::cascade(FloatingRect(100, 100, 300, 200), rectView, fallback), FloatingRect(124, 124, 300, 200));
  EXPECT_EQ(FloatingRect::cascade(FloatingRect(956, 100, 300, 200), rectView, fallback), FloatingRect(980, 124, 300, 200));
  EXPECT_EQ(FloatingRect::cascade(FloatingRect(957, 100, 300, 200), rectView, fallback), fallback);
  EXPECT_EQ(FloatingRect::cascade(FloatingRect(0, 577, 300, 200), rectView, fallback), fallback);
}

TEST(FloatingRect, ResizesByEdgesAndCorners) {
  const FloatingRect r(100, 100, 400, 300);
  EXPECT_EQ(r.resize(FloatingEdge::right, rectView, rectMinimum, 100, 999), FloatingRect(100, 100, 500, 300));
  EXPECT_EQ(r.resize(FloatingEdge::left, rectView, rectMinimum, 350, 0), FloatingRect(300, 100, 200, 300));  // minimum
  EXPECT_EQ(r.resize(FloatingEdge::top, rectView, rectMinimum, 0, -200), FloatingRect(100, 0, 400, 400));    // not above 0
  EXPECT_EQ(r.resize(FloatingEdge::bottomRight, rectView, rectMinimum, 2000, 2000), FloatingRect(100, 100, 1180, 700));
  EXPECT_EQ(r.resize(FloatingEdge::topLeft, rectView, rectMinimum, -20, -30), FloatingRect(80, 70, 420, 330));
  // A panel that sticks out on the right may keep doing so, but grows no further out.
  const FloatingRect out(1200, 100, 400, 300);
  EXPECT_EQ(out.resize(FloatingEdge::right, rectView, rectMinimum, 50, 0), out);
  EXPECT_EQ(out.resize(FloatingEdge::left, rectView, rectMinimum, -50, 0), FloatingRect(1150, 100, 450, 300));
  // A panel wholly above the view comes back at the top with its minimum height.
  EXPECT_EQ(FloatingRect(100, -500, 400, 300).resize(FloatingEdge::top, rectView, rectMinimum, 0, 0),
            FloatingRect(100, 0, 400, 150));
}

TEST(FloatingRect, ResizesFromTheTopRightCorner) {
  const FloatingRect r(700, 100, 500, 300);
  EXPECT_EQ(r.resizedFromTopRight(rectView, rectMinimum, 340, 300), FloatingRect(860, 100, 340, 300));
  EXPECT_EQ(FloatingRect(100, 100, 340, 300).resizedFromTopRight(rectView, rectMinimum, 600, 300),
            FloatingRect(0, 100, 600, 300));  // the left edge stays in view
  EXPECT_EQ(r.resizedFromTopRight(rectView, rectMinimum, 50, 5000), FloatingRect(1000, 100, 200, 800).clampTo(rectView, rectMinimum));
}

}  // namespace
}  // namespace tabletop
