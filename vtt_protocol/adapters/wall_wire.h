#pragma once
// Walls and doors between the table (`Wall` and its edits) and the realtime session: records, the WALL_ADD,
// WALL_UPDATE, WALL_REMOVE and DOOR_SET commands, and the WALLS_ADDED, WALLS_UPDATED and WALLS_REMOVED
// events. Stateless.
//
//   for (const auto& piece : WallWire::split(WallAdd(walls))) send(WallWire::command(*piece));
//   if (auto edit = WallWire::edit(event)) confirmed = edit->applyTo(confirmed);
#include <cstddef>
#include <memory>
#include <vector>

#include "tabletop_core/vision/wall.h"
#include "tabletop_core/vision/wall_edit.h"
#include "vtt_protocol/envelope.h"
#include "vtt_protocol/wall_dto.h"

namespace protocol {

class WallWire final {
 public:
  WallWire() = delete;

  using EditPtr = std::shared_ptr<const tabletop::WallEdit>;

  // The most walls one command carries.
  static constexpr std::size_t maxWallsPerCommand = 1000;

  // Throws base::FormatError "Not a wall: " for an enumeration text outside the wire texts (the record
  // reader refuses those first), and the wall constructor's base::ArgumentError for equal ends.
  static tabletop::Wall toWall(const WallDto& record);
  static WallDto toDto(const tabletop::Wall& wall);

  // Pieces of at most `maxWallsPerCommand` walls, in order, for an add or an update; any other edit, a
  // remove of any size included, alone.
  static std::vector<EditPtr> split(const tabletop::WallEdit& edit);
  // WALL_ADD {"walls"}, WALL_UPDATE {"walls"} or WALL_REMOVE {"ids"}. Throws base::ArgumentError for a
  // coordinate that is not finite.
  static WireCommand command(const tabletop::WallEdit& edit);
  // DOOR_SET {"id", "state"}: the wall's door set to `state`.
  static WireCommand doorCommand(const tabletop::Wall& wall, tabletop::DoorState state);

  // The edit of a WALLS_ADDED, WALLS_UPDATED or WALLS_REMOVED event (no payload or no list: an edit of
  // nothing); null for every other type. Throws the record readers' errors and those of `toWall`.
  static EditPtr edit(const Envelope& envelope);
};

}  // namespace protocol
