#pragma once
// A large fixed dungeon for measuring the vision and lighting code: a lattice of 6 × 6 rooms with doors,
// six irregular round caves, 30 lights and 8 viewers on an 8192 × 8192 map. Every run of one build makes
// the same dungeon: all randomness comes from one generator seeded with 5, drawn in a fixed order.
// Radii are in world units.
//
//   static const BenchmarkDungeon dungeon = BenchmarkDungeon::generate();   // make it once and keep it
//   WallIndex index(*dungeon.walls(), 280);
#include <optional>
#include <vector>

#include "tabletop_core/vision/wall.h"
#include "tabletop_core/world_point.h"
#include "tabletop_core/world_rect.h"

namespace tabletop {

struct BenchmarkLight {
  WorldPoint position;
  double bright;  // bright radius
  double dim;     // width of the dim ring beyond it
  friend bool operator==(const BenchmarkLight&, const BenchmarkLight&) = default;
};

struct BenchmarkViewer {
  WorldPoint position;
  double darkvision;                    // 0 for none
  std::optional<BenchmarkLight> light;  // the light it carries
  friend bool operator==(const BenchmarkViewer&, const BenchmarkViewer&) = default;
};

class BenchmarkDungeon {
 public:
  // 2,256 walls ("dungeon-0" on: 756 lattice walls with 60 doors, then 6 caves of 250), 30 lights (24 in
  // rooms, then 6 in caves) and 8 viewers (4 room viewers with a torch, then 4 cave viewers with
  // darkvision).
  static BenchmarkDungeon generate();

  const WorldRect& bounds() const { return _bounds; }
  const WallList& walls() const { return _walls; }
  const std::vector<BenchmarkLight>& lights() const { return _lights; }
  const std::vector<BenchmarkViewer>& viewers() const { return _viewers; }

  friend bool operator==(const BenchmarkDungeon&, const BenchmarkDungeon&) = default;

 private:
  BenchmarkDungeon(WallList walls, std::vector<BenchmarkLight> lights, std::vector<BenchmarkViewer> viewers);

  WorldRect _bounds;
  WallList _walls;
  std::vector<BenchmarkLight> _lights;
  std::vector<BenchmarkViewer> _viewers;
};

}  // namespace tabletop
