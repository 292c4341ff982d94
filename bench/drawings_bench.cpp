// Picking drawings under the pointer, which the table does on every pointer move: drawingsAt over a scene
// of a few thousand mixed drawings spread over a large map, with their geometry already cached.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/scattered_picks.h"
#include "tabletop_core/drawing.h"

namespace {

using tabletop::Drawing;
using tabletop::DrawingKind;
using tabletop::DrawingVisibility;
using tabletop::WorldPoint;

constexpr double mapSide = 20000;  // world units: a large map, about 285 cells across

std::vector<Drawing> scene(std::size_t count) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> place(0, mapSide);
  std::uniform_real_distribution<double> reach(-200, 200);
  const DrawingKind kinds[] = {DrawingKind::freehand, DrawingKind::line,    DrawingKind::rect,    DrawingKind::ellipse,
                               DrawingKind::arrow,    DrawingKind::polygon, DrawingKind::star,    DrawingKind::cone,
                               DrawingKind::sphere,   DrawingKind::text,    DrawingKind::lineArea};
  std::vector<Drawing> drawings;
  drawings.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const DrawingKind kind = kinds[i % std::size(kinds)];
    const WorldPoint start(place(random), place(random));
    std::vector<WorldPoint> points{start};
    const std::size_t more = kind == DrawingKind::freehand ? 60 : kind == DrawingKind::polygon ? 8 : 1;
    if (kind != DrawingKind::text) {
      for (std::size_t k = 0; k < more; ++k) points.emplace_back(start.x() + reach(random), start.y() + reach(random));
    }
    tabletop::DrawingOptions options;
    if (kind == DrawingKind::text) options.text = "Trap door\nDC 15";
    if (kind == DrawingKind::lineArea) options.areaWidth = 70;
    drawings.emplace_back("drawing-" + std::to_string(i), kind, std::move(points), 0xffcc3300u, 3, "gm",
                          DrawingVisibility::everyone, std::move(options));
  }
  return drawings;
}

void pickAll(benchmark::State& state, const std::vector<Drawing>& drawings,
             const std::function<bool(const Drawing&)>& test) {
  pickAtScatteredPointer(state, mapSide,
                         [&](WorldPoint point) { return tabletop::drawingsAt(drawings, point, 4, test); });
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(drawings.size()));
}

void BM_DrawingsAt(benchmark::State& state) { pickAll(state, scene(static_cast<std::size_t>(state.range(0))), {}); }
BENCHMARK(BM_DrawingsAt)->Arg(1000)->Arg(4000)->Arg(16000);

// With a filter, as the erase tool picks only what the user may erase.
void BM_DrawingsAtWithTest(benchmark::State& state) {
  pickAll(state, scene(4000), [](const Drawing& d) { return d.authorId() == "gm"; });
}
BENCHMARK(BM_DrawingsAtWithTest);

// Making a drawing works out and caches its geometry once.
void BM_DrawingGeometry(benchmark::State& state) {
  const std::vector<WorldPoint> points{{0, 0}, {300, 200}};
  for (auto _ : state) {
    Drawing ellipse("drawing-1", DrawingKind::ellipse, points, 0xffcc3300u, 3, "gm", DrawingVisibility::everyone);
    benchmark::DoNotOptimize(ellipse.bounds());
  }
}
BENCHMARK(BM_DrawingGeometry);

}  // namespace
