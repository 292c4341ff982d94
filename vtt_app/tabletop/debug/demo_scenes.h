#pragma once
// Built-in scenes made in code. The village is the scene a table game starts on when it is given no scene.
#include "tabletop_core/scene_model.h"

namespace app {

class DemoScenes {
 public:
  // "demo-village": 40 × 30 cells of 70 units, no map picture, four heroes, two goblins, an ogre and a
  // cart on the map layer.
  static tabletop::SceneModel village();
};

}  // namespace app
