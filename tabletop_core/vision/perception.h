#pragma once
// The sight rules of dynamic vision bound to one scene state: what a token sees given its senses and
// conditions, the walls, the scene's light level, the lit areas of placed lights and carried lights
// (`Glow`), and spheres of magical darkness (`Shroud`). Build one per scene state and ask it for every
// viewer and point; it turns the lights into glows and shrouds once.
//
//   Perception perception = VisionRules::perception(scene);
//   if (perception.sees(token, target)) ...
//
// Senses and light radii are stored in feet and compared here in world units (`worldDistance`).
// Lines of sight write the wall index's query stamps: use a perception on the index's one thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/hash.h"
#include "tabletop_core/grid_configuration.h"
#include "tabletop_core/token_model.h"
#include "tabletop_core/vision/light_types.h"
#include "tabletop_core/vision/placed_light.h"
#include "tabletop_core/vision/scene_vision.h"
#include "tabletop_core/vision/wall_index.h"
#include "tabletop_core/world_point.h"

namespace tabletop {

// A rules distance in feet as world units on the grid: feet / distancePerCell × cellSize, whatever the
// grid's unit says.
inline double worldDistance(double feet, const GridConfiguration& grid) {
  return feet / grid.distancePerCell() * grid.cellSize();
}

// One lit area, from a placed light or a token's light; radii in world units.
class Glow {
 public:
  Glow(std::string id, WorldPoint centre, double bright, double outer, double angle, double rotation,
       std::optional<std::uint32_t> color, LightAnimation animation)
      : _id(std::move(id)),
        _centre(centre),
        _bright(bright),
        _outer(outer),
        _angle(angle),
        _rotation(rotation),
        _color(color),
        _animation(animation) {}

  // The light's id, or the token's for a carried light.
  const std::string& id() const { return _id; }
  WorldPoint centre() const { return _centre; }
  double bright() const { return _bright; }
  // Bright + dim: how far any light reaches.
  double outer() const { return _outer; }
  // Cone width and facing in degrees; 360 and 0 for a token's light.
  double angle() const { return _angle; }
  double rotation() const { return _rotation; }
  const std::optional<std::uint32_t>& color() const { return _color; }
  LightAnimation animation() const { return _animation; }

  // Within the outer radius (edge included) and inside the cone; walls are not looked at.
  bool reaches(WorldPoint point) const;

  friend bool operator==(const Glow&, const Glow&) = default;

 private:
  std::string _id;
  WorldPoint _centre;
  double _bright;
  double _outer;
  double _angle;
  double _rotation;
  std::optional<std::uint32_t> _color;
  LightAnimation _animation;
};

// One sphere of magical darkness; the radius in world units.
class Shroud {
 public:
  Shroud(std::string id, WorldPoint centre, double radius) : _id(std::move(id)), _centre(centre), _radius(radius) {}

  const std::string& id() const { return _id; }
  WorldPoint centre() const { return _centre; }
  double radius() const { return _radius; }

  // Whether the segment a–b passes through the darkness; touching the rim counts.
  bool crosses(WorldPoint a, WorldPoint b) const;
  // The shadow the darkness casts away from the eye: the first tangent point, three points at least
  // `reach` from the eye (past the first tangent, straight away, past the second) and the second tangent
  // point. None when the eye is inside the darkness or on its rim.
  std::optional<std::array<WorldPoint, 5>> shadowFrom(WorldPoint eye, double reach) const;

  friend bool operator==(const Shroud&, const Shroud&) = default;

 private:
  std::string _id;
  WorldPoint _centre;
  double _radius;
};

class Perception {
 public:
  Perception(const GridConfiguration& grid, std::shared_ptr<WallIndex> index, SceneLight light,
             std::span<const PlacedLight> lights, std::span<const TokenModel> tokens);

  // One glow per enabled placed light that is not darkness and reaches past 0, in list order; then one
  // per token whose light is lit and reaches past 0, that is on neither the map nor the overhead layer
  // and is not GM-only, in the given order.
  static std::vector<Glow> glowsOf(std::span<const TokenModel> tokens, std::span<const PlacedLight> lights,
                                   const GridConfiguration& grid);
  // One shroud per enabled darkness that reaches past 0, in list order.
  static std::vector<Shroud> shroudsOf(std::span<const PlacedLight> lights, const GridConfiguration& grid);

  const GridConfiguration& grid() const { return _grid; }
  WallIndex& index() const { return *_index; }
  SceneLight light() const { return _light; }
  const std::vector<Glow>& glows() const { return _glows; }
  const std::vector<Shroud>& shrouds() const { return _shrouds; }

  // Whether the token sees the point: not unconscious, within its range, a clear line of sight from its
  // centre, and then blindsight, truesight, magical darkness (pierced only by devil's sight), and in a
  // dark scene darkvision, devil's sight or light on the point.
  bool sees(const TokenModel& token, WorldPoint point) const;
  // Always in a bright or dim scene; in a dark one, when a glow reaches the point along a clear line
  // that crosses no magical darkness.
  bool lit(WorldPoint point) const;
  // Whether any darkness crosses the segment from the eye to the target.
  bool shrouded(WorldPoint eye, WorldPoint target) const;

 private:
  GridConfiguration _grid;
  std::shared_ptr<WallIndex> _index;
  SceneLight _light;
  std::vector<Glow> _glows;
  std::vector<Shroud> _shrouds;
};

}  // namespace tabletop

template <>
struct std::hash<tabletop::Glow> {
  std::size_t operator()(const tabletop::Glow& g) const noexcept {
    return base::hashValues(g.id(), g.centre(), g.bright(), g.outer(), g.angle(), g.rotation(), g.color(),
                            g.animation());
  }
};

template <>
struct std::hash<tabletop::Shroud> {
  std::size_t operator()(const tabletop::Shroud& s) const noexcept {
    return base::hashValues(s.id(), s.centre(), s.radius());
  }
};
