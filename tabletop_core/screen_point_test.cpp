#include "tabletop_core/screen_point.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "testing/error_matchers.h"

namespace tabletop {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

using testing_support::throwsArgumentError;

TEST(ScreenPoint, ArithmeticAndDistance) {
  EXPECT_EQ(ScreenPoint(1, 2) + ScreenOffset(3, 4), ScreenPoint(4, 6));
  EXPECT_EQ(ScreenPoint(4, 6) - ScreenPoint(1, 2), ScreenOffset(3, 4));
  EXPECT_EQ(ScreenOffset(3, 4) - ScreenOffset(1, 1) + ScreenOffset(0, 1), ScreenOffset(2, 4));
  EXPECT_EQ(ScreenOffset(3, 4) * -1, ScreenOffset(-3, -4));
  EXPECT_DOUBLE_EQ(ScreenPoint(1, 2).distanceTo({4, 6}), 5);
  EXPECT_EQ(ScreenPoint(1, 2).toString(), "ScreenPoint(1.0, 2.0)");
  EXPECT_EQ(ScreenOffset(0.5, -2).toString(), "ScreenOffset(0.5, -2.0)");
}

TEST(ScreenSize, ChecksWidthThenHeight) {
  EXPECT_EQ(ScreenSize(0, 0), ScreenSize::zero);
  EXPECT_EQ(ScreenSize(1280, 800).center(), ScreenPoint(640, 400));
  EXPECT_EQ(ScreenSize(1280, 800).toString(), "ScreenSize(1280.0, 800.0)");
  EXPECT_THAT([] { ScreenSize(-1, 0); }, throwsArgumentError("width", "must be finite and >= 0", "-1.0"));
  EXPECT_THAT([] { ScreenSize(5, nan); }, throwsArgumentError("height", "must be finite and >= 0"));
  EXPECT_THAT([] { ScreenSize(inf, -1); }, throwsArgumentError("width", "must be finite and >= 0"));
}

}  // namespace
}  // namespace tabletop
