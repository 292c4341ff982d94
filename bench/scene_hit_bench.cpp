// The scene hit test, which the select tool runs on every pointer move for hover feedback: a large map with
// a few hundred turned tokens and props and a couple of thousand drawings.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/scattered_picks.h"
#include "tabletop_core/scene_hit.h"

namespace {

using namespace tabletop;

// Shared by the scene's bounds, the placing of its contents and the pointer, so the picks are
// spread over the same area as the tokens and drawings.
constexpr double mapSide = 20000;

// The fixed seed gives the same scene on every run, which keeps timings comparable.
SceneModel bigScene(std::size_t tokens, std::size_t drawings) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> place(0, mapSide);
  std::uniform_real_distribution<double> turn(0, 360);
  std::uniform_real_distribution<double> reach(-200, 200);
  // `token` stands twice, so half the tokens lie on that layer and a quarter each on `map` and
  // `overhead`: 50, 25 and 25 of 100.
  const SceneLayer layers[] = {SceneLayer::token, SceneLayer::token, SceneLayer::map, SceneLayer::overhead};
  std::vector<TokenModel> placed;
  for (std::size_t i = 0; i < tokens; ++i) {
    placed.emplace_back("token-" + std::to_string(i), "Goblin", WorldPoint(place(random), place(random)),
                        TokenFields{.width = 1.0 + static_cast<double>(i % 3),
                                    .rotation = turn(random),
                                    .layer = layers[i % 4],
                                    .z = static_cast<std::int64_t>(i % 7)});
  }
  std::vector<Drawing> marks;
  for (std::size_t i = 0; i < drawings; ++i) {
    const WorldPoint start(place(random), place(random));
    const DrawingKind kind = i % 2 == 0 ? DrawingKind::rect : DrawingKind::freehand;
    std::vector<WorldPoint> points{start};
    // A rect gets one more point, its opposite corner, and a freehand drawing 40 more, 41 in all.
    // Each is offset from the start, not from the point before, so a drawing stays within 200
    // units of its start on each axis.
    for (int k = 0; k < (kind == DrawingKind::freehand ? 40 : 1); ++k) {
      points.emplace_back(start.x() + reach(random), start.y() + reach(random));
    }
    marks.emplace_back("drawing-" + std::to_string(i), kind, std::move(points), 0xffcc3300u, 3, "gm",
                       DrawingVisibility::everyone, DrawingOptions{.fill = kind == DrawingKind::rect});
  }
  return SceneModel("s", "Big", WorldRect::fromLTRB(0, 0, mapSide, mapSide), GridConfiguration(),
                    {.tokens = std::move(placed)})
      .copyWith({.drawings = DrawingList(std::move(marks))});
}

void BM_HitTestScene(benchmark::State& state) {
  // Built once, before the timed loop. The 2000 drawings are 1000 rects of 2 points and 1000
  // freehand lines of 41, 43,000 points in all.
  const SceneModel scene = bigScene(static_cast<std::size_t>(state.range(0)), 2000);
  const std::set<PickKind> kinds{PickKind::tokens, PickKind::props, PickKind::drawings};
  pickAtScatteredPointer(state, mapSide, [&](WorldPoint point) { return hitTestScene(scene, point, {}, kinds, 4); });
}
// Only the token count changes between the two runs, so their difference shows what 400 more
// tokens cost.
BENCHMARK(BM_HitTestScene)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
