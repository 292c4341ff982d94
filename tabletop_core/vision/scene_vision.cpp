#include "tabletop_core/vision/scene_vision.h"

#include <ostream>

namespace tabletop {

std::string name(SceneLight value) {
  switch (value) {
    case SceneLight::bright:
      return "bright";
    case SceneLight::dim:
      return "dim";
    case SceneLight::dark:
      return "dark";
  }
  return "bright";
}

std::string name(VisionMode value) { return value == VisionMode::manual ? "manual" : "dynamic"; }
std::string toString(SceneLight value) { return "SceneLight." + name(value); }
std::string toString(VisionMode value) { return "VisionMode." + name(value); }

SceneVision SceneVision::copyWith(const SceneVisionChanges& changes) const {
  return SceneVision({
      .mode = changes.mode.value_or(_mode),
      .partyVision = changes.partyVision.value_or(_partyVision),
      .light = changes.light.value_or(_light),
      .exploration = changes.exploration.value_or(_exploration),
  });
}

std::string SceneVision::toString() const {
  const auto flag = [](bool value) { return value ? "true" : "false"; };
  return "SceneVision(" + name(_mode) + ", party: " + flag(_partyVision) + ", " + name(_light) +
         ", exploration: " + flag(_exploration) + ")";
}

std::ostream& operator<<(std::ostream& out, const SceneVision& vision) { return out << vision.toString(); }

}  // namespace tabletop
