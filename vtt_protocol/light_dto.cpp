/*
 * Converts placed lights between JSON and LightDto. Reading fills in defaults for the keys that
 * may be absent, while writing puts out the full set of keys, so a short record comes back longer
 * than it was sent. Colour and animation pass through as plain texts without being checked against
 * known values.
 */
#include "vtt_protocol/light_dto.h"

#include "base/json_list.h"
#include "base/json_read.h"

namespace protocol {

LightDto::LightDto(std::string id, double x, double y, double bright, double dim, double angle, double rotation,
                   bool enabled, std::optional<std::string> color, std::string animation, bool darkness)
    : _id(std::move(id)),
      _x(x),
      _y(y),
      _bright(bright),
      _dim(dim),
      _angle(angle),
      _rotation(rotation),
      _enabled(enabled),
      _color(std::move(color)),
      _animation(std::move(animation)),
      _darkness(darkness) {}

LightDto LightDto::fromJson(const base::Json& json) {
  // The keys are read one statement at a time to fix their order; reads placed inside the
  // constructor call could run in any order, and the key named in an error would then vary.
  auto id = base::readString(json, "id");
  const double x = base::readDouble(json, "x");
  const double y = base::readDouble(json, "y");
  const double bright = base::readDouble(json, "bright");
  const double dim = base::readDouble(json, "dim");
  const double angle = base::readDouble(json, "angle");
  const double rotation = base::readDouble(json, "rotation");
  const bool enabled = base::readBool(json, "enabled");
  auto color = base::readOptionalString(json, "color");
  // Only an absent or null animation turns into "NONE"; an unknown text is kept as it is, so a
  // peer's newer value survives being read and written again.
  auto animation = base::readOptionalString(json, "animation").value_or("NONE");
  const bool darkness = base::readOptionalBool(json, "darkness").value_or(false);
  return LightDto(std::move(id), x, y, bright, dim, angle, rotation, enabled, std::move(color), std::move(animation),
                  darkness);
}

// A null payload gives an empty list, which a caller cannot tell from a payload that holds no
// lights.
std::vector<LightDto> LightDto::listIn(const base::Json* payload) {
  if (!payload) return {};
  return base::readRecords(*payload, "lights", fromJson);
}

base::Json LightDto::toJson() const {
  // The colour is written as null when unset, unlike a handout's picture, whose key is dropped.
  // Reading null back gives an unset colour again, so the round trip loses nothing.
  return base::Json{{"id", _id},
                    {"x", base::jsonNumber(_x, "x")},
                    {"y", base::jsonNumber(_y, "y")},
                    {"bright", base::jsonNumber(_bright, "bright")},
                    {"dim", base::jsonNumber(_dim, "dim")},
                    {"angle", base::jsonNumber(_angle, "angle")},
                    {"rotation", base::jsonNumber(_rotation, "rotation")},
                    {"enabled", _enabled},
                    {"color", _color ? base::Json(*_color) : base::Json()},
                    {"animation", _animation},
                    {"darkness", _darkness}};
}

}  // namespace protocol
