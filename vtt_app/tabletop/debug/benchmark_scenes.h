#pragma once
// The four generated performance scenes of the scene panel, on generated test maps: normal (30 tokens on a
// 4096-pixel map), large (100 on 8192), stress (250 on 8192), each a block of tokens of one to three cells
// in the middle of the map under twelve revealed fog regions, and the dungeon: the benchmark dungeon's
// walls, lights and eight viewers in the dark with forty goblins. The same value always gives the same
// scene (seeds 1, 2, 3 and 11 of the project's seeded generator).
//
//   tabletop::SceneModel scene = co_await BenchmarkScenes::build(BenchmarkScene::stress, library);
//   camera.fitBounds(BenchmarkScenes::encounterArea(scene), 200);
#include <qcoro/qcorotask.h>

#include <QString>
#include <array>
#include <string>
#include <vector>

#include "tabletop_core/maps/map_image.h"
#include "tabletop_core/scene_model.h"

namespace app {

class LocalAssetLibrary;

enum class BenchmarkScene { normal, large, stress, dungeon };

inline constexpr std::array<BenchmarkScene, 4> allBenchmarkScenes{BenchmarkScene::normal, BenchmarkScene::large,
                                                                  BenchmarkScene::stress, BenchmarkScene::dungeon};

class BenchmarkScenes {
 public:
  static std::string name(BenchmarkScene kind);  // "stress"
  static QString label(BenchmarkScene kind);     // "Stress": its button and the first word of its name
  static int mapSize(BenchmarkScene kind);       // the test map's side in pixels
  static int tokenCount(BenchmarkScene kind);    // not used by the dungeon, which places its own
  static std::string sceneId(BenchmarkScene kind);  // "benchmark-stress"

  // Makes sure the kind's test map and the test token images are in the library, then gives its scene.
  static QCoro::Task<tabletop::SceneModel> build(BenchmarkScene kind, LocalAssetLibrary& library);
  // The scene on the map stored under mapId; the dungeon goes to `dungeon`.
  static tabletop::SceneModel scene(BenchmarkScene kind, const tabletop::MapImage& map, const std::string& mapId,
                                    const std::vector<std::string>& tokenImages);
  static tabletop::SceneModel dungeon(const std::string& mapId, const std::vector<std::string>& tokenImages);
  // The smallest rectangle holding every token's centre; the scene's bounds without tokens.
  static tabletop::WorldRect encounterArea(const tabletop::SceneModel& scene);
};

}  // namespace app
