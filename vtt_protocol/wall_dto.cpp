/*
 * Reads and writes wall records as JSON, holding the five enumerated values as their wire texts
 * instead of enum values. Only fromJson checks those texts, against the tables in the header; the
 * constructor and toJson pass them on as given. listIn applies fromJson to each record of a
 * payload.
 */
#include "vtt_protocol/wall_dto.h"

#include <string_view>

#include "base/errors.h"
#include "base/json_list.h"
#include "base/json_read.h"

namespace protocol {

namespace {

// Uses fromWire purely as a membership test: the enum value it finds is dropped and the text
// itself returned. A missing key or a value that is not a string has already thrown in readString,
// before the table is searched.
template <class E, std::size_t N>
std::string checkedText(const base::Json& json, std::string_view key, const std::array<WireName<E>, N>& names) {
  std::string text = base::readString(json, key);
  if (!fromWire(names, text)) throw base::FormatError("Not a wall: " + base::jsonPreview(json));
  return text;
}

}  // namespace

WallDto::WallDto(std::string id, double x1, double y1, double x2, double y2, std::string sight, std::string move,
                 std::string direction, std::string door, std::string doorState)
    : _id(std::move(id)),
      _x1(x1),
      _y1(y1),
      _x2(x2),
      _y2(y2),
      _sight(std::move(sight)),
      _move(std::move(move)),
      _direction(std::move(direction)),
      _door(std::move(door)),
      _doorState(std::move(doorState)) {}

WallDto WallDto::fromJson(const base::Json& json) {
  auto id = base::readString(json, "id");
  const double x1 = base::readDouble(json, "x1");
  const double y1 = base::readDouble(json, "y1");
  const double x2 = base::readDouble(json, "x2");
  const double y2 = base::readDouble(json, "y2");
  // Separate statements keep the order of the checks fixed, which reads placed inside the
  // constructor call would not: with both sight and door wrong, the error comes from sight.
  auto sight = checkedText(json, "sight", wallSightNames);
  auto move = checkedText(json, "move", wallMoveNames);
  auto direction = checkedText(json, "direction", wallDirectionNames);
  auto door = checkedText(json, "door", doorTypeNames);
  auto doorState = checkedText(json, "doorState", doorStateNames);
  return WallDto(std::move(id), x1, y1, x2, y2, std::move(sight), std::move(move), std::move(direction),
                 std::move(door), std::move(doorState));
}

std::vector<WallDto> WallDto::listIn(const base::Json* payload) {
  if (!payload) return {};
  // One bad element throws, so the caller gets the whole list or nothing.
  return base::readRecords(*payload, "walls", fromJson);
}

base::Json WallDto::toJson() const {
  return base::Json{{"id", _id},
                    {"x1", base::jsonNumber(_x1, "x1")},
                    {"y1", base::jsonNumber(_y1, "y1")},
                    {"x2", base::jsonNumber(_x2, "x2")},
                    {"y2", base::jsonNumber(_y2, "y2")},
                    {"sight", _sight},
                    {"move", _move},
                    {"direction", _direction},
                    {"door", _door},
                    {"doorState", _doorState}};
}

}  // namespace protocol
