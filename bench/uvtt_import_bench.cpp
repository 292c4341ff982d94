// A hostile Universal VTT file: 100,000 segments and 10,000 doors. Half the segments are short walls in 100
// rows with 100 doors each, so a door that visited every segment would make 10⁹ visits; the other half is one
// zigzag whose every simplifying split peels off a single point. The goal is an import under a second.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "base/uuid.h"
#include "tabletop_core/vision/uvtt_import.h"

namespace {

std::string uvttPoint(double x, double y) {
  return R"({"x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + "}";
}

std::string hostileUvttFile() {
  std::string text = R"({"format":0.3,"resolution":{"map_origin":{"x":0,"y":0},"map_size":{"x":100,"y":100},)"
                     R"("pixels_per_grid":100},"image":"iVBORw0KGgo=","line_of_sight":[)";
  for (int row = 0; row < 100; ++row) {
    for (int i = 0; i < 500; ++i) {
      if (row > 0 || i > 0) text += ',';
      text += '[' + uvttPoint(i * 0.2, row + 0.5) + ',' + uvttPoint((i + 1) * 0.2, row + 0.5) + ']';
    }
  }
  constexpr int zigzag = 50'001;
  text += ",[";
  for (int i = 0; i < zigzag; ++i) {
    if (i > 0) text += ',';
    text += uvttPoint(i * 0.002, 50 + (i % 2 == 0 ? 1 : -1) * (zigzag - i) * 0.0009);
  }
  text += R"(]],"portals":[)";
  for (int row = 0; row < 100; ++row) {
    for (int door = 0; door < 100; ++door) {
      if (row > 0 || door > 0) text += ',';
      text += R"({"bounds":[)" + uvttPoint(door + 0.08, row + 0.5) + ',' + uvttPoint(door + 0.12, row + 0.5) + "]}";
    }
  }
  text += "]}";
  return text;
}

void BM_ImportHostileUvttFile(benchmark::State& state) {
  static const std::string text = hostileUvttFile();
  std::size_t walls = 0;
  for (auto _ : state) {
    const tabletop::UniversalVtt file = tabletop::UniversalVtt::parse(text);
    const tabletop::UvttScene scene = file.toScene(false, 5, base::newUuid);
    walls = scene.walls().size();
    benchmark::DoNotOptimize(walls);
  }
  state.counters["walls"] = static_cast<double>(walls);
  state.counters["file_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ImportHostileUvttFile)->Unit(benchmark::kMillisecond);

}  // namespace
