#pragma once
// One wall or door segment as the realtime session carries it, in "walls" lists of commands, events and the
// snapshot. The record keeps the wire form: its enumerations are the wire texts, which the reader checks.
#include <array>
#include <string>
#include <vector>

#include "base/json.h"
#include "tabletop_core/vision/wall_types.h"
#include "vtt_protocol/wire_enum.h"

namespace protocol {

// The wire texts of the wall enumerations, which the reader accepts and WallWire converts.
inline constexpr std::array<WireName<tabletop::WallSight>, 3> wallSightNames{{
    {tabletop::WallSight::none, "NONE", "none"},
    {tabletop::WallSight::limited, "LIMITED", "limited"},
    {tabletop::WallSight::normal, "NORMAL", "normal"},
}};
inline constexpr std::array<WireName<tabletop::WallMove>, 2> wallMoveNames{{
    {tabletop::WallMove::none, "NONE", "none"},
    {tabletop::WallMove::normal, "NORMAL", "normal"},
}};
inline constexpr std::array<WireName<tabletop::WallDirection>, 3> wallDirectionNames{{
    {tabletop::WallDirection::both, "BOTH", "both"},
    {tabletop::WallDirection::left, "LEFT", "left"},
    {tabletop::WallDirection::right, "RIGHT", "right"},
}};
inline constexpr std::array<WireName<tabletop::DoorType>, 3> doorTypeNames{{
    {tabletop::DoorType::none, "NONE", "none"},
    {tabletop::DoorType::door, "DOOR", "door"},
    {tabletop::DoorType::secret, "SECRET", "secret"},
}};
inline constexpr std::array<WireName<tabletop::DoorState>, 3> doorStateNames{{
    {tabletop::DoorState::closed, "CLOSED", "closed"},
    {tabletop::DoorState::open, "OPEN", "open"},
    {tabletop::DoorState::locked, "LOCKED", "locked"},
}};

class WallDto {
 public:
  WallDto(std::string id, double x1, double y1, double x2, double y2, std::string sight, std::string move,
          std::string direction, std::string door, std::string doorState);

  // Reads "id", "x1", "y1", "x2", "y2" (TypeError when missing or of another type), then the five
  // enumeration texts in order; the first outside its wire texts (exact case) is a FormatError "Not a wall: "
  // with the record.
  static WallDto fromJson(const base::Json& json);
  // The records of the payload's "walls" list in order; none for no payload or no list.
  static std::vector<WallDto> listIn(const base::Json* payload);
  // All ten keys; a coordinate that is not finite is an ArgumentError.
  base::Json toJson() const;

  const std::string& id() const { return _id; }
  // The first end (x1, y1) and the second (x2, y2), in world units.
  double x1() const { return _x1; }
  double y1() const { return _y1; }
  double x2() const { return _x2; }
  double y2() const { return _y2; }
  const std::string& sight() const { return _sight; }
  const std::string& move() const { return _move; }
  const std::string& direction() const { return _direction; }
  const std::string& door() const { return _door; }
  const std::string& doorState() const { return _doorState; }

 private:
  std::string _id;
  double _x1;
  double _y1;
  double _x2;
  double _y2;
  std::string _sight;
  std::string _move;
  std::string _direction;
  std::string _door;
  std::string _doorState;
};

}  // namespace protocol
