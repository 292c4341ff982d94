/*
 * Builds repeatable scenes of graded weight for measuring the table. build() first has the library
 * supply the map and token pictures, then scene() composes the model: the dungeon from a generated
 * layout with walls, lights and seeing tokens, the other kinds from tokens scattered over a block
 * of cells at the map's middle with revealed fog areas. All randomness comes from fixed seeds, so
 * the order of the draws is part of the result; adding, removing or moving one changes the scene
 * that earlier measurements were taken on.
 */
#include "vtt_app/tabletop/debug/benchmark_scenes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>

#include "base/seeded_random.h"
#include "tabletop_core/vision/benchmark_dungeon.h"
#include "vtt_app/tabletop/assets/local_asset_library.h"
#include "vtt_app/tabletop/debug/demo_scenes.h"
#include "vtt_app/tabletop/debug/test_maps.h"

namespace app {

namespace {

constexpr double benchSceneCell = DemoScenes::cell;

std::optional<std::string> benchImage(const std::vector<std::string>& images, std::size_t n) {
  // Also keeps the modulo below from dividing by zero. With 3 images, token 4 gets image 1.
  if (images.empty()) return std::nullopt;
  return images[n % images.size()];
}

// World units of the dungeon layout in feet of the default grid.
double benchFeet(double units) { return units / benchSceneCell * 5; }

}  // namespace

// Scene ids and labels are both derived from this word, so changing it changes them too.
std::string BenchmarkScenes::name(BenchmarkScene kind) {
  switch (kind) {
    case BenchmarkScene::normal:
      return "normal";
    case BenchmarkScene::large:
      return "large";
    case BenchmarkScene::stress:
      return "stress";
    case BenchmarkScene::dungeon:
      return "dungeon";
  }
  return "normal";
}

QString BenchmarkScenes::label(BenchmarkScene kind) {
  QString text = QString::fromStdString(name(kind));
  text[0] = text[0].toUpper();
  return text;
}

int BenchmarkScenes::mapSize(BenchmarkScene kind) { return kind == BenchmarkScene::normal ? 4096 : 8192; }

// The dungeon does not read its figure from here: it places one token per viewer of the layout and
// 40 monsters, so a change there must be matched by hand.
int BenchmarkScenes::tokenCount(BenchmarkScene kind) {
  switch (kind) {
    case BenchmarkScene::normal:
      return 30;
    case BenchmarkScene::large:
      return 100;
    case BenchmarkScene::stress:
      return 250;
    case BenchmarkScene::dungeon:
      return 48;
  }
  return 0;
}

std::string BenchmarkScenes::sceneId(BenchmarkScene kind) { return "benchmark-" + name(kind); }

// `library` is held by reference across the waits, so the caller must keep it alive until the task
// ends.
QCoro::Task<tabletop::SceneModel> BenchmarkScenes::build(BenchmarkScene kind, LocalAssetLibrary& library) {
  const ImportedMap map = co_await TestMaps::ensureMap(library, mapSize(kind));
  const std::vector<QString> images = co_await TestMaps::ensureTokenImages(library);
  std::vector<std::string> imageIds;
  for (const QString& id : images) imageIds.push_back(id.toStdString());
  co_return scene(kind, map.map, map.assetId.toStdString(), imageIds);
}

tabletop::SceneModel BenchmarkScenes::scene(BenchmarkScene kind, const tabletop::MapImage& map,
                                            const std::string& mapId, const std::vector<std::string>& tokenImages) {
  // The dungeon takes its bounds from its own layout, so `map` plays no part in it.
  if (kind == BenchmarkScene::dungeon) return dungeon(mapId, tokenImages);
  static const char* const kinds[] = {"Goblin", "Skeleton", "Orc", "Wolf", "Bandit", "Zombie"};
  // The seed follows the enum's value, so each kind keeps its own layout, and reordering the enum
  // would change them.
  base::SeededRandom random(static_cast<std::uint64_t>(kind) + 1);
  const int count = tokenCount(kind);
  const int columns = static_cast<int>(std::floor(map.width() / benchSceneCell));
  const int rows = static_cast<int>(std::floor(map.height() / benchSceneCell));
  // Gives about three cells per token, with a margin of two added to the side. For 30 tokens the
  // square root of 90 rounds up to 10, so the span is 12 and the block has 144 cells.
  const int side = static_cast<int>(std::ceil(std::sqrt(count * 3.0)));
  const int span = side + 2;
  // Centres the block in whole cells: 40 columns and a span of 12 start it at column 14.
  const int c0 = (columns - span) / 2;
  const int r0 = (rows - span) / 2;

  std::set<std::pair<int, int>> covered;
  std::vector<tabletop::TokenModel> tokens;
  // Draws size and place again until a spot is free. It ends only because the block has room to
  // spare: the sizes average 1.85 cells, so 30 tokens cover about 56 of 144.
  while (static_cast<int>(tokens.size()) < count) {
    const int k = random.nextInt(20);
    // One draw in twenty gives a 3 × 3 token, three give 2 × 2 and the rest 1 × 1.
    const int s = k == 0 ? 3 : (k <= 3 ? 2 : 1);
    // The + 1 lets a token touch the far edge: with a span of 12 and a size of 3, the last start
    // is 9, covering cells 9 to 11.
    const int x = random.nextInt(span - s + 1);
    const int y = random.nextInt(span - s + 1);
    bool free = true;
    for (int dx = 0; dx < s && free; ++dx) {
      for (int dy = 0; dy < s && free; ++dy) free = !covered.contains({c0 + x + dx, r0 + y + dy});
    }
    if (!free) continue;
    for (int dx = 0; dx < s; ++dx) {
      for (int dy = 0; dy < s; ++dy) covered.insert({c0 + x + dx, r0 + y + dy});
    }
    const std::size_t n = tokens.size();
    // A token's position is its centre: size 3 starting at column 14 is centred at 15.5 cells.
    const double half = s / 2.0;
    tokens.emplace_back("bench-" + std::to_string(n), std::string(kinds[n % 6]) + " " + std::to_string(n + 1),
                        tabletop::WorldPoint((c0 + x + half) * benchSceneCell, (r0 + y + half) * benchSceneCell),
                        tabletop::TokenFields{.width = static_cast<double>(s),
                                              .height = static_cast<double>(s),
                                              .rotation = random.nextInt(4) * 90.0,
                                              .z = static_cast<std::int64_t>(n),
                                              .imageAssetId = benchImage(tokenImages, n)});
  }

  std::vector<tabletop::FogRegion> regions;
  for (int i = 0; i < 12; ++i) {
    // Drawn in two statements because C++ does not fix the order in which arguments are evaluated;
    // inside the call the two could swap from one build to another.
    const double fx = random.nextDouble();
    const double fy = random.nextDouble();
    const tabletop::WorldPoint anchor((fx * span + c0) * benchSceneCell, (fy * span + r0) * benchSceneCell);
    const std::string id = "fog-" + std::to_string(i);
    // Odd numbers become rectangles of 4 to 13 by 3 to 10 cells with the anchor as top left
    // corner, even ones circles with a radius of 3 to 8 cells around it.
    if (i % 2 == 1) {
      const double width = (random.nextInt(10) + 4) * benchSceneCell;
      const double height = (random.nextInt(8) + 3) * benchSceneCell;
      regions.emplace_back(id, tabletop::FogOperation::reveal,
                           tabletop::FogRect(tabletop::WorldRect::fromLTWH(anchor.x(), anchor.y(), width, height)));
    } else {
      regions.emplace_back(id, tabletop::FogOperation::reveal,
                           tabletop::FogCircle(anchor, (random.nextInt(6) + 3) * benchSceneCell));
    }
  }
  return tabletop::SceneModel(
      sceneId(kind), label(kind).toStdString() + " benchmark",
      tabletop::WorldRect::fromLTRB(0, 0, static_cast<double>(map.width()), static_cast<double>(map.height())),
      tabletop::GridConfiguration(),
      {.fog = tabletop::FogModel(true, std::move(regions)), .mapAssetId = mapId, .tokens = std::move(tokens)});
}

tabletop::SceneModel BenchmarkScenes::dungeon(const std::string& mapId, const std::vector<std::string>& tokenImages) {
  // Generated on the first call and shared by later ones, so it must stay unchanged.
  static const tabletop::BenchmarkDungeon layout = tabletop::BenchmarkDungeon::generate();
  base::SeededRandom random(11);
  std::vector<tabletop::TokenModel> tokens;
  for (std::size_t i = 0; i < layout.viewers().size(); ++i) {
    const tabletop::BenchmarkViewer& viewer = layout.viewers()[i];
    const std::string number = std::to_string(i + 1);
    tabletop::TokenLightSettings light;
    // A viewer without a light keeps the default settings. The layout's distances are in world
    // units and the token's in feet, so one cell becomes 5.
    if (viewer.light) {
      light = {.bright = benchFeet(viewer.light->bright),
               .dim = benchFeet(viewer.light->dim),
               .animation = tabletop::LightAnimation::torch};
    }
    // Ids count from 0 and names from 1: "viewer-0" is "Fighter 1", or "Dwarf 1" if it has
    // darkvision.
    tokens.emplace_back(
        "viewer-" + std::to_string(i), (viewer.darkvision > 0 ? "Dwarf " : "Fighter ") + number, viewer.position,
        tabletop::TokenFields{
            .z = static_cast<std::int64_t>(i),
            .imageAssetId = benchImage(tokenImages, i),
            .ownerIds = {"player"},
            .vision = tabletop::TokenVision({.enabled = true, .darkvision = benchFeet(viewer.darkvision)}),
            .light = tabletop::TokenLight(light)});
  }
  const std::vector<tabletop::BenchmarkLight>& lights = layout.lights();
  for (std::size_t j = 0; j < 40; ++j) {
    // Goes round the lights again when there are fewer than 40. The layout must have at least one,
    // or the modulo divides by zero.
    const tabletop::WorldPoint at = lights[j % lights.size()].position;
    // Shifts the monster by -2 to 2 whole cells each way from its light.
    const double dx = (random.nextInt(5) - 2) * benchSceneCell;
    const double dy = (random.nextInt(5) - 2) * benchSceneCell;
    // Starting z at 100 keeps monsters above the viewers, whose z is their index, as long as there
    // are no more than 100 of them.
    tokens.emplace_back("monster-" + std::to_string(j), "Goblin " + std::to_string(j + 1),
                        tabletop::WorldPoint(at.x() + dx, at.y() + dy),
                        tabletop::TokenFields{.z = static_cast<std::int64_t>(j) + 100,
                                              .imageAssetId = benchImage(tokenImages, j)});
  }
  std::vector<tabletop::PlacedLight> placed;
  for (std::size_t k = 0; k < lights.size(); ++k) {
    placed.emplace_back("light-" + std::to_string(k), lights[k].position, benchFeet(lights[k].bright),
                        benchFeet(lights[k].dim));
  }
  return tabletop::SceneModel(
      sceneId(BenchmarkScene::dungeon), "Dungeon benchmark", layout.bounds(), tabletop::GridConfiguration(),
      {.lights = tabletop::LightList(std::move(placed)),
       .mapAssetId = mapId,
       .tokens = std::move(tokens),
       .vision = tabletop::SceneVision({.mode = tabletop::VisionMode::dynamic,
                                        .partyVision = false,
                                        .light = tabletop::SceneLight::dark,
                                        .exploration = false}),
       .walls = layout.walls()});
}

// Spans the tokens' centres, not their outlines, so a lone token gives an area of no size and a
// large one at the edge sticks out.
tabletop::WorldRect BenchmarkScenes::encounterArea(const tabletop::SceneModel& scene) {
  if (scene.tokens().empty()) return scene.bounds();
  const tabletop::WorldPoint first = scene.tokens().values().front().position();
  // Starts from a real token rather than from zero, which would stretch the area to the map's
  // origin.
  double left = first.x(), top = first.y(), right = first.x(), bottom = first.y();
  for (const tabletop::TokenModel& token : scene.tokens().values()) {
    left = std::min(left, token.position().x());
    top = std::min(top, token.position().y());
    right = std::max(right, token.position().x());
    bottom = std::max(bottom, token.position().y());
  }
  return tabletop::WorldRect::fromLTRB(left, top, right, bottom);
}

}  // namespace app
