/*
 * Keeps the presets' values in one table and answers from it in both directions. Names, labels and
 * token lights are read from a preset's row, while the reverse lookups scan `lightPresets` in
 * order and compare rows with the given light.
 */
#include "tabletop_core/vision/light_preset.h"

#include <cstdint>

namespace tabletop {

namespace {

constexpr std::uint32_t flameColor = 0xFFFF9329;  // opaque; red 255, green 147, blue 41

struct PresetLight {
  const char* name;
  const char* label;
  double bright;
  double dim;
  std::optional<std::uint32_t> color;
  LightAnimation animation;
};

// The enumerator's value is the row index, so rows must stay in the order of `LightPreset`; a new
// preset needs a row here, an entry in `lightPresets` and larger array sizes. The table is static,
// so the returned reference stays valid.
const PresetLight& lightOf(LightPreset preset) {
  static const std::array<PresetLight, 7> table{{
      {"off", "Off", 0, 0, std::nullopt, LightAnimation::none},
      {"candle", "Candle", 5, 5, flameColor, LightAnimation::torch},
      {"torch", "Torch", 20, 20, flameColor, LightAnimation::torch},
      {"lamp", "Lamp", 15, 30, flameColor, LightAnimation::none},
      {"lantern", "Lantern", 30, 30, flameColor, LightAnimation::none},
      {"lightCantrip", "Light (cantrip)", 20, 20, std::nullopt, LightAnimation::none},
      {"daylight", "Daylight", 60, 60, std::nullopt, LightAnimation::none},
  }};
  return table[static_cast<std::size_t>(preset)];
}

}  // namespace

std::string name(LightPreset preset) { return lightOf(preset).name; }
std::string toString(LightPreset preset) { return "LightPreset." + name(preset); }
std::string label(LightPreset preset) { return lightOf(preset).label; }

TokenLight asTokenLight(LightPreset preset) {
  const PresetLight& light = lightOf(preset);
  return TokenLight({.bright = light.bright, .dim = light.dim, .color = light.color, .animation = light.animation});
}

// Radii are compared exactly, so 20.5/20 matches nothing. The order settles ties: 20/20 fits
// `torch` before `lightCantrip`.
std::optional<LightPreset> lightPresetOf(double bright, double dim) {
  for (const LightPreset preset : lightPresets) {
    if (lightOf(preset).bright == bright && lightOf(preset).dim == dim) return preset;
  }
  return std::nullopt;
}

// The full match runs first because radii alone can never yield `lightCantrip`. An untinted,
// pulsing 20/20 light fits no row fully and falls back to `torch`.
std::optional<LightPreset> lightPresetOf(const TokenLight& light) {
  for (const LightPreset preset : lightPresets) {
    const PresetLight& p = lightOf(preset);
    if (p.bright == light.bright() && p.dim == light.dim() && p.color == light.color() &&
        p.animation == light.animation()) {
      return preset;
    }
  }
  return lightPresetOf(light.bright(), light.dim());
}

}  // namespace tabletop
