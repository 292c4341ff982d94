#pragma once
// A light or a sphere of magical darkness placed on the map, as the realtime session carries it in "lights"
// lists. The colour and animation stay wire texts; LightWire reads them leniently.
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace protocol {

class LightDto {
 public:
  LightDto(std::string id, double x, double y, double bright, double dim, double angle, double rotation, bool enabled,
           std::optional<std::string> color = std::nullopt, std::string animation = "NONE", bool darkness = false);

  // Reads "id", "x", "y", "bright", "dim", "angle", "rotation", "enabled" (all required), then "color",
  // "animation" (absent or null: "NONE") and "darkness" (absent or null: false); a TypeError names the
  // first key missing or of another type.
  static LightDto fromJson(const base::Json& json);
  // The records of the payload's "lights" list in order; none for no payload or no list.
  static std::vector<LightDto> listIn(const base::Json* payload);
  // All eleven keys, "color" null when unset; a number that is not finite is an ArgumentError.
  base::Json toJson() const;

  const std::string& id() const { return _id; }
  // The position in world units.
  double x() const { return _x; }
  double y() const { return _y; }
  // Radii in feet.
  double bright() const { return _bright; }
  double dim() const { return _dim; }
  // The cone's width and facing in degrees.
  double angle() const { return _angle; }
  double rotation() const { return _rotation; }
  bool enabled() const { return _enabled; }
  // "#" and six hexadecimal digits, as sent; not checked.
  const std::optional<std::string>& color() const { return _color; }
  // "NONE", "TORCH", "PULSE" or any other text a peer sent.
  const std::string& animation() const { return _animation; }
  bool darkness() const { return _darkness; }

 private:
  std::string _id;
  double _x;
  double _y;
  double _bright;
  double _dim;
  double _angle;
  double _rotation;
  bool _enabled;
  std::optional<std::string> _color;
  std::string _animation;
  bool _darkness;
};

}  // namespace protocol
