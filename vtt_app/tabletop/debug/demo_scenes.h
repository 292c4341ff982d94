#pragma once
// Built-in scenes made in code. The village is the scene a table game starts on when it is given no scene;
// the field is the scene panel's second demo; a map scene puts a party of six in the middle of any map.
//
//   store.set(DemoScenes::onMap(imported.assetId.toStdString(), imported.map, "cave.png", images));
#include <string>
#include <vector>

#include "tabletop_core/maps/map_image.h"
#include "tabletop_core/scene_model.h"

namespace app {

class DemoScenes {
 public:
  // Every scene here has the default grid of 70-unit cells.
  static constexpr double cell = 70;

  // "demo-village": 40 × 30 cells of 70 units, no map picture, four heroes, two goblins, an ogre and a
  // cart on the map layer.
  static tabletop::SceneModel village();
  // "demo-field": 20 × 15 cells, a ranger, two wolves and a young dragon.
  static tabletop::SceneModel field();
  // "map-scene-<mapId>" over the whole map picture: six heroes in a block of 3 × 2 cells at its middle,
  // hero i with tokenImages[i mod their count] (none without images).
  static tabletop::SceneModel onMap(const std::string& mapId, const tabletop::MapImage& map,
                                    const std::string& name = "Map", const std::vector<std::string>& tokenImages = {});
};

}  // namespace app
