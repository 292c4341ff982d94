#include "tabletop_core/vision/scene_walls.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace tabletop {

namespace {

struct Entry {
  std::weak_ptr<const std::vector<Wall>> list;  // tells a live list from a new one at a reused address
  double cellSize;
  std::shared_ptr<WallIndex> index;
};

// The scene wall indexes, keyed by the identity of the walls list.
struct Cache {
  std::mutex mutex;
  std::unordered_map<const void*, Entry> entries;

  void dropExpired() {
    std::erase_if(entries, [](const auto& entry) { return entry.second.list.expired(); });
  }
};

Cache& cache() {
  static Cache instance;
  return instance;
}

}  // namespace

std::shared_ptr<WallIndex> SceneWalls::index(const WallList& walls, double cellSize) {
  Cache& c = cache();
  const std::lock_guard lock(c.mutex);
  const auto found = c.entries.find(walls.identity());
  if (found != c.entries.end() && !found->second.list.expired() && found->second.cellSize == cellSize) {
    return found->second.index;
  }
  // An edit that left every wall where it was (a door opened or closed) makes the new index from an older
  // one of the same shape, which keeps its buckets, crossings and triangulation. The older list may be
  // gone already: its entry stays until this miss drops it.
  const WallIndex* previous = nullptr;
  for (const auto& [key, entry] : c.entries) {
    if (entry.cellSize == cellSize && entry.index->sameGeometry(*walls)) {
      previous = entry.index.get();
      break;
    }
  }
  auto index = previous ? std::make_shared<WallIndex>(*walls, 4 * cellSize, *previous)
                        : std::make_shared<WallIndex>(*walls, 4 * cellSize);
  c.dropExpired();
  c.entries.insert_or_assign(walls.identity(), Entry{walls.weak(), cellSize, index});
  return index;
}

std::shared_ptr<WallIndex> SceneWalls::indexFor(const SceneModel& scene) {
  return index(scene.walls(), scene.grid().cellSize());
}

}  // namespace tabletop
