/*
 * Answers what a token can see and which points are lit. Construction turns placed lights and
 * token lights into glows and shrouds once, with radii already in world units, and later queries
 * read those lists and the shared wall index. `sees` applies its tests in a fixed order and falls
 * back on `lit` in a dark scene; both use `shrouded`, one from the eye and the other from a glow's
 * centre. `shadowFrom` stands apart: it returns a shroud's shadow as an outline and takes no part
 * in those tests.
 */
#include "tabletop_core/vision/perception.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "tabletop_core/vision/visibility_polygon.h"

namespace tabletop {

namespace {

// Tokens on these layers are scenery: they neither light nor look.
bool onSceneryLayer(const TokenModel& token) {
  return token.layer() == SceneLayer::map || token.layer() == SceneLayer::overhead;
}

}  // namespace

bool Glow::reaches(WorldPoint point) const {
  const double dx = point.x() - _centre.x();
  const double dy = point.y() - _centre.y();
  return dx * dx + dy * dy <= _outer * _outer && PlacedLight::inCone(dx, dy, _angle, _rotation);
}

// Measures from the centre to the nearest point of the segment. For radius 10 at the origin and
// the segment (-20, 10) to (20, 10), t is 800 / 1600 = 0.5, the nearest point is (0, 10), and 100
// <= 100 counts as touching.
bool Shroud::crosses(WorldPoint a, WorldPoint b) const {
  const WorldOffset d = b - a;
  const double length = d.dx() * d.dx() + d.dy() * d.dy();
  const WorldOffset toCentre = _centre - a;
  // `length` is the squared length. A zero-length segment would divide 0 by 0, so t is 0 there;
  // the clamp stops the nearest point from sliding past either end.
  const double t = length == 0 ? 0 : std::clamp((toCentre.dx() * d.dx() + toCentre.dy() * d.dy()) / length, 0.0, 1.0);
  const WorldOffset gap = _centre - (a + d * t);
  return gap.dx() * gap.dx() + gap.dy() * gap.dy() <= _radius * _radius;
}

std::optional<std::array<WorldPoint, 5>> Shroud::shadowFrom(WorldPoint eye, double reach) const {
  const double e = eye.distanceTo(_centre);
  const double r = _radius;
  // Past this return r / e is below 1, which keeps the asin and the square root defined.
  if (e <= r) return std::nullopt;
  const double theta = std::atan2(_centre.y() - eye.y(), _centre.x() - eye.x());
  const double alpha = std::asin(r / e);
  const double t = std::sqrt(e * e - r * r);
  // Reaching past the reach by 1 / cos(α / 2) keeps the far edges at least the reach from the eye.
  const double far = reach / std::cos(alpha / 2);
  auto along = [&](double angle, double distance) {
    return eye + WorldOffset(std::cos(angle), std::sin(angle)) * distance;
  };
  // The points run in order around the outline, so joining neighbours and closing the loop gives
  // the shadow without crossing edges.
  return std::array<WorldPoint, 5>{along(theta - alpha, t), along(theta - alpha, far), along(theta, far),
                                   along(theta + alpha, far), along(theta + alpha, t)};
}

Perception::Perception(const GridConfiguration& grid, std::shared_ptr<WallIndex> index, SceneLight light,
                       std::span<const PlacedLight> lights, std::span<const TokenModel> tokens)
    : _grid(grid),
      _index(std::move(index)),
      _light(light),
      _glows(glowsOf(tokens, lights, grid)),
      _shrouds(shroudsOf(lights, grid)) {}

std::vector<Glow> Perception::glowsOf(std::span<const TokenModel> tokens, std::span<const PlacedLight> lights,
                                      const GridConfiguration& grid) {
  std::vector<Glow> glows;
  for (const PlacedLight& light : lights) {
    // The negated comparison also drops a NaN sum, which `<= 0` would let through.
    if (!light.enabled() || light.darkness() || !(light.bright() + light.dim() > 0)) continue;
    glows.emplace_back(light.id(), light.position(), worldDistance(light.bright(), grid),
                       worldDistance(light.bright() + light.dim(), grid), light.angle(), light.rotation(),
                       light.color(), light.animation());
  }
  for (const TokenModel& token : tokens) {
    const TokenLight& light = token.light();
    if (!(light.bright() + light.dim() > 0) || !light.lit() || onSceneryLayer(token) ||
        token.visibility() == TokenVisibility::gmOnly) {
      continue;
    }
    // An angle of 360 makes `inCone` accept every direction, so the rotation of 0 has no effect.
    glows.emplace_back(token.id(), token.position(), worldDistance(light.bright(), grid),
                       worldDistance(light.bright() + light.dim(), grid), 360, 0, light.color(), light.animation());
  }
  return glows;
}

std::vector<Shroud> Perception::shroudsOf(std::span<const PlacedLight> lights, const GridConfiguration& grid) {
  std::vector<Shroud> shrouds;
  for (const PlacedLight& light : lights) {
    if (!light.enabled() || !light.darkness() || !(light.bright() + light.dim() > 0)) continue;
    shrouds.emplace_back(light.id(), light.position(), worldDistance(light.bright() + light.dim(), grid));
  }
  return shrouds;
}

bool Perception::sees(const TokenModel& token, WorldPoint point) const {
  if (token.has("unconscious")) return false;
  const TokenVision& senses = token.vision();
  const WorldPoint eye = token.position();
  const double distance = eye.distanceTo(point);
  // Every sense includes its boundary; a NaN distance is within none.
  auto within = [&](double feet) { return distance <= worldDistance(feet, _grid); };
  // The range caps every sense, blindsight included; an unset range is no cap.
  if (senses.range() && !within(*senses.range())) return false;
  if (!canSee(eye, point, *_index)) return false;
  if (within(senses.blindsight())) return true;
  // This must stay between the two senses: blindsight still works for a blinded token, truesight
  // does not.
  if (token.has("blinded")) return false;
  if (within(senses.truesight())) return true;
  // The answer here is final, so neither darkvision nor a lit or bright scene helps across magical
  // darkness.
  if (shrouded(eye, point)) return within(senses.devilsSight());
  if (_light == SceneLight::dark) return within(senses.darkvision()) || within(senses.devilsSight()) || lit(point);
  return true;
}

bool Perception::lit(WorldPoint point) const {
  if (_light != SceneLight::dark) return true;
  return std::ranges::any_of(_glows, [&](const Glow& glow) {
    // The plain arithmetic goes first, so lines of sight are traced only for glows in reach. A
    // glow whose centre is inside a shroud lights nothing, since each segment from it starts in
    // the darkness.
    return glow.reaches(point) && canSee(glow.centre(), point, *_index) && !shrouded(glow.centre(), point);
  });
}

bool Perception::shrouded(WorldPoint eye, WorldPoint target) const {
  return std::ranges::any_of(_shrouds, [&](const Shroud& shroud) { return shroud.crosses(eye, target); });
}

}  // namespace tabletop
