#pragma once
// The largest Universal VTT import a scene takes, for the benchmarks: 5,000 room walls on a lattice of
// 160-pixel cells over a square map and 500 torches between them, with a dim scene light.
#include <string>
#include <utility>
#include <vector>

#include "tabletop_core/vision/uvtt_import.h"
#include "vtt_app/scenes/uvtt_import.h"

inline tabletop::UvttScene largeUvttImport(int side) {
  constexpr double cell = 160;
  std::vector<tabletop::Wall> walls;
  const int cells = static_cast<int>(side / cell);
  for (int row = 0; row <= cells && walls.size() < app::maxSceneWalls; ++row) {
    for (int col = 0; col < cells && walls.size() < app::maxSceneWalls; ++col) {
      const double y = row * cell, x = col * cell;
      walls.emplace_back("uvtt-h-" + std::to_string(row) + "-" + std::to_string(col), tabletop::WorldPoint(x, y),
                         tabletop::WorldPoint(x + cell * 0.8, y));
      if (walls.size() < app::maxSceneWalls) {
        walls.emplace_back("uvtt-v-" + std::to_string(row) + "-" + std::to_string(col), tabletop::WorldPoint(y, x),
                           tabletop::WorldPoint(y, x + cell * 0.8));
      }
    }
  }
  std::vector<tabletop::PlacedLight> lights;
  const double step = side / 25.0;
  for (std::size_t i = 0; i < app::maxSceneLights; ++i) {
    const double x = step * (0.5 + static_cast<double>(i % 25));
    const double y = step * (0.5 + static_cast<double>(i / 25) * 1.25);
    lights.emplace_back("uvtt-light-" + std::to_string(i), tabletop::WorldPoint(x, y), 20, 20);
  }
  return tabletop::UvttScene(side, side, cell, std::move(walls), 0, app::maxSceneWalls, std::move(lights),
                             tabletop::SceneLight::dim);
}
