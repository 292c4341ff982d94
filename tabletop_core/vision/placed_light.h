#pragma once
// A light, or a sphere of magical darkness, that the GM places on the map. Radii are in feet: bright light
// reaches `bright`, dim light a further `dim` beyond it. A light with a cone narrower than 360° shines
// toward `rotation`; angles are degrees from the world's +x axis toward +y, so they turn clockwise on the
// table.
//
//   PlacedLight torch("light-1", {350, 210}, 20, 20, {.color = 0xFFFF9329, .animation = LightAnimation::torch});
//   PlacedLight beam = torch.copyWith({.angle = 60, .rotation = -90});   // stored facing 270°
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "base/hash.h"
#include "base/shared.h"
#include "tabletop_core/vision/light_types.h"
#include "tabletop_core/world_point.h"

namespace tabletop {

// The optional arguments of a placed light, each with its default.
struct PlacedLightOptions {
  double angle = 360;                                 // cone width in degrees, in (0, 360]; 360 is a full circle
  double rotation = 0;                                // the cone's facing in degrees, any finite value
  bool enabled = true;                                // a disabled light gives no light and no darkness
  std::optional<std::uint32_t> color = std::nullopt;  // ARGB tint; none is untinted
  LightAnimation animation = LightAnimation::none;
  bool darkness = false;  // a sphere of magical darkness of radius bright + dim instead of a light
};

// The arguments of copyWith: each set field replaces the light's own; id and darkness are always kept.
// `color` set to an empty inner value, `std::optional<std::uint32_t>()`, removes the tint.
struct PlacedLightChanges {
  std::optional<WorldPoint> position = std::nullopt;
  std::optional<double> bright = std::nullopt;
  std::optional<double> dim = std::nullopt;
  std::optional<double> angle = std::nullopt;
  std::optional<double> rotation = std::nullopt;
  std::optional<bool> enabled = std::nullopt;
  std::optional<std::optional<std::uint32_t>> color = std::nullopt;
  std::optional<LightAnimation> animation = std::nullopt;
};

class PlacedLight {
 public:
  // Checks in this order, each with a base::ArgumentError: "position" "must be finite"; then both radii,
  // "radii must be ≥ 0: -1.0, 0.0" naming no parameter; then "angle" "must be in (0, 360]"; then
  // "rotation" "must be finite". The rotation is stored in [0, 360).
  PlacedLight(std::string id, WorldPoint position, double bright, double dim, PlacedLightOptions options = {});

  const std::string& id() const { return _id; }
  WorldPoint position() const { return _position; }
  double bright() const { return _bright; }
  double dim() const { return _dim; }
  double angle() const { return _angle; }
  double rotation() const { return _rotation; }
  bool enabled() const { return _enabled; }
  const std::optional<std::uint32_t>& color() const { return _color; }
  LightAnimation animation() const { return _animation; }
  bool darkness() const { return _darkness; }

  // A new light through the same checks.
  PlacedLight copyWith(const PlacedLightChanges& changes) const;

  // Whether the offset (dx, dy) from a light's centre lies in a cone `angle` degrees wide facing
  // `rotation`; the cone's edges are inside, and so is the centre itself.
  static bool inCone(double dx, double dy, double angle, double rotation);

  // "PlacedLight(light-1, WorldPoint(0.0, 0.0), 20.0/20.0, 360.0° at 0.0°, on)", ", darkness" before
  // the ")" for a darkness.
  std::string toString() const;

  friend bool operator==(const PlacedLight&, const PlacedLight&) = default;

 private:
  std::string _id;
  WorldPoint _position;
  double _bright;
  double _dim;
  double _angle;
  double _rotation;
  bool _enabled;
  std::optional<std::uint32_t> _color;
  LightAnimation _animation;
  bool _darkness;
};

// A scene's placed lights in shared immutable storage.
using LightList = base::Shared<std::vector<PlacedLight>>;

std::ostream& operator<<(std::ostream& out, const PlacedLight& light);

}  // namespace tabletop

template <>
struct std::hash<tabletop::PlacedLight> {
  std::size_t operator()(const tabletop::PlacedLight& l) const noexcept {
    return base::hashValues(l.id(), l.position(), l.bright(), l.dim(), l.angle(), l.rotation(), l.enabled(), l.color(),
                            l.animation(), l.darkness());
  }
};
