#include "tabletop_core/vision/scene_walls.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace tabletop {

namespace {

struct Entry {
  std::weak_ptr<const std::vector<Wall>> list;  // tells a live list from a new one at a reused address
  double cellSize;
  std::shared_ptr<WallIndex> index;
  std::uint64_t built;  // counts the indexes built, so the newest entry is known
};

// The scene wall indexes, keyed by the identity of the walls list.
struct Cache {
  std::mutex mutex;
  std::unordered_map<const void*, Entry> entries;
  std::uint64_t built = 0;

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
  // one of the same shape, which keeps its buckets, crossings and triangulation; any other edit makes it
  // from the newest index, whose triangulation it edits when one wall moved, came or went. The older
  // list may be gone already: its entry stays until this miss drops it.
  const WallIndex* previous = nullptr;
  std::uint64_t newest = 0;
  for (const auto& [key, entry] : c.entries) {
    if (entry.cellSize != cellSize) continue;
    if (entry.index->sameGeometry(*walls)) {
      previous = entry.index.get();
      break;
    }
    if (entry.built >= newest) {
      newest = entry.built;
      previous = entry.index.get();
    }
  }
  auto index = previous ? std::make_shared<WallIndex>(*walls, 4 * cellSize, *previous)
                        : std::make_shared<WallIndex>(*walls, 4 * cellSize);
  c.dropExpired();
  c.entries.insert_or_assign(walls.identity(), Entry{walls.weak(), cellSize, index, ++c.built});
  return index;
}

std::shared_ptr<WallIndex> SceneWalls::indexFor(const SceneModel& scene) {
  return index(scene.walls(), scene.grid().cellSize());
}

}  // namespace tabletop
