/*
 * Checks the JSON form of a wall: an exact round trip, which error wins when a record is wrong,
 * and how lists are found in a payload. The cases start from one valid record and change a single
 * key at a time where they can.
 */
#include "vtt_protocol/wall_dto.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace protocol {
namespace {

using base::Json;

// Spelled exactly as toJson dumps it, keys in order and numbers with a fraction, so that a dump
// can be compared with it directly.
constexpr const char* door =
    R"({"id":"w1","x1":0.0,"y1":0.5,"x2":70.0,"y2":0.5,"sight":"LIMITED","move":"NONE","direction":"LEFT","door":"SECRET","doorState":"LOCKED"})";

TEST(WallDto, ReadsAndWritesAllTenKeysInOrder) {
  const WallDto wall = WallDto::fromJson(Json::parse(door));
  EXPECT_EQ(wall.sight(), "LIMITED");
  EXPECT_EQ(wall.doorState(), "LOCKED");
  EXPECT_EQ(wall.x2(), 70);
  EXPECT_EQ(wall.toJson().dump(), door);
  // Integers read as numbers and are written with a fraction.
  Json whole = Json::parse(door);
  whole["x2"] = 70;
  EXPECT_EQ(WallDto::fromJson(whole).toJson().dump(), door);
}

TEST(WallDto, RefusesUnknownTextsAfterTheTypesOfTheKeysBeforeThem) {
  Json lower = Json::parse(door);
  // This is the log name from the table, not the wire text "NORMAL", so it must be refused.
  lower["sight"] = "normal";
  EXPECT_THROW(
      {
        try {
          WallDto::fromJson(lower);
        } catch (const base::FormatError& error) {
          // A search from the end limited to position 0 can match only at the start, so a result
          // of 0 means the message begins with this text.
          EXPECT_EQ(std::string(error.what()).rfind("Not a wall: {\"id\":\"w1\"", 0), 0u) << error.what();
          // Thrown again so that the surrounding EXPECT_THROW still sees it.
          throw;
        }
      },
      base::FormatError);
  lower["id"] = 5;  // the id is read before the texts are checked
  EXPECT_THROW(WallDto::fromJson(lower), base::TypeError);
  for (const char* key : {"move", "direction", "door", "doorState"}) {
    Json bad = Json::parse(door);
    bad[key] = "OPEN_WIDE";
    EXPECT_THROW(WallDto::fromJson(bad), base::FormatError) << key;
  }
  Json missing = Json::parse(door);
  missing.erase("y2");
  EXPECT_THROW(WallDto::fromJson(missing), base::TypeError);
}

TEST(WallDto, ListsAreReadFromWallsOnly) {
  EXPECT_TRUE(WallDto::listIn(nullptr).empty());
  const Json noWalls = Json::parse(R"({"ids":["w1"]})");
  EXPECT_TRUE(WallDto::listIn(&noWalls).empty());
  // The same record twice gives two walls: repeated ids are not merged.
  const Json payload = Json::parse(std::string(R"({"walls":[)") + door + "," + door + "]}");
  EXPECT_EQ(WallDto::listIn(&payload).size(), 2u);
  const Json notObjects = Json::parse(R"({"walls":[1]})");
  EXPECT_THROW(WallDto::listIn(&notObjects), base::TypeError);
}

}  // namespace
}  // namespace protocol
