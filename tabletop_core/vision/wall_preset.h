#pragma once
// The kinds of wall the wall tool offers, in its order; `wall` is the tool's default. A preset fixes a
// wall's sight, movement and door type:
//
//   preset      label           sight    move    door
//   wall        "Wall"          normal   normal  none
//   door        "Door"          normal   normal  door
//   secretDoor  "Secret door"   normal   normal  secret
//   seeThrough  "See-through"   none     normal  none    glass, bars, the edge of a map
//   terrain     "Terrain"       limited  none    none    walked through, seen into but not through
//   ethereal    "Ethereal"      normal   none    none    stops sight, not tokens
#include <array>
#include <optional>
#include <string>

#include "tabletop_core/vision/wall.h"
#include "tabletop_core/vision/wall_types.h"

namespace tabletop {

enum class WallPreset { wall, door, secretDoor, seeThrough, terrain, ethereal };

inline constexpr std::array<WallPreset, 6> wallPresets{WallPreset::wall,       WallPreset::door,
                                                       WallPreset::secretDoor, WallPreset::seeThrough,
                                                       WallPreset::terrain,    WallPreset::ethereal};

// "secretDoor", "WallPreset.secretDoor", "Secret door"
std::string name(WallPreset preset);
std::string toString(WallPreset preset);
std::string label(WallPreset preset);

WallSight sightOf(WallPreset preset);
WallMove moveOf(WallPreset preset);
DoorType doorOf(WallPreset preset);

// The first preset whose sight, move and door type all equal the wall's (direction and door state are not
// compared); none for a mix no preset has, such as a limited wall that stops movement.
std::optional<WallPreset> presetOf(const Wall& wall);

// The wall with the preset's sight, move and door type; the door state goes back to closed when the
// preset is no door. Id, ends and direction are kept.
Wall applyPreset(WallPreset preset, const Wall& wall);

}  // namespace tabletop
