#pragma once
// A scene's vision settings: manual (the fog of war alone hides the map from players) or dynamic (walls,
// senses and lights decide), whether players share the whole party's sight, how bright the scene is, and
// whether explored areas are remembered.
//
//   SceneVision vision = SceneVision().copyWith({.mode = VisionMode::dynamic, .exploration = true});
//   vision.explores();   // true
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

#include "base/hash.h"

namespace tabletop {

// The overall light level of a scene.
enum class SceneLight { bright, dim, dark };

enum class VisionMode { manual, dynamic };

// "dim", "SceneLight.dim"; "dynamic", "VisionMode.dynamic"
std::string name(SceneLight value);
std::string name(VisionMode value);
std::string toString(SceneLight value);
std::string toString(VisionMode value);

// The fields of scene vision, each with the default of a new scene.
struct SceneVisionSettings {
  VisionMode mode = VisionMode::manual;
  bool partyVision = false;
  SceneLight light = SceneLight::bright;
  bool exploration = false;
};

// The arguments of copyWith: each set field replaces the settings' own.
struct SceneVisionChanges {
  std::optional<VisionMode> mode = std::nullopt;
  std::optional<bool> partyVision = std::nullopt;
  std::optional<SceneLight> light = std::nullopt;
  std::optional<bool> exploration = std::nullopt;
};

class SceneVision {
 public:
  SceneVision() : SceneVision(SceneVisionSettings{}) {}
  explicit SceneVision(SceneVisionSettings settings)
      : _mode(settings.mode),
        _partyVision(settings.partyVision),
        _light(settings.light),
        _exploration(settings.exploration) {}

  VisionMode mode() const { return _mode; }
  bool partyVision() const { return _partyVision; }
  SceneLight light() const { return _light; }
  bool exploration() const { return _exploration; }

  // Explored areas are recorded only in dynamic vision with exploration on.
  bool explores() const { return _exploration && _mode == VisionMode::dynamic; }

  SceneVision copyWith(const SceneVisionChanges& changes) const;

  // "SceneVision(manual, party: false, bright, exploration: false)"
  std::string toString() const;

  friend bool operator==(const SceneVision&, const SceneVision&) = default;

 private:
  VisionMode _mode;
  bool _partyVision;
  SceneLight _light;
  bool _exploration;
};

std::ostream& operator<<(std::ostream& out, const SceneVision& vision);

}  // namespace tabletop

template <>
struct std::hash<tabletop::SceneVision> {
  std::size_t operator()(const tabletop::SceneVision& v) const noexcept {
    return base::hashValues(v.mode(), v.partyVision(), v.light(), v.exploration());
  }
};
