#include "vtt_protocol/adapters/wall_wire.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "vtt_protocol/adapters/light_wire.h"

namespace protocol {
namespace {

using base::Json;
using tabletop::DoorState;
using tabletop::DoorType;
using tabletop::Wall;

Envelope wireEvent(const std::string& json) { return Envelope::fromJson(Json::parse(json)); }

std::vector<Wall> walls(std::size_t count) {
  std::vector<Wall> out;
  for (std::size_t i = 0; i < count; ++i) {
    out.emplace_back("wall-" + std::to_string(i), tabletop::WorldPoint(0, static_cast<double>(i)),
                     tabletop::WorldPoint(10, static_cast<double>(i)));
  }
  return out;
}

TEST(WallWire, ConvertsEveryFieldBothWays) {
  const Wall door("w1", {1, 2}, {3, 4},
                  {.sight = tabletop::WallSight::limited,
                   .move = tabletop::WallMove::none,
                   .direction = tabletop::WallDirection::right,
                   .door = DoorType::secret,
                   .doorState = DoorState::locked});
  const WallDto record = WallWire::toDto(door);
  EXPECT_EQ(
      record.toJson().dump(),
      R"({"id":"w1","x1":1.0,"y1":2.0,"x2":3.0,"y2":4.0,"sight":"LIMITED","move":"NONE","direction":"RIGHT","door":"SECRET","doorState":"LOCKED"})");
  EXPECT_EQ(WallWire::toWall(WallDto::fromJson(record.toJson())), door);

  EXPECT_THROW(WallWire::toWall(WallDto("w", 0, 0, 1, 1, "normal", "NORMAL", "BOTH", "NONE", "CLOSED")),
               base::FormatError);
  EXPECT_THROW(WallWire::toWall(WallDto("w", 1, 1, 1, 1, "NORMAL", "NORMAL", "BOTH", "NONE", "CLOSED")),
               base::ArgumentError);
}

TEST(WallWire, SplitsAddsAndUpdatesIntoCommandsOfAtMostAThousand) {
  struct Case {
    std::size_t walls;
    std::vector<std::size_t> pieces;
  };
  for (const Case& c : {Case{0, {0}}, Case{1000, {1000}}, Case{1001, {1000, 1}}, Case{2500, {1000, 1000, 500}}}) {
    const auto added = walls(c.walls);
    for (const bool update : {false, true}) {
      const auto pieces =
          update ? WallWire::split(tabletop::WallUpdate(added)) : WallWire::split(tabletop::WallAdd(added));
      ASSERT_EQ(pieces.size(), c.pieces.size()) << c.walls;
      std::size_t next = 0;
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        const WireCommand command = WallWire::command(*pieces[i]);
        EXPECT_EQ(command.type, update ? "WALL_UPDATE" : "WALL_ADD");
        ASSERT_EQ(command.payload["walls"].size(), c.pieces[i]);
        for (const Json& wall : command.payload["walls"]) EXPECT_EQ(wall["id"], added[next++].id());
      }
    }
  }
  std::vector<std::string> ids;
  for (int i = 0; i < 5000; ++i) ids.push_back("wall-" + std::to_string(i));
  const auto removes = WallWire::split(tabletop::WallRemove(ids));
  ASSERT_EQ(removes.size(), 1u);
  const WireCommand remove = WallWire::command(*removes[0]);
  EXPECT_EQ(remove.type, "WALL_REMOVE");
  EXPECT_EQ(remove.payload["ids"].size(), 5000u);
}

TEST(WallWire, BuildsTheDoorCommand) {
  const WireCommand command =
      WallWire::doorCommand(Wall("w1", {0, 0}, {1, 0}, {.door = DoorType::door}), DoorState::open);
  EXPECT_EQ(command.type, "DOOR_SET");
  EXPECT_EQ(command.payload.dump(), R"({"id":"w1","state":"OPEN"})");
}

TEST(WallWire, TurnsWallEventsIntoEdits) {
  const std::string wall =
      R"({"id":"w1","x1":0,"y1":0,"x2":5,"y2":0,"sight":"NORMAL","move":"NORMAL","direction":"BOTH","door":"DOOR","doorState":"CLOSED"})";
  const auto added =
      WallWire::edit(wireEvent(R"({"kind":"event","seq":1,"type":"WALLS_ADDED","payload":{"walls":[)" + wall + "]}}"));
  ASSERT_TRUE(added);
  const tabletop::WallList after = added->applyTo(tabletop::WallList());
  ASSERT_EQ(after->size(), 1u);
  EXPECT_EQ((*after)[0].door(), DoorType::door);

  const auto updated = WallWire::edit(wireEvent(R"({"kind":"event","type":"WALLS_UPDATED","payload":{}})"));
  ASSERT_TRUE(dynamic_cast<const tabletop::WallUpdate*>(updated.get()));
  EXPECT_TRUE(dynamic_cast<const tabletop::WallUpdate*>(updated.get())->records().empty());

  const auto removed = WallWire::edit(wireEvent(R"({"kind":"event","type":"WALLS_REMOVED"})"));
  ASSERT_TRUE(dynamic_cast<const tabletop::WallRemove*>(removed.get()));
  EXPECT_TRUE(dynamic_cast<const tabletop::WallRemove*>(removed.get())->ids().empty());

  const Envelope moved = wireEvent(R"({"kind":"event","type":"TOKEN_MOVED","payload":{"walls":[]}})");
  EXPECT_FALSE(WallWire::edit(moved));
  EXPECT_FALSE(LightWire::edit(moved));
  EXPECT_THROW(WallWire::edit(wireEvent(R"({"kind":"event","type":"WALLS_REMOVED","payload":{"ids":[1]}})")),
               base::TypeError);
}

}  // namespace
}  // namespace protocol
