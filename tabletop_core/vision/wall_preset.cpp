/*
 * Ties each wall preset to its identifier, display label and sight, move and door values, and
 * converts between presets and walls. The accessors, presetOf and applyPreset all read one static
 * table, so a wall written by applyPreset is recognised again by presetOf.
 */
#include "tabletop_core/vision/wall_preset.h"

namespace tabletop {

namespace {

struct PresetTraits {
  const char* name;
  const char* label;
  WallSight sight;
  WallMove move;
  DoorType door;
};

const PresetTraits& traitsOf(WallPreset preset) {
  static constexpr std::array<PresetTraits, 6> table{{
      {"wall", "Wall", WallSight::normal, WallMove::normal, DoorType::none},
      {"door", "Door", WallSight::normal, WallMove::normal, DoorType::door},
      {"secretDoor", "Secret door", WallSight::normal, WallMove::normal, DoorType::secret},
      {"seeThrough", "See-through", WallSight::none, WallMove::normal, DoorType::none},
      {"terrain", "Terrain", WallSight::limited, WallMove::none, DoorType::none},
      {"ethereal", "Ethereal", WallSight::normal, WallMove::none, DoorType::none},
  }};
  // The enumerator's value is the row number, so the rows must keep the order in which WallPreset
  // declares them: terrain has value 4 and picks the fifth row.
  return table[static_cast<std::size_t>(preset)];
}

}  // namespace

std::string name(WallPreset preset) { return traitsOf(preset).name; }
std::string toString(WallPreset preset) { return "WallPreset." + name(preset); }
std::string label(WallPreset preset) { return traitsOf(preset).label; }
WallSight sightOf(WallPreset preset) { return traitsOf(preset).sight; }
WallMove moveOf(WallPreset preset) { return traitsOf(preset).move; }
DoorType doorOf(WallPreset preset) { return traitsOf(preset).door; }

std::optional<WallPreset> presetOf(const Wall& wall) {
  for (const WallPreset preset : wallPresets) {
    const PresetTraits& traits = traitsOf(preset);
    // No two rows share the same sight, move and door type, so at most one can match and the loop
    // order does not affect the result.
    if (traits.sight == wall.sight() && traits.move == wall.move() && traits.door == wall.door()) return preset;
  }
  return std::nullopt;
}

Wall applyPreset(WallPreset preset, const Wall& wall) {
  const PresetTraits& traits = traitsOf(preset);
  return wall.copyWith({
      .sight = traits.sight,
      .move = traits.move,
      .door = traits.door,
      .doorState = traits.door == DoorType::none ? DoorState::closed : wall.doorState(),
  });
}

}  // namespace tabletop
