/*
 * Checks what a placed light refuses, how it stores its facing, which directions a cone takes in,
 * what a copy keeps and how the text reads. Several constructor cases are wrong in two ways at
 * once, so the error that comes out also fixes the order of the checks. Copies and text are tested
 * through the same constructor, so they show normalised facings.
 */
#include "tabletop_core/vision/placed_light.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "testing/error_matchers.h"

namespace tabletop {
namespace {

using testing_support::throwsArgumentError;

TEST(PlacedLight, ChecksPositionThenRadiiThenAngle) {
  EXPECT_THAT(
      [] {
        // The radius is bad too, so this error proves the position is checked first.
        PlacedLight("l", {NAN, 0}, -1, 0);
      },
      throwsArgumentError("position", "must be finite", "WorldPoint(NaN, 0.0)"));
  EXPECT_THAT(
      [] {
        // An angle of 0 is also invalid, but the radii are reported before it.
        PlacedLight("l", {0, 0}, -1, 0, {.angle = 0});
      },
      throwsArgumentError("radii must be ≥ 0: -1.0, 0.0"));
  EXPECT_THAT([] { PlacedLight("l", {0, 0}, -5, 10); }, throwsArgumentError("radii must be ≥ 0: -5.0, 10.0"));
  EXPECT_THAT([] { PlacedLight("l", {0, 0}, 0, NAN); }, throwsArgumentError("radii must be ≥ 0: 0.0, NaN"));
  // Covers the excluded lower end, a value past 360, a negative and NaN, which fails both
  // comparisons.
  for (const double angle : {0.0, 360.5, -10.0, double(NAN)}) {
    EXPECT_THAT(
        [angle] {
          PlacedLight("l", {0, 0}, 0, 0, {.angle = angle});
        },
        throwsArgumentError("angle", "must be in (0, 360]"));
  }
  EXPECT_THAT(
      [] {
        PlacedLight("l", {0, 0}, 0, 0, {.rotation = INFINITY});
      },
      throwsArgumentError("rotation", "must be finite", "Infinity"));
  EXPECT_EQ(PlacedLight("l", {0, 0}, 0, 0, {.angle = 0.001}).angle(), 0.001);
  EXPECT_THAT(
      [] {
        // The kept bright radius of 1 appears in the message beside the changed dim radius.
        PlacedLight("l", {0, 0}, 1, 1).copyWith({.dim = -2});
      },
      throwsArgumentError("radii must be ≥ 0: 1.0, -2.0"));
}

TEST(PlacedLight, StoresTheFacingInOneTurn) {
  const auto stored = [](double rotation) { return PlacedLight("l", {0, 0}, 1, 1, {.rotation = rotation}).rotation(); };
  EXPECT_EQ(stored(-90), 270);
  EXPECT_EQ(stored(720), 0);
  EXPECT_EQ(stored(450), 90);
  EXPECT_EQ(stored(359.5), 359.5);
  // -1e-14 + 360 rounds to exactly 360, which must wrap to 0 to stay below a full turn.
  EXPECT_EQ(stored(-1e-14), 0);
  for (const double whole : {-0.0, -360.0, -720.0}) {
    // `==` treats -0.0 and 0.0 as equal, so the sign bit is tested, and then the text, where a
    // minus would show.
    EXPECT_FALSE(std::signbit(stored(whole))) << whole;
    EXPECT_EQ(PlacedLight("l", {0, 0}, 1, 1, {.rotation = whole}).toString(),
              "PlacedLight(l, WorldPoint(0.0, 0.0), 1.0/1.0, 360.0° at 0.0°, on)");
  }
}

TEST(PlacedLight, TestsCones) {
  struct Case {
    double dx, dy, angle, rotation;
    bool inside;
  };
  // (1, 1) bears 45°, exactly half of 90, while (1, 1.01) bears about 45.3° and falls out. In the
  // last row atan2 gives -180 instead of 180; the difference of -360 wraps to 0, so the point
  // still counts as straight ahead.
  const Case cases[] = {
      {1, 1, 90, 0, true},       // on the edge
      {1, 1.01, 90, 0, false},   //
      {0, 0, 90, 0, true},       // the centre
      {-1, 0, 90, 0, false},     // straight behind
      {-1, 0, 360, 0, true},     // a full circle
      {0, -1, 10, 270, true},    // facing up the map
      {0, -1, 10, -90, true},    // the same facing unnormalised
      {1, 0, 20, 350, true},     // across the 0° line
      {0, 1, 20, 350, false},    //
      {-1, -0.0, 2, 180, true},  // behind, by atan2 of a negative zero
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlacedLight::inCone(c.dx, c.dy, c.angle, c.rotation), c.inside)
        << c.dx << ", " << c.dy << " in " << c.angle << " at " << c.rotation;
  }
}

TEST(PlacedLight, CopiesEveryFieldButIdAndDarkness) {
  // Starts from a darkness because the flag defaults to false, so a copy that lost it would be
  // noticed.
  const PlacedLight darkness("d", {10, 20}, 15, 0, {.color = 0xFF000000, .darkness = true});
  const PlacedLight moved = darkness.copyWith({.position = WorldPoint(1, 2),
                                               .angle = 90,
                                               .rotation = -45,
                                               .enabled = false,
                                               .animation = LightAnimation::pulse});
  EXPECT_EQ(moved.id(), "d");
  EXPECT_TRUE(moved.darkness());
  EXPECT_EQ(moved.position(), WorldPoint(1, 2));
  EXPECT_EQ(moved.rotation(), 315);
  EXPECT_FALSE(moved.enabled());
  // The change set named no color, so the tint is kept.
  EXPECT_EQ(moved.color(), 0xFF000000u);
  EXPECT_EQ(moved.animation(), LightAnimation::pulse);
  // The outer optional is set and the inner one empty, which removes the tint instead of keeping
  // it.
  EXPECT_EQ(moved.copyWith({.color = std::optional<std::uint32_t>()}).color(), std::nullopt);
  EXPECT_EQ(moved.copyWith({.color = 0xFF102030u}).color(), 0xFF102030u);
  EXPECT_EQ(darkness.copyWith({}), darkness);
  // Equal lights must hash alike to work as keys in unordered containers.
  EXPECT_EQ(std::hash<PlacedLight>{}(darkness.copyWith({})), std::hash<PlacedLight>{}(darkness));
  EXPECT_NE(darkness.copyWith({.color = std::optional<std::uint32_t>()}), darkness);
}

TEST(PlacedLight, WritesItsText) {
  EXPECT_EQ(PlacedLight("light-1", {0, 0}, 20, 20).toString(),
            "PlacedLight(light-1, WorldPoint(0.0, 0.0), 20.0/20.0, 360.0° at 0.0°, on)");
  // The facing given as -90 reads 270.0, since the text uses the stored value.
  EXPECT_EQ(
      PlacedLight("d", {1.5, 2}, 10, 5, {.angle = 60, .rotation = -90, .enabled = false, .darkness = true}).toString(),
      "PlacedLight(d, WorldPoint(1.5, 2.0), 10.0/5.0, 60.0° at 270.0°, off, darkness)");
}

}  // namespace
}  // namespace tabletop
