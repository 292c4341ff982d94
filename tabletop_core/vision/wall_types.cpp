/*
 * Turns the wall and door enumerations into text. Each `toString` puts the type's name and a dot
 * before what the matching `name` overload returns, so both forms change together.
 */
#include "tabletop_core/vision/wall_types.h"

namespace tabletop {

std::string name(WallSight value) {
  switch (value) {
    case WallSight::none:
      return "none";
    case WallSight::limited:
      return "limited";
    case WallSight::normal:
      return "normal";
  }
  // Reached only by a value outside the enumerators, such as one cast from a number. With no
  // `default` above, compilers can still warn when a new enumerator lacks its case.
  return "normal";
}

std::string name(WallMove value) { return value == WallMove::none ? "none" : "normal"; }

std::string name(WallDirection value) {
  switch (value) {
    case WallDirection::both:
      return "both";
    case WallDirection::left:
      return "left";
    case WallDirection::right:
      return "right";
  }
  return "both";
}

std::string name(DoorType value) {
  switch (value) {
    case DoorType::none:
      return "none";
    case DoorType::door:
      return "door";
    case DoorType::secret:
      return "secret";
  }
  return "none";
}

std::string name(DoorState value) {
  switch (value) {
    case DoorState::closed:
      return "closed";
    case DoorState::open:
      return "open";
    case DoorState::locked:
      return "locked";
  }
  return "closed";
}

// The argument's enum type picks the overload: `DoorState::locked` goes through `name(DoorState)`
// and gives "DoorState.locked".
std::string toString(WallSight value) { return "WallSight." + name(value); }
std::string toString(WallMove value) { return "WallMove." + name(value); }
std::string toString(WallDirection value) { return "WallDirection." + name(value); }
std::string toString(DoorType value) { return "DoorType." + name(value); }
std::string toString(DoorState value) { return "DoorState." + name(value); }

}  // namespace tabletop
