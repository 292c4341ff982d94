/*
 * Converts live token drags, measuring rulers and pings between JSON and value objects. Each
 * fromJson reads and checks its keys, then hands them to a constructor that stores them as given;
 * toJson builds the object up again. Points go through pointFromJson and pointToJson, and a drag
 * passes its poses and its ruler to their own converters. A round trip need not return the same
 * text, because the sender's id and false flags are not written.
 */
#include "vtt_protocol/transient_messages.h"

#include "base/json_list.h"
#include "base/json_read.h"
#include "vtt_protocol/token_dto.h"

namespace protocol {

namespace {

// An absent or null key gives no point, while a value of another type throws, so a malformed end
// is not mistaken for a missing one.
std::optional<tabletop::WorldPoint> readOptionalPoint(const base::Json& json, std::string_view key) {
  const base::Json* point = base::readOptionalObject(json, key);
  if (!point) return std::nullopt;
  return pointFromJson(*point, key);
}

base::Json pointsToJson(const std::vector<tabletop::WorldPoint>& points) {
  base::Json array = base::Json::array();
  for (const auto& point : points) array.push_back(pointToJson(point));
  return array;
}

// The ruler fields shared by the drag ruler and the measuring ruler.
void writeRulerEnd(base::Json& json, const std::optional<tabletop::WorldPoint>& end, bool snapped) {
  // The two keys are independent: a snapped ruler without an end still writes "snapped". A false
  // flag is left out, and the readers turn its absence back into false.
  if (end) json["end"] = pointToJson(*end);
  if (snapped) json["snapped"] = true;
}

}  // namespace

tabletop::WorldPoint pointFromJson(const base::Json& json, std::string_view what) {
  // List elements arrive here unchecked, so this is what makes a null waypoint fail as a
  // TypeError.
  base::requireObject(json, what);
  // C++ leaves the order of evaluating arguments open, so x is read in its own statement: when
  // both keys are bad, the error is about x.
  const double x = base::readDouble(json, "x");
  return tabletop::WorldPoint(x, base::readDouble(json, "y"));
}

base::Json pointToJson(tabletop::WorldPoint point) {
  return base::Json{{"x", base::jsonNumber(point.x(), "x")}, {"y", base::jsonNumber(point.y(), "y")}};
}

TokenPose::TokenPose(std::string id, double x, double y, double width, double height, double rotation)
    : _id(std::move(id)), _x(x), _y(y), _width(width), _height(height), _rotation(rotation) {}

TokenPose TokenPose::fromJson(const base::Json& json) {
  // One read per statement fixes which bad key is reported first. Rotation can be read inside the
  // return because no other argument there reads JSON.
  auto id = base::readString(json, "id");
  const double x = base::readDouble(json, "x");
  const double y = base::readDouble(json, "y");
  const double width = readTokenCells(json, "width");
  const double height = readTokenCells(json, "height");
  return TokenPose(std::move(id), x, y, width, height, base::readDouble(json, "rotation"));
}

base::Json TokenPose::toJson() const {
  return base::Json{{"id", _id},
                    {"x", base::jsonNumber(_x, "x")},
                    {"y", base::jsonNumber(_y, "y")},
                    {"width", base::jsonNumber(_width, "width")},
                    {"height", base::jsonNumber(_height, "height")},
                    {"rotation", base::jsonNumber(_rotation, "rotation")}};
}

DragRuler::DragRuler(std::string tokenId, std::vector<tabletop::WorldPoint> turns,
                     std::optional<tabletop::WorldPoint> end, bool snapped)
    : _tokenId(std::move(tokenId)), _turns(std::move(turns)), _end(end), _snapped(snapped) {}

DragRuler DragRuler::fromJson(const base::Json& json) {
  auto tokenId = base::readString(json, "tokenId");
  // A missing or null list reads as empty, but each element present must be a full point.
  auto turns = base::readList(json, "turns", pointFromJson);
  const auto end = readOptionalPoint(json, "end");
  return DragRuler(std::move(tokenId), std::move(turns), end, base::readOptionalBool(json, "snapped").value_or(false));
}

base::Json DragRuler::toJson() const {
  base::Json json{{"tokenId", _tokenId}, {"turns", pointsToJson(_turns)}};
  writeRulerEnd(json, _end, _snapped);
  return json;
}

TokenDragging::TokenDragging(std::vector<TokenPose> tokens, std::optional<DragRuler> ruler,
                             std::optional<std::string> userId)
    : _tokens(std::move(tokens)), _ruler(std::move(ruler)), _userId(std::move(userId)) {}

TokenDragging TokenDragging::fromJson(const base::Json& json) {
  auto userId = base::readOptionalString(json, "userId");
  // The list is required because an empty one has a meaning of its own: reading a missing list as
  // empty would turn a malformed message into the end of a drag.
  auto tokens = base::readRequiredRecords(json, "tokens", TokenPose::fromJson);
  std::optional<DragRuler> ruler;
  // Null counts as no ruler. A ruler that is present but broken, say without "tokenId", fails the
  // whole drag.
  if (const base::Json* rulerJson = base::readOptionalObject(json, "ruler")) ruler = DragRuler::fromJson(*rulerJson);
  return TokenDragging(std::move(tokens), std::move(ruler), std::move(userId));
}

base::Json TokenDragging::toJson() const {
  // Written even when empty, since the reader refuses a drag without the key.
  base::Json json{{"tokens", base::toJsonList(_tokens)}};
  if (_ruler) json["ruler"] = _ruler->toJson();
  return json;
}

RulerMessage::RulerMessage(std::vector<tabletop::WorldPoint> waypoints, std::optional<tabletop::WorldPoint> end,
                           bool snapped, std::optional<std::string> userId)
    : _waypoints(std::move(waypoints)), _end(end), _snapped(snapped), _userId(std::move(userId)) {}

RulerMessage RulerMessage::fromJson(const base::Json& json) {
  auto userId = base::readOptionalString(json, "userId");
  // Unlike the tokens of a drag, the waypoints may be missing: {} reads as the message that
  // removes the ruler.
  auto waypoints = base::readList(json, "waypoints", pointFromJson);
  const auto end = readOptionalPoint(json, "end");
  return RulerMessage(std::move(waypoints), end, base::readOptionalBool(json, "snapped").value_or(false),
                      std::move(userId));
}

base::Json RulerMessage::toJson() const {
  base::Json json{{"waypoints", pointsToJson(_waypoints)}};
  writeRulerEnd(json, _end, _snapped);
  return json;
}

PingMessage::PingMessage(tabletop::WorldPoint point, bool pull, std::optional<std::string> userId)
    : _point(point), _pull(pull), _userId(std::move(userId)) {}

PingMessage PingMessage::fromJson(const base::Json& json) {
  auto userId = base::readOptionalString(json, "userId");
  // A ping has no nested point. Its x and y sit beside "userId" and "pull", so the payload itself
  // is read as the point.
  const auto point = pointFromJson(json, "The ping");
  return PingMessage(point, base::readOptionalBool(json, "pull").value_or(false), std::move(userId));
}

base::Json PingMessage::toJson() const {
  // The point's object becomes the payload, and "pull" is added to it after x and y.
  base::Json json = pointToJson(_point);
  if (_pull) json["pull"] = true;
  return json;
}

}  // namespace protocol
