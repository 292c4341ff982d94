// The grid layer alone over a full-HD frame (another size with BRINDLE_FRAME_SIZE=WxH) of the stress map's size,
// fitted (about 9 pixels a cell, 117 lines each way) and at zoom 1, as the layer draws it (fitted, the lines
// laid by hand, both ways) and ("Painted") all drawn by the painter, which a clip over the whole frame makes it
// do. The map under the grid is a flat colour.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "bench/bench_application.h"
#include "bench/frame_size.h"
#include "platform/game/game_camera.h"
#include "platform/game/large_image.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/grid/grid_layer.h"

namespace {

void runGridFrames(benchmark::State& state, double zoom, bool painted) {
  ensureBenchApplication();
  platform::GameCamera gameCamera;
  app::TabletopCamera camera(gameCamera);
  const QSize size = benchFrameSize();
  camera.setViewportSize({double(size.width()), double(size.height())});
  camera.centerOn({4096, 4096});
  camera.zoomTo(zoom);
  app::GridLayer layer(tabletop::WorldRect::fromLTWH(0, 0, 8192, 8192), camera, tabletop::GridConfiguration());
  QImage frame = platform::largeImage(size, QImage::Format_ARGB32_Premultiplied);
  const tabletop::CameraState& view = camera.state();
  for (auto _ : state) {
    frame.fill(0xFF3A4A2A);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    if (painted) painter.setClipRect(frame.rect());
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.scale(view.zoom(), view.zoom());
    painter.translate(-view.position().x(), -view.position().y());
    layer.render(painter);
    painter.end();
    benchmark::DoNotOptimize(frame.constBits());
  }
}

void BM_GridLayerFitted(benchmark::State& state) { runGridFrames(state, benchFrameSize().height() / 8192.0, false); }
void BM_GridLayerFittedPainted(benchmark::State& state) { runGridFrames(state, benchFrameSize().height() / 8192.0, true); }
void BM_GridLayerZoomOne(benchmark::State& state) { runGridFrames(state, 1, false); }
void BM_GridLayerZoomOnePainted(benchmark::State& state) { runGridFrames(state, 1, true); }

}  // namespace

BENCHMARK(BM_GridLayerFitted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridLayerFittedPainted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridLayerZoomOne)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridLayerZoomOnePainted)->Unit(benchmark::kMillisecond);
