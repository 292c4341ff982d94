/*
 * Checks and normalises placed lights, tests directions against a cone and writes a light as text.
 * The constructor is the one gate for values: `copyWith` passes through it too, so a copy is
 * checked and its facing wrapped like a new light's. `degreesModulo` serves both the stored facing
 * and the angle arithmetic of `inCone`, which therefore accepts facings that were never
 * normalised.
 */
#include "tabletop_core/vision/placed_light.h"

#include <cmath>
#include <numbers>
#include <ostream>

#include "base/errors.h"
#include "base/number_checks.h"
#include "base/number_text.h"

namespace tabletop {

namespace {

// The remainder of floored division by 360, in [0, 360) for finite values; never −0.0, which would be
// written as a negative facing.
double degreesModulo(double degrees) {
  // fmod keeps the sign of its dividend: -90 stays -90 and becomes 270 below, while -720 gives
  // -0.0, which the next line turns into 0.0.
  const double m = std::fmod(degrees, 360.0);
  if (m == 0) return 0.0;
  if (m > 0) return m;
  const double wrapped = m + 360.0;
  return wrapped >= 360.0 ? 0.0 : wrapped;  // a tiny negative rounds up to 360
}

// Called from the initialiser list, so a bad position is reported before the checks in the
// constructor's body run.
WorldPoint requireFinitePosition(WorldPoint position) {
  if (!std::isfinite(position.x()) || !std::isfinite(position.y())) {
    throw base::ArgumentError("position", "must be finite", position.toString());
  }
  return position;
}

}  // namespace

PlacedLight::PlacedLight(std::string id, WorldPoint position, double bright, double dim, PlacedLightOptions options)
    : _id(std::move(id)),
      _position(requireFinitePosition(position)),
      _bright(bright),
      _dim(dim),
      _angle(options.angle),
      _rotation(options.rotation),
      _enabled(options.enabled),
      _color(options.color),
      _animation(options.animation),
      _darkness(options.darkness) {
  // Negated so that NaN is refused as well; zero is allowed.
  if (!(bright >= 0) || !(dim >= 0)) {
    throw base::ArgumentError("radii must be ≥ 0: " + base::formatNumber(bright) + ", " + base::formatNumber(dim));
  }
  if (!(_angle > 0 && _angle <= 360)) {
    throw base::ArgumentError("angle", "must be in (0, 360]", base::formatNumber(_angle));
  }
  // A NaN facing would make the light unequal to itself and unwritable on the wire.
  _rotation = degreesModulo(base::requireFinite("rotation", _rotation));
}

PlacedLight PlacedLight::copyWith(const PlacedLightChanges& changes) const {
  return PlacedLight(_id, changes.position.value_or(_position), changes.bright.value_or(_bright),
                     changes.dim.value_or(_dim),
                     {
                         .angle = changes.angle.value_or(_angle),
                         .rotation = changes.rotation.value_or(_rotation),
                         .enabled = changes.enabled.value_or(_enabled),
                         .color = changes.color.value_or(_color),
                         .animation = changes.animation.value_or(_animation),
                         .darkness = _darkness,
                     });
}

bool PlacedLight::inCone(double dx, double dy, double angle, double rotation) {
  // The centre has no direction, so it is accepted before a bearing is taken.
  if (angle >= 360 || (dx == 0 && dy == 0)) return true;
  const double bearing = std::atan2(dy, dx) * 180 / std::numbers::pi;
  // Brings the difference into [-180, 180), so a cone can straddle 0°. For bearing 0 and rotation
  // 350, -350 wraps to 10, 550 wraps to 190, and the delta is 10, just inside a cone 20 wide.
  const double delta = degreesModulo(degreesModulo(bearing - rotation) + 540) - 180;
  return std::fabs(delta) <= angle / 2;
}

std::string PlacedLight::toString() const {
  return "PlacedLight(" + _id + ", " + _position.toString() + ", " + base::formatNumber(_bright) + "/" +
         base::formatNumber(_dim) + ", " + base::formatNumber(_angle) + "° at " + base::formatNumber(_rotation) +
         "°, " + (_enabled ? "on" : "off") + (_darkness ? ", darkness" : "") + ")";
}

std::ostream& operator<<(std::ostream& out, const PlacedLight& light) { return out << light.toString(); }

}  // namespace tabletop
