#include "tabletop_core/view_insets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "testing/error_matchers.h"

namespace tabletop {
namespace {

constexpr double insetInf = std::numeric_limits<double>::infinity();
constexpr double insetNan = std::numeric_limits<double>::quiet_NaN();
using testing_support::throwsArgumentError;

TEST(ViewInsets, ChecksSidesInOrder) {
  EXPECT_THAT([] { ViewInsets(insetInf, -1, 0, 0); }, throwsArgumentError("left", "must be finite and >= 0"));
  EXPECT_THAT([] { ViewInsets(0, -1, 0, 0); }, throwsArgumentError("top", "must be finite and >= 0"));
  EXPECT_THAT([] { ViewInsets(0, 0, insetNan, 0); }, throwsArgumentError("right", "must be finite and >= 0"));
  EXPECT_THAT([] { ViewInsets(0, 0, 0, -0.5); }, throwsArgumentError("bottom", "must be finite and >= 0"));
  EXPECT_EQ(ViewInsets(), ViewInsets::zero);
  EXPECT_EQ(ViewInsets(300, 0, 1, 2.5).toString(), "ViewInsets(left: 300.0, top: 0.0, right: 1.0, bottom: 2.5)");
}

TEST(ViewInsets, FindsTheUncoveredAreaAndItsCentre) {
  const ScreenSize view(1000, 800);
  EXPECT_EQ(ViewInsets().uncovered(view), view);
  EXPECT_EQ(ViewInsets().centerIn(view), ScreenPoint(500, 400));
  const ViewInsets sidebar(300, 100, 0, 0);
  EXPECT_EQ(sidebar.uncovered(view), ScreenSize(700, 700));
  EXPECT_EQ(sidebar.centerIn(view), ScreenPoint(650, 450));
  // A panel wider than the view: nothing is uncovered and the centre stays on the view's edge.
  const ViewInsets wide(300, 0, 0, 0);
  EXPECT_EQ(wide.uncovered(ScreenSize(200, 100)), ScreenSize(0, 100));
  EXPECT_EQ(wide.centerIn(ScreenSize(200, 100)), ScreenPoint(200, 50));
}

}  // namespace
}  // namespace tabletop
