#pragma once
// The arithmetic behind the fog layer's animated smoke: the float parameters of its fragment program.
// The time wraps every hour; during the last minute before the wrap a second set of drifts, belonging to
// the coming cycle, fades in so the smoke never jumps.
//
//   auto values = SmokeParams::uniforms({.rect = view, .cellSize = 70, .highColor = 0xff2a3038, ...});
#include <array>
#include <cstdint>
#include <optional>

#include "tabletop_core/world_rect.h"

namespace tabletop {

// What the smoke picture covers and how it looks. Colours are 32-bit ARGB; their alpha is not used.
struct SmokeInputs {
  WorldRect rect = WorldRect::fromLTWH(0, 0, 1, 1);  // the world rectangle the picture covers
  std::optional<double> cellSize;                    // none or not above 0: 70
  std::uint32_t highColor = 0;
  std::uint32_t lowColor = 0;
  double pictureWidth = 1;  // pixels
  double pictureHeight = 1;
  double contrast = 1;
  double speed = 1;
  double time = 0;  // seconds
};

struct SmokeParams {
  static constexpr double period = 3600;  // seconds before the animation time wraps
  static constexpr double fade = 60;      // seconds over which the next cycle fades in

  // The 21 program parameters: origin (2), world units per pixel (2), smoke scale, two pairs of layer
  // drifts, the next cycle's two pairs, their weight, contrast, low colour (3), high colour (3).
  static std::array<double, 21> uniforms(const SmokeInputs& inputs);
  // The column-major 4 × 4 matrix that maps picture pixels onto the world rectangle.
  static std::array<double, 16> pictureToWorld(const WorldRect& rect, double pictureWidth, double pictureHeight);
  // 0 up to 3540 s, rising smoothly to 1 at 3600 s.
  static double blend(double t);
  // t modulo 3600, non-negative.
  static double wrap(double t);
};

}  // namespace tabletop
