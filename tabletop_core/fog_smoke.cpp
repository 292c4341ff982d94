/*
 * Computes the values that animate the smoke. Scaled time is wrapped into one cycle, turned into
 * drifts for two layers, and packed with view, contrast and colours in a fixed order that the
 * reader of the array depends on.
 */
#include "tabletop_core/fog_smoke.h"

#include <algorithm>
#include <cmath>

namespace tabletop {

namespace {

struct Drift {
  double x;
  double y;
};

Drift firstLayer(double time) { return {0.96 * (time * 0.15 / 4.5), 0.28 * (time * 0.15 / 4.5)}; }
Drift secondLayer(double time) { return {-0.37 * (time * 0.08 / 4.5), 0.93 * (time * 0.08 / 4.5)}; }

double channel(std::uint32_t color, int shift) { return static_cast<double>((color >> shift) & 0xff) / 255; }

}  // namespace

double SmokeParams::wrap(double t) {
  // fmod keeps the sign of its input, so -100 stays -100 and needs one period added to become
  // 3500.
  const double r = std::fmod(t, period);
  return r < 0 ? r + period : r;
}

double SmokeParams::blend(double t) {
  const double v = std::clamp((t - (period - fade)) / fade, 0.0, 1.0);
  // Smoothstep, flat at both ends: at 3555 s, v is 0.25 and the weight 0.15625.
  return v * v * (3 - 2 * v);
}

std::array<double, 21> SmokeParams::uniforms(const SmokeInputs& in) {
  // A NaN size also fails the comparison and falls back to 70.
  const double s = in.cellSize && *in.cellSize > 0 ? *in.cellSize : 70;
  const double t = wrap(in.time * in.speed);
  const double w = blend(t);
  const Drift a = firstLayer(t);
  const Drift b = secondLayer(t);
  // Drift is linear in time, so the coming cycle runs from -60 s up to 0 during the fade and meets
  // the wrapped clock without a jump. At 3570 s it uses -30 s.
  const Drift nextA = w > 0 ? firstLayer(t - period) : a;
  const Drift nextB = w > 0 ? secondLayer(t - period) : b;
  return {in.rect.left(),
          in.rect.top(),
          in.rect.width() / in.pictureWidth,
          in.rect.height() / in.pictureHeight,
          s * 4.5,
          a.x,
          a.y,
          b.x,
          b.y,
          nextA.x,
          nextA.y,
          nextB.x,
          nextB.y,
          w,
          in.contrast,
          channel(in.lowColor, 16),
          channel(in.lowColor, 8),
          channel(in.lowColor, 0),
          channel(in.highColor, 16),
          channel(in.highColor, 8),
          channel(in.highColor, 0)};
}

std::array<double, 16> SmokeParams::pictureToWorld(const WorldRect& rect, double pictureWidth, double pictureHeight) {
  const double sx = rect.width() / pictureWidth;
  const double sy = rect.height() / pictureHeight;
  return {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, rect.left(), rect.top(), 0, 1};
}

}  // namespace tabletop
