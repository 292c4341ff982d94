#include "tabletop_core/vision/benchmark_dungeon.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <utility>

#include "base/seeded_random.h"

namespace tabletop {

namespace {

constexpr double mapSize = 8192;
constexpr double cell = 70;
constexpr double origin = 140;  // the lattice's top-left corner
constexpr int lines = 7;        // lattice lines per axis
constexpr int segments = 54;    // 70-unit segments per line
constexpr int roomCells = 9;
constexpr int caveWalls = 250;
constexpr int roomLights = 24;
constexpr int roomViewers = 4;
constexpr int caveViewers = 4;

WorldPoint roomCentre(std::pair<int, int> room) {
  return {origin + cell * (roomCells * room.first + 4.5), origin + cell * (roomCells * room.second + 4.5)};
}

}  // namespace

BenchmarkDungeon::BenchmarkDungeon(WallList walls, std::vector<BenchmarkLight> lights,
                                   std::vector<BenchmarkViewer> viewers)
    : _bounds(WorldRect::fromLTRB(0, 0, mapSize, mapSize)),
      _walls(std::move(walls)),
      _lights(std::move(lights)),
      _viewers(std::move(viewers)) {}

BenchmarkDungeon BenchmarkDungeon::generate() {
  base::SeededRandom random(5);
  std::vector<Wall> walls;
  walls.reserve(2 * lines * segments + 6 * caveWalls);
  auto add = [&](WorldPoint a, WorldPoint b, WallTraits traits = {}) {
    walls.emplace_back("dungeon-" + std::to_string(walls.size()), a, b, traits);
  };

  // Room lattice: a door in the middle cell of every inner room side.
  for (int i = 0; i < lines; ++i) {
    for (int j = 0; j < segments; ++j) {
      WallTraits traits;
      if (i >= 1 && i <= lines - 2 && j % roomCells == 4) {
        traits.door = DoorType::door;
        traits.doorState = random.nextInt(2) == 0 ? DoorState::open : DoorState::closed;
      }
      const double a = origin + cell * j;
      const double c = origin + cell * (j + 1);
      const double b = origin + cell * roomCells * i;
      add({a, b}, {c, b}, traits);
      add({b, a}, {b, c}, traits);
    }
  }

  // Caves: closed rings of wavy outline round six centres.
  std::vector<WorldPoint> caves;
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 3; ++j) caves.emplace_back(mapSize * (0.62 + 0.25 * i), mapSize * (0.18 + 0.3 * j));
  }
  constexpr double twoPi = 2 * std::numbers::pi;
  for (const WorldPoint centre : caves) {
    const double radius = (4 * random.nextDouble() + 9) * cell;
    const double phase = twoPi * random.nextDouble();
    std::vector<WorldPoint> outline;
    outline.reserve(caveWalls);
    for (int k = 0; k < caveWalls; ++k) {
      const double theta = twoPi * k / caveWalls;
      const double d = random.nextDouble();
      const double distance = radius * (1 + 0.22 * std::sin(3 * theta + phase) +
                                        0.08 * std::sin(11 * theta + 2 * phase) + 0.04 * (d - 0.5));
      outline.push_back(centre + WorldOffset(std::cos(theta), std::sin(theta)) * distance);
    }
    for (int k = 0; k < caveWalls; ++k) add(outline[k], outline[(k + 1) % caveWalls]);
  }

  // Rooms in shuffled order: the first ones get lights, the next ones viewers.
  std::vector<std::pair<int, int>> rooms;
  for (int x = 0; x < lines - 1; ++x) {
    for (int y = 0; y < lines - 1; ++y) rooms.emplace_back(x, y);
  }
  for (int length = static_cast<int>(rooms.size()); length >= 2; --length) {
    const int p = random.nextInt(length);
    std::swap(rooms[static_cast<std::size_t>(length - 1)], rooms[static_cast<std::size_t>(p)]);
  }

  std::vector<BenchmarkLight> lights;
  for (int r = 0; r < roomLights; ++r) {
    const double radius = (random.nextInt(3) + 2) * cell;
    lights.push_back({roomCentre(rooms[static_cast<std::size_t>(r)]) + WorldOffset(cell, cell), radius, radius});
  }
  for (const WorldPoint centre : caves) lights.push_back({centre + WorldOffset(-2 * cell, 0), 4 * cell, 4 * cell});

  std::vector<BenchmarkViewer> viewers;
  for (int r = roomLights; r < roomLights + roomViewers; ++r) {
    const WorldPoint at = roomCentre(rooms[static_cast<std::size_t>(r)]);
    viewers.push_back({at, 0, BenchmarkLight{at, 4 * cell, 4 * cell}});
  }
  for (int c = 0; c < caveViewers; ++c)
    viewers.push_back({caves[static_cast<std::size_t>(c)], 24 * cell, std::nullopt});

  return BenchmarkDungeon(WallList(std::move(walls)), std::move(lights), std::move(viewers));
}

}  // namespace tabletop
