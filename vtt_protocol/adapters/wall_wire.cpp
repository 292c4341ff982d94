#include "vtt_protocol/adapters/wall_wire.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/json_list.h"
#include "base/json_read.h"

namespace protocol {

namespace {

using tabletop::Wall;

template <class E, std::size_t N>
E valueOf(const std::array<WireName<E>, N>& names, std::string_view field, const std::string& text) {
  if (const auto value = fromWire(names, text)) return *value;
  throw base::FormatError("Not a wall: " + std::string(field) + " " + text);
}

template <class E, std::size_t N>
std::string textOf(const std::array<WireName<E>, N>& names, E value) {
  return std::string(wireText(names, value));
}

base::Json wallRecords(const std::vector<Wall>& walls) {
  base::Json list = base::Json::array();
  for (const Wall& wall : walls) list.push_back(WallWire::toDto(wall).toJson());
  return list;
}

std::vector<Wall> wallsOf(const base::Json* payload) {
  std::vector<Wall> walls;
  for (const WallDto& record : WallDto::listIn(payload)) walls.push_back(WallWire::toWall(record));
  return walls;
}

// Consecutive pieces of at most the command size, in order.
template <class Edit>
std::vector<WallWire::EditPtr> pieces(const std::vector<Wall>& walls) {
  std::vector<WallWire::EditPtr> out;
  for (std::size_t start = 0; start < walls.size(); start += WallWire::maxWallsPerCommand) {
    const std::size_t end = std::min(walls.size(), start + WallWire::maxWallsPerCommand);
    out.push_back(std::make_shared<const Edit>(std::vector<Wall>(walls.begin() + static_cast<std::ptrdiff_t>(start),
                                                                 walls.begin() + static_cast<std::ptrdiff_t>(end))));
  }
  return out;
}

}  // namespace

Wall WallWire::toWall(const WallDto& record) {
  return Wall(record.id(), {record.x1(), record.y1()}, {record.x2(), record.y2()},
              {.sight = valueOf(wallSightNames, "sight", record.sight()),
               .move = valueOf(wallMoveNames, "move", record.move()),
               .direction = valueOf(wallDirectionNames, "direction", record.direction()),
               .door = valueOf(doorTypeNames, "door", record.door()),
               .doorState = valueOf(doorStateNames, "doorState", record.doorState())});
}

WallDto WallWire::toDto(const Wall& wall) {
  return WallDto(wall.id(), wall.a().x(), wall.a().y(), wall.b().x(), wall.b().y(),
                 textOf(wallSightNames, wall.sight()), textOf(wallMoveNames, wall.move()),
                 textOf(wallDirectionNames, wall.direction()), textOf(doorTypeNames, wall.door()),
                 textOf(doorStateNames, wall.doorState()));
}

std::vector<WallWire::EditPtr> WallWire::split(const tabletop::WallEdit& edit) {
  if (const auto* add = dynamic_cast<const tabletop::WallAdd*>(&edit)) {
    if (add->records().size() > maxWallsPerCommand) return pieces<tabletop::WallAdd>(add->records());
    return {std::make_shared<const tabletop::WallAdd>(*add)};
  }
  if (const auto* update = dynamic_cast<const tabletop::WallUpdate*>(&edit)) {
    if (update->records().size() > maxWallsPerCommand) return pieces<tabletop::WallUpdate>(update->records());
    return {std::make_shared<const tabletop::WallUpdate>(*update)};
  }
  if (const auto* remove = dynamic_cast<const tabletop::WallRemove*>(&edit)) {
    return {std::make_shared<const tabletop::WallRemove>(*remove)};
  }
  throw base::ArgumentError("edit", "is not a wall add, update or remove", edit.toString());
}

WireCommand WallWire::command(const tabletop::WallEdit& edit) {
  if (const auto* add = dynamic_cast<const tabletop::WallAdd*>(&edit)) {
    return {"WALL_ADD", base::Json{{"walls", wallRecords(add->records())}}};
  }
  if (const auto* update = dynamic_cast<const tabletop::WallUpdate*>(&edit)) {
    return {"WALL_UPDATE", base::Json{{"walls", wallRecords(update->records())}}};
  }
  if (const auto* remove = dynamic_cast<const tabletop::WallRemove*>(&edit)) {
    return {"WALL_REMOVE", base::Json{{"ids", remove->ids()}}};
  }
  throw base::ArgumentError("edit", "is not a wall add, update or remove", edit.toString());
}

WireCommand WallWire::doorCommand(const Wall& wall, tabletop::DoorState state) {
  return {"DOOR_SET", base::Json{{"id", wall.id()}, {"state", textOf(doorStateNames, state)}}};
}

WallWire::EditPtr WallWire::edit(const Envelope& envelope) {
  if (!envelope.type()) return nullptr;
  const std::string& type = *envelope.type();
  const base::Json* payload = envelope.payload();
  if (type == "WALLS_ADDED") return std::make_shared<const tabletop::WallAdd>(wallsOf(payload));
  if (type == "WALLS_UPDATED") return std::make_shared<const tabletop::WallUpdate>(wallsOf(payload));
  if (type == "WALLS_REMOVED") {
    return std::make_shared<const tabletop::WallRemove>(payload ? base::readStrings(*payload, "ids")
                                                                : std::vector<std::string>());
  }
  return nullptr;
}

}  // namespace protocol
