// One fog smoke picture for a full-HD viewport (a 960 × 540 picture; another viewport with
// BRINDLE_FRAME_SIZE=WxH) with the time moving, as every frame of an animated table renders it; the goal is at
// most 2 ms on one core. The second run is the last minute of the hour, when the next cycle's drift fades in and
// every pixel reads the noise twice as often.
#include <benchmark/benchmark.h>

#include "bench/bench_application.h"
#include "bench/frame_size.h"
#include "vtt_app/tabletop/fog/fog_smoke.h"

namespace {

void renderSmoke(benchmark::State& state, double from) {
  ensureBenchApplication();
  app::SmokeProgramPtr program = app::FogSmoke::load().result();
  if (!program) {
    state.SkipWithError("the smoke program did not load");
    return;
  }
  app::SmokePicture picture(program);
  const QSize size = benchFrameSize();
  const tabletop::WorldRect view = tabletop::WorldRect::fromLTWH(2100, 3300, size.width() / 0.8, size.height() / 0.8);
  double time = from;
  for (auto _ : state) {
    time += 1.0 / 60;
    const QImage image = picture.render(view, 70, QSizeF(size), time);
    benchmark::DoNotOptimize(image.constBits());
  }
}

void BM_SmokePicture(benchmark::State& state) { renderSmoke(state, 100); }
void BM_SmokePictureCrossFade(benchmark::State& state) { renderSmoke(state, 3560); }

BENCHMARK(BM_SmokePicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmokePictureCrossFade)->Unit(benchmark::kMillisecond);

}  // namespace
