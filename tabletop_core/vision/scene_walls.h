#pragma once
// The wall index of each walls list, built once per list and cell size. Lists are immutable, so a list
// that changes is a new list object: the cache keys on the identity of the list's storage, does not keep
// the list alive, and drops the entries of lists that are gone. A new list gets an index made from an
// older one (`WallIndex(walls, bucketSize, previous)`): from one whose walls all lie where the new
// list's lie (a door opened, a wall's sight changed), which rebuilds no triangulation, else from the
// newest, whose triangulation is edited when one wall moved, came or went.
//
//   WallIndex& index = *SceneWalls::indexFor(scene);
#include <memory>

#include "tabletop_core/scene_model.h"
#include "tabletop_core/vision/wall.h"
#include "tabletop_core/vision/wall_index.h"

namespace tabletop {

struct SceneWalls {
  // The cached index of the list, or a new one with buckets of 4 × cellSize.
  static std::shared_ptr<WallIndex> index(const WallList& walls, double cellSize);
  // The index of the scene's walls with its grid's cell size.
  static std::shared_ptr<WallIndex> indexFor(const SceneModel& scene);
};

}  // namespace tabletop
