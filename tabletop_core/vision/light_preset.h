#pragma once
// Ready-made lights, in this order. The light tool places new lights with the selected preset's radii,
// colour and animation, and a token's light controls offer the presets as token lights.
//
//   preset        label              bright  dim  colour      animation
//   off           "Off"                   0    0  none        none
//   candle        "Candle"                5    5  0xFFFF9329  torch
//   torch         "Torch"                20   20  0xFFFF9329  torch
//   lamp          "Lamp"                 15   30  0xFFFF9329  none
//   lantern       "Lantern"              30   30  0xFFFF9329  none
//   lightCantrip  "Light (cantrip)"      20   20  none        none
//   daylight      "Daylight"             60   60  none        none
#include <array>
#include <optional>
#include <string>

#include "tabletop_core/vision/token_light.h"

namespace tabletop {

enum class LightPreset { off, candle, torch, lamp, lantern, lightCantrip, daylight };

inline constexpr std::array<LightPreset, 7> lightPresets{
    LightPreset::off,     LightPreset::candle,       LightPreset::torch,    LightPreset::lamp,
    LightPreset::lantern, LightPreset::lightCantrip, LightPreset::daylight,
};

// "lightCantrip", "LightPreset.lightCantrip", "Light (cantrip)"
std::string name(LightPreset preset);
std::string toString(LightPreset preset);
std::string label(LightPreset preset);

// The preset's radii, colour and animation as a lit token light without a source.
TokenLight asTokenLight(LightPreset preset);

// The first preset whose radii equal the given ones exactly: (20, 20) is `torch`, never `lightCantrip`.
std::optional<LightPreset> lightPresetOf(double bright, double dim);
// The first preset whose radii, colour and animation all equal the light's (lit flag and source aside),
// else the preset of its radii: an untinted steady 20/20 light is `lightCantrip`, any other 20/20 `torch`.
std::optional<LightPreset> lightPresetOf(const TokenLight& light);

}  // namespace tabletop
