/*
 * Pins the position and value of each smoke parameter, then the behaviour around the hourly wrap.
 * One shared input builder varies just the time, and tests change single fields on a copy.
 */
#include "tabletop_core/fog_smoke.h"

#include <gtest/gtest.h>

namespace tabletop {
namespace {

// The picture is 400 × 200 pixels over an 800 × 600 world area, giving different scales of 2 and 3
// so that swapped axes show up.
SmokeInputs inputs(double time) {
  return {.rect = WorldRect::fromLTWH(100, 200, 800, 600),
          .cellSize = 50,
          .highColor = 0x102a3038,
          .lowColor = 0xff0a0b0c,
          .pictureWidth = 400,
          .pictureHeight = 200,
          .contrast = 0.7,
          .speed = 1,
          .time = time};
}

TEST(SmokeParams, LaysOutTheViewAndColours) {
  const auto u = SmokeParams::uniforms(inputs(0));
  EXPECT_EQ(u[0], 100);
  EXPECT_EQ(u[1], 200);
  EXPECT_EQ(u[2], 2);
  EXPECT_EQ(u[3], 3);
  EXPECT_EQ(u[4], 225);
  // At time zero all the drifts and the fade weight vanish.
  for (int i = 5; i <= 13; ++i) EXPECT_EQ(u[i], 0) << i;
  EXPECT_EQ(u[14], 0.7);
  EXPECT_DOUBLE_EQ(u[15], 10.0 / 255);
  EXPECT_DOUBLE_EQ(u[16], 11.0 / 255);
  EXPECT_DOUBLE_EQ(u[17], 12.0 / 255);
  EXPECT_DOUBLE_EQ(u[18], 42.0 / 255);  // the alpha byte is ignored
  EXPECT_DOUBLE_EQ(u[19], 48.0 / 255);
  EXPECT_DOUBLE_EQ(u[20], 56.0 / 255);
}

TEST(SmokeParams, FallsBackToTheDefaultCellSize) {
  for (std::optional<double> size : {std::optional<double>(), std::optional<double>(0), std::optional<double>(-5)}) {
    SmokeInputs in = inputs(0);
    in.cellSize = size;
    // 70 × 4.5 = 315, for a missing, zero or negative size alike.
    EXPECT_EQ(SmokeParams::uniforms(in)[4], 315);
  }
}

TEST(SmokeParams, FadesInTheNextCycleBeforeTheWrap) {
  const auto before = SmokeParams::uniforms(inputs(100));
  EXPECT_DOUBLE_EQ(before[5], 0.96 * 100 * 0.15 / 4.5);
  EXPECT_DOUBLE_EQ(before[8], 0.93 * 100 * 0.08 / 4.5);
  // Outside the fade the next cycle's drifts repeat the current ones.
  EXPECT_EQ(before[9], before[5]);
  EXPECT_EQ(before[12], before[8]);
  EXPECT_EQ(before[13], 0);

  const auto fading = SmokeParams::uniforms(inputs(3570));
  // 3570 s is halfway through the last minute, where the curve gives exactly one half.
  EXPECT_DOUBLE_EQ(fading[13], 0.5);
  EXPECT_DOUBLE_EQ(fading[5], 0.96 * 3570 * 0.15 / 4.5);
  EXPECT_DOUBLE_EQ(fading[9], 0.96 * -30 * 0.15 / 4.5);
  EXPECT_DOUBLE_EQ(fading[11], -0.37 * -30 * 0.08 / 4.5);

  const auto wrapped = SmokeParams::uniforms(inputs(3600));
  EXPECT_EQ(wrapped[5], 0);
  EXPECT_EQ(wrapped[13], 0);

  // Speed is applied before wrapping: 1785 × 2 lands on the same 3570 s.
  SmokeInputs fast = inputs(1785);
  fast.speed = 2;
  EXPECT_DOUBLE_EQ(SmokeParams::uniforms(fast)[13], 0.5);
}

TEST(SmokeParams, WrapAndBlend) {
  EXPECT_EQ(SmokeParams::wrap(3700), 100);
  EXPECT_EQ(SmokeParams::wrap(-100), 3500);
  EXPECT_EQ(SmokeParams::blend(3540), 0);
  EXPECT_EQ(SmokeParams::blend(10), 0);
  // Blend itself does not wrap, so it reaches 1 here, whereas the parameters at 3600 s have
  // already returned to 0.
  EXPECT_EQ(SmokeParams::blend(3600), 1);
  EXPECT_DOUBLE_EQ(SmokeParams::blend(3555), 0.25 * 0.25 * 2.5);
}

TEST(SmokeParams, PictureToWorldMapsPixelsOntoTheRect) {
  const auto m = SmokeParams::pictureToWorld(WorldRect::fromLTWH(100, 200, 800, 600), 400, 200);
  // The translation sits in elements 12 and 13, as column-major order requires.
  EXPECT_EQ(m, (std::array<double, 16>{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 100, 200, 0, 1}));
}

}  // namespace
}  // namespace tabletop
