#include "tabletop_core/scene_layer.h"

#include <ostream>

namespace tabletop {

int drawingPriority(SceneLayer layer) {
  switch (layer) {
    case SceneLayer::map:
      return 0;
    case SceneLayer::grid:
      return 100;
    case SceneLayer::drawing:
      return 200;
    case SceneLayer::wall:
      return 300;
    case SceneLayer::token:
      return 400;
    case SceneLayer::overhead:
      return 450;
    case SceneLayer::effect:
      return 500;
    case SceneLayer::lighting:
      return 600;
    case SceneLayer::vision:
      return 700;
    case SceneLayer::fog:
      return 800;
    case SceneLayer::overlay:
      return 900;
  }
  return 0;
}

bool canHoldTokens(SceneLayer layer) {
  return layer == SceneLayer::map || layer == SceneLayer::token || layer == SceneLayer::overhead;
}

std::string name(SceneLayer layer) {
  switch (layer) {
    case SceneLayer::map:
      return "map";
    case SceneLayer::grid:
      return "grid";
    case SceneLayer::drawing:
      return "drawing";
    case SceneLayer::wall:
      return "wall";
    case SceneLayer::token:
      return "token";
    case SceneLayer::overhead:
      return "overhead";
    case SceneLayer::effect:
      return "effect";
    case SceneLayer::lighting:
      return "lighting";
    case SceneLayer::vision:
      return "vision";
    case SceneLayer::fog:
      return "fog";
    case SceneLayer::overlay:
      return "overlay";
  }
  return "";
}

std::string toString(SceneLayer layer) { return "SceneLayer." + name(layer); }

std::optional<SceneLayer> sceneLayerNamed(std::string_view text) {
  for (SceneLayer layer : allSceneLayers) {
    if (name(layer) == text) return layer;
  }
  return std::nullopt;
}

std::ostream& operator<<(std::ostream& out, SceneLayer layer) { return out << toString(layer); }

}  // namespace tabletop
