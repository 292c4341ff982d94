#pragma once
// The enumerations of a wall. Their order is fixed; `name` gives the value name ("limited") and
// `toString` the text form ("WallSight.limited").
#include <string>

namespace tabletop {

// How a wall affects sight. A limited wall lets sight into the space behind it but not through a second
// limited wall; a normal wall stops sight.
enum class WallSight { none, limited, normal };

// Whether a wall stops movement.
enum class WallMove { none, normal };

// Which side a wall stops sight for: a one-sided wall stops the viewers on its `left` or `right` side, as
// seen looking from its first end toward its second on the map.
enum class WallDirection { both, left, right };

// Whether a wall is a door, and whether players are shown it (a secret door is not).
enum class DoorType { none, door, secret };

// The state of a door; meaningful only for a wall whose door type is not `none`.
enum class DoorState { closed, open, locked };

std::string name(WallSight value);
std::string name(WallMove value);
std::string name(WallDirection value);
std::string name(DoorType value);
std::string name(DoorState value);
std::string toString(WallSight value);
std::string toString(WallMove value);
std::string toString(WallDirection value);
std::string toString(DoorType value);
std::string toString(DoorState value);

}  // namespace tabletop
