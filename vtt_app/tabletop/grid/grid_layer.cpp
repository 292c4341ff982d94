#include "vtt_app/tabletop/grid/grid_layer.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "tabletop_core/square_grid.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/fog/row_bands.h"
#include "vtt_app/tabletop/fog/view_pass.h"

namespace app {

GridLayer::GridLayer(const tabletop::WorldRect& rect, const TabletopCamera& camera, tabletop::GridConfiguration grid)
    : _rect(rect), _camera(camera), _grid(std::move(grid)) {}

void GridLayer::setRect(const tabletop::WorldRect& rect) {
  _rect = rect;
  requestRender();
}

void GridLayer::setGrid(tabletop::GridConfiguration grid) {
  _grid = std::move(grid);
  requestRender();
}

double GridLayer::fadeFor(double screenPixels) { return std::clamp((screenPixels - 6) / 6, 0.0, 1.0); }

void GridLayer::render(QPainter& painter) {
  if (_grid.type() != tabletop::GridType::square || !_grid.visible()) return;
  const tabletop::CameraState& camera = _camera.state();
  const double fade = fadeFor(_grid.cellSize() * camera.zoom());
  if (fade <= 0) return;
  if (camera.viewportSize().width() <= 0 || camera.viewportSize().height() <= 0) return;
  const std::optional<tabletop::WorldRect> shown = _rect.intersection(camera.visibleWorldBounds());
  if (!shown || shown->width() <= 0 || shown->height() <= 0) return;
  const auto* square = dynamic_cast<const tabletop::SquareGrid*>(&_grid.geometry());
  if (!square) return;
  const tabletop::GridLines lines = square->linesIn(*shown);
  QPen pen(QColor::fromRgbF(1, 1, 1, float(lineAlpha * fade)));
  pen.setWidthF(1 / camera.zoom());
  const QRectF area(shown->left(), shown->top(), shown->width(), shown->height());
  _strokes.clear();
  for (const double x : lines.xs) _strokes.emplace_back(QPointF(x, shown->top()), QPointF(x, shown->bottom()));
  const auto upright = static_cast<int>(_strokes.size());
  for (const double y : lines.ys) _strokes.emplace_back(QPointF(shown->left(), y), QPointF(shown->right(), y));
  // Only dense lines gain: with few of them the painter's own columns are as quick (measured in
  // bench/grid_layer_bench.cpp).
  QImage* frame = _grid.cellSize() * camera.zoom() < denseCellPixels ? ViewPass::directTarget(painter) : nullptr;
  painter.save();
  painter.setPen(pen);
  if (frame != nullptr && layUprightByRows(painter, *frame, pen, area, upright)) {
    painter.setClipRect(area, Qt::IntersectClip);
    painter.drawLines(_strokes.data() + upright, static_cast<int>(_strokes.size()) - upright);
  } else {
    painter.setClipRect(area, Qt::IntersectClip);
    // One call: the painter sets its line drawing up once, not once a line.
    painter.drawLines(_strokes.data(), static_cast<int>(_strokes.size()));
  }
  painter.restore();
}

namespace {

// Source-over of the premultiplied colour `c` onto `d`, rounded as the painter's own solid lines are: each
// channel of `d` times 255 − alpha, divided by 255 rounding, four at once in 16-bit fields.
std::uint32_t gridSourceOver(std::uint32_t c, std::uint32_t d) {
  constexpr std::uint64_t fields = 0x00FF00FF00FF00FF;
  const std::uint64_t keep = 255 - (c >> 24);
  std::uint64_t t = ((std::uint64_t{d} | (std::uint64_t{d} << 24)) & fields) * keep;
  t = ((t + ((t >> 8) & fields) + 0x0080008000800080) >> 8) & fields;
  return c + (static_cast<std::uint32_t>(t) | static_cast<std::uint32_t>(t >> 24));
}

}  // namespace

bool GridLayer::layUprightByRows(const QPainter& painter, QImage& frame, const QPen& pen, const QRectF& area,
                                 int upright) {
  // The painter lays each pixel of an upright line as its own write, a row apart: a column of the frame
  // misses the cache row after row. Cells are at least 6 pixels wide on screen, so no two upright lines
  // share a pixel, and along its length an upright line covers each row alike but near its ends. The
  // painter draws them once, alone, over nothing, in a few rows only (by each end and one between), and
  // those colours are laid over the frame row by row.
  const QTransform& toDevice = painter.deviceTransform();
  if (upright == 0 || frame.devicePixelRatio() != 1 || toDevice != painter.transform() ||
      toDevice.type() > QTransform::TxScale || !painter.testRenderHint(QPainter::Antialiasing)) {
    return false;
  }
  const int width = frame.width(), height = frame.height();
  Probed probed{.transform = toDevice,
                .area = area,
                .colour = pen.color().rgba(),
                .width = pen.widthF(),
                .frame = frame.size(),
                .hints = int(painter.renderHints()),
                .xs = {}};
  probed.xs.reserve(std::size_t(upright));
  for (int i = 0; i < upright; ++i) probed.xs.push_back(_strokes[std::size_t(i)].x1());
  if (_probed != probed) {
    _probed.reset();
    const QRectF device = toDevice.mapRect(area);
    const int top = std::clamp(static_cast<int>(std::floor(device.top())), 0, height - 1);
    const int bottom = std::clamp(static_cast<int>(std::ceil(device.bottom())), 0, height - 1);
    // Rows by either end, and one between them that stands for all the others.
    constexpr int endRows = 4;
    const int middle = (top + bottom) / 2;
    const bool between = bottom - top > 4 * endRows;
    std::vector<QRect> bands;
    if (between) {
      bands = {QRect(0, top - endRows, width, 2 * endRows + 1), QRect(0, middle, width, 1),
               QRect(0, bottom - endRows, width, 2 * endRows + 1)};
    } else {
      bands = {QRect(0, top - endRows, width, bottom - top + 2 * endRows + 1)};
    }
    for (QRect& band : bands) band = band.intersected(QRect(0, 0, width, height));
    if (_probe.size() != frame.size()) _probe = QImage(frame.size(), QImage::Format_ARGB32_Premultiplied);
    {
      QPainter probe(&_probe);
      probe.setRenderHints(painter.renderHints());
      probe.setPen(pen);
      for (const QRect& band : bands) {
        for (int y = band.top(); y <= band.bottom(); ++y) std::fill_n(reinterpret_cast<QRgb*>(_probe.scanLine(y)), width, 0);
        probe.resetTransform();
        probe.setClipRect(band);
        probe.setTransform(painter.transform());
        probe.setClipRect(area, Qt::IntersectClip);
        probe.drawLines(_strokes.data(), upright);
      }
    }
    // Each probed row's coloured pixels.
    const auto dabsOf = [&](int y, std::vector<Dab>& dabs) {
      dabs.clear();
      const auto* row = reinterpret_cast<const QRgb*>(_probe.constScanLine(y));
      for (int x = 0; x < width; ++x) {
        if (row[x] != 0) dabs.push_back({x, row[x]});
      }
    };
    _probedRows.clear();
    _inner.clear();
    _middle = -1;
    _innerFrom = 0;
    _innerTo = -1;
    if (between) {
      dabsOf(middle, _inner);
      _middle = middle;
      _innerFrom = bands[0].bottom() + 1;
      _innerTo = bands[2].top() - 1;
    }
    for (const QRect& band : bands) {
      for (int y = band.top(); y <= band.bottom(); ++y) {
        _probedRows.push_back({y, {}});
        dabsOf(y, _probedRows.back().dabs);
      }
    }
    _probed = std::move(probed);
  }
  uchar* bits = frame.bits();
  const qsizetype stride = frame.bytesPerLine();
  for (const ProbedRow& row : _probedRows) {
    auto* line = reinterpret_cast<std::uint32_t*>(bits + stride * row.y);
    for (const auto& [x, c] : row.dabs) line[x] = gridSourceOver(c, line[x]);
  }
  // The rows between are independent: a tall view lays them in bands at once, as the fog does its pixels.
  inRowBands(_innerFrom, _innerTo, width, [&](int top, int bottom) {
    for (int y = top; y <= bottom; ++y) {
      if (y == _middle) continue;
      auto* line = reinterpret_cast<std::uint32_t*>(bits + stride * y);
      for (const auto& [x, c] : _inner) line[x] = gridSourceOver(c, line[x]);
    }
  });
  return true;
}

}  // namespace app
