#include "vtt_app/tabletop/grid/grid_layer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/vector_uppers.h"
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
  QImage* frame = ViewPass::directTarget(painter);
  painter.save();
  painter.setPen(pen);
  if (frame == nullptr || !layByHand(painter, *frame, pen, area, upright)) {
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

// `gridSourceOver(c, d)` over each of `count` pixels from `line`: the run along a horizontal line.
void gridSourceOverRun(std::uint32_t c, std::uint32_t* line, int count) {
  int x = 0;
#if defined(__SSE2__)
  // Eight channels at once in 16-bit lanes: a channel times 255 − alpha fits, and so does the rounding.
  const __m128i zero = _mm_setzero_si128();
  const __m128i keep = _mm_set1_epi16(static_cast<short>(255 - (c >> 24)));
  const __m128i half = _mm_set1_epi16(0x80);
  const __m128i colour = _mm_set1_epi32(static_cast<int>(c));
  const auto scaled = [&](__m128i channels) {
    const __m128i t = _mm_mullo_epi16(channels, keep);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
  };
  for (; x + 4 <= count; x += 4) {
    auto* at = reinterpret_cast<__m128i*>(line + x);
    const __m128i d = _mm_loadu_si128(at);
    const __m128i kept = _mm_packus_epi16(scaled(_mm_unpacklo_epi8(d, zero)), scaled(_mm_unpackhi_epi8(d, zero)));
    _mm_storeu_si128(at, _mm_add_epi32(kept, colour));
  }
#endif
  for (; x < count; ++x) line[x] = gridSourceOver(c, line[x]);
}

// Rows ahead of the one laid whose pixels are fetched while it is laid.
constexpr int gridFetchAhead = 3;

void gridFetchForWrite(const void* at) {
#if defined(__GNUC__)
  __builtin_prefetch(at, 1);
#else
  (void)at;
#endif
}

// Bands of the probe by either end of the lines' span `from`..`to` (rows or columns, `across` long), and one
// between them that stands for all the others; one band over it all where the span is short.
struct GridProbeBands {
  int first, last;  // the end bands' extents are [first.., ..last]
  bool between;
  int middle;
  static constexpr int ends = 4;
};

GridProbeBands gridProbeBands(int from, int to) {
  return {.first = from - GridProbeBands::ends,
          .last = to + GridProbeBands::ends,
          .between = to - from > 4 * GridProbeBands::ends,
          .middle = (from + to) / 2};
}

// The `count` strokes from `strokes` (all upright, or all horizontal) cut to the device rows (columns) of
// `band` and a few pixels beyond either side, dropping those that miss it: within the band the painter lays
// the same pixels, without walking each line's whole length.
std::vector<QLineF> gridStrokesNear(const QLineF* strokes, int count, const QTransform& toDevice, const QRect& band,
                                    bool upright) {
  constexpr double beyond = 4;  // device pixels, past a line's ends and caps
  const double scale = upright ? toDevice.m22() : toDevice.m11();
  if (!(scale > 0)) return {strokes, strokes + count};
  const double offset = upright ? toDevice.dy() : toDevice.dx();
  const double from = ((upright ? band.top() : band.left()) - beyond - offset) / scale;
  const double to = ((upright ? band.bottom() : band.right()) + 1 + beyond - offset) / scale;
  std::vector<QLineF> near;
  near.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i) {
    const QLineF& line = strokes[i];
    const double start = upright ? line.y1() : line.x1(), end = upright ? line.y2() : line.x2();
    if (end < from || start > to) continue;
    const double a = std::max(start, from), b = std::min(end, to);
    near.push_back(upright ? QLineF(line.x1(), a, line.x2(), b) : QLineF(a, line.y1(), b, line.y2()));
  }
  return near;
}

}  // namespace

bool GridLayer::layByHand(const QPainter& painter, QImage& frame, const QPen& pen, const QRectF& area, int upright) {
  // The painter lays each pixel of an upright line as its own write, a row apart: a column of the frame
  // misses the cache row after row; and it rasterizes a horizontal line as a shape, slowly. Cells are at
  // least 6 pixels on screen, so no two lines of a kind share a pixel, and along its length a line covers
  // each row (each column) alike but near its ends. The painter draws the lines once, alone, over nothing,
  // in a few bands only (by each end and one between), and those colours are laid over the frame: the
  // upright lines row by row, then the horizontal ones over them, as the painter's one call draws them.
  const QTransform& toDevice = painter.deviceTransform();
  if (_strokes.empty() || frame.devicePixelRatio() != 1 || toDevice != painter.transform() ||
      toDevice.type() > QTransform::TxScale || !painter.testRenderHint(QPainter::Antialiasing)) {
    return false;
  }
  Probed probed{.transform = toDevice,
                .area = area,
                .colour = pen.color().rgba(),
                .width = pen.widthF(),
                .frame = frame.size(),
                .hints = int(painter.renderHints()),
                .xs = {},
                .ys = {}};
  probed.xs.reserve(std::size_t(upright));
  probed.ys.reserve(_strokes.size() - std::size_t(upright));
  for (int i = 0; i < upright; ++i) probed.xs.push_back(_strokes[std::size_t(i)].x1());
  for (std::size_t i = std::size_t(upright); i < _strokes.size(); ++i) probed.ys.push_back(_strokes[i].y1());
  if (_probed != probed) {
    _probed.reset();
    if (_probe.size() != frame.size()) {
      // Clear once: each probe clears what it drew once it has read it.
      _probe = QImage(frame.size(), QImage::Format_ARGB32_Premultiplied);
      _probe.fill(0);
    }
    const QRectF device = toDevice.mapRect(area);
    probeUpright(painter, pen, device, area, upright);
    probeAcross(painter, pen, device, area, upright);
    _probed = std::move(probed);
  }
  // Each pixel is laid on its own, so laying fewer of them changes none of the others.
  const QRect within = layWithin ? layWithin->intersected(frame.rect()) : frame.rect();
  if (within.isEmpty()) return true;
  const int left = within.left(), right = within.right();
  const auto inside = [&](int y) { return y >= within.top() && y <= within.bottom(); };
  uchar* bits = frame.bits();
  const qsizetype stride = frame.bytesPerLine();
  const int runFrom = std::max(_runFrom, left), runTo = std::min(_runTo, right);
  // No two horizontal lines share a row: each row they touch is laid once, whole, after its upright dabs.
  const auto layAcross = [&](const AcrossRow& row) {
    auto* line = reinterpret_cast<std::uint32_t*>(bits + stride * row.y);
    for (std::size_t i = row.dabsFrom; i < row.dabsTo; ++i) {
      const auto& [x, c] = _acrossDabs[i];
      if (x >= left && x <= right) line[x] = gridSourceOver(c, line[x]);
    }
    if (row.run != 0 && runFrom <= runTo) gridSourceOverRun(row.run, line + runFrom, runTo - runFrom + 1);
  };
  const auto inner = [this](int y) { return y >= _innerFrom && y <= _innerTo && y != _middle; };
  for (const ProbedRow& row : _probedRows) {
    if (!inside(row.y)) continue;
    auto* line = reinterpret_cast<std::uint32_t*>(bits + stride * row.y);
    for (const auto& [x, c] : row.dabs) {
      if (x >= left && x <= right) line[x] = gridSourceOver(c, line[x]);
    }
  }
  base::clearVectorUppers();
  for (const AcrossRow& row : _acrossRows) {
    if (!inner(row.y) && inside(row.y)) layAcross(row);
  }
  // The inner dabs run left to right.
  const auto dabAt = [](const Dab& dab, int x) { return dab.x < x; };
  const auto innerFrom = std::lower_bound(_inner.begin(), _inner.end(), left, dabAt);
  const auto innerTo = std::lower_bound(innerFrom, _inner.end(), right + 1, dabAt);
  // The rows between are independent: a tall view lays them in bands at once, as the fog does its pixels,
  // each row whole while it is in the cache.
  const int innerTop = std::max(_innerFrom, within.top()), innerBottom = std::min(_innerTo, within.bottom());
  inRowBands(innerTop, innerBottom, within.width(), [&](int top, int bottom) {
    base::clearVectorUppers();
    auto next = std::lower_bound(_acrossRows.begin(), _acrossRows.end(), top,
                                 [](const AcrossRow& row, int y) { return row.y < y; });
    for (int y = top; y <= bottom; ++y) {
      if (y == _middle) continue;
      auto* line = reinterpret_cast<std::uint32_t*>(bits + stride * y);
      // A row's dabs lie a cache line or more apart, each a miss of its own once the map's copy has pushed the
      // frame out of the cache: the same dabs a few rows down are fetched meanwhile.
      const auto* ahead = reinterpret_cast<const std::uint32_t*>(bits + stride * std::min(y + gridFetchAhead, bottom));
      for (auto dab = innerFrom; dab != innerTo; ++dab) {
        gridFetchForWrite(ahead + dab->x);
        line[dab->x] = gridSourceOver(dab->colour, line[dab->x]);
      }
      for (; next != _acrossRows.end() && next->y <= y; ++next) {
        if (next->y == y) layAcross(*next);
      }
    }
  });
  return true;
}

void GridLayer::probeUpright(const QPainter& painter, const QPen& pen, const QRectF& device, const QRectF& area,
                             int upright) {
  const int width = _probe.width(), height = _probe.height();
  const int top = std::clamp(static_cast<int>(std::floor(device.top())), 0, height - 1);
  const int bottom = std::clamp(static_cast<int>(std::ceil(device.bottom())), 0, height - 1);
  const GridProbeBands at = gridProbeBands(top, bottom);
  constexpr int ends = GridProbeBands::ends;
  std::vector<QRect> bands;
  if (at.between) {
    bands = {QRect(0, at.first, width, 2 * ends + 1), QRect(0, at.middle, width, 1),
             QRect(0, at.last - 2 * ends, width, 2 * ends + 1)};
  } else {
    bands = {QRect(0, at.first, width, at.last - at.first + 1)};
  }
  for (QRect& band : bands) band = band.intersected(QRect(0, 0, width, height));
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
      const std::vector<QLineF> near = gridStrokesNear(_strokes.data(), upright, painter.transform(), band, true);
      if (!near.empty()) probe.drawLines(near.data(), static_cast<int>(near.size()));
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
  if (at.between) {
    dabsOf(at.middle, _inner);
    _middle = at.middle;
    _innerFrom = bands[0].bottom() + 1;
    _innerTo = bands[2].top() - 1;
  }
  for (const QRect& band : bands) {
    for (int y = band.top(); y <= band.bottom(); ++y) {
      _probedRows.push_back({y, {}});
      dabsOf(y, _probedRows.back().dabs);
    }
  }
  for (const QRect& band : bands) {
    for (int y = band.top(); y <= band.bottom(); ++y) std::fill_n(reinterpret_cast<QRgb*>(_probe.scanLine(y)), width, 0);
  }
}

void GridLayer::probeAcross(const QPainter& painter, const QPen& pen, const QRectF& device, const QRectF& area,
                            int upright) {
  // The upright probe transposed: columns by either end of the horizontal lines, and one between them that
  // stands for every column of the run.
  const int width = _probe.width(), height = _probe.height();
  const int left = std::clamp(static_cast<int>(std::floor(device.left())), 0, width - 1);
  const int right = std::clamp(static_cast<int>(std::ceil(device.right())), 0, width - 1);
  const GridProbeBands at = gridProbeBands(left, right);
  constexpr int ends = GridProbeBands::ends;
  std::vector<QRect> bands;
  if (at.between) {
    bands = {QRect(at.first, 0, 2 * ends + 1, height), QRect(at.middle, 0, 1, height),
             QRect(at.last - 2 * ends, 0, 2 * ends + 1, height)};
  } else {
    bands = {QRect(at.first, 0, at.last - at.first + 1, height)};
  }
  for (QRect& band : bands) band = band.intersected(QRect(0, 0, width, height));
  const int across = static_cast<int>(_strokes.size()) - upright;
  {
    QPainter probe(&_probe);
    probe.setRenderHints(painter.renderHints());
    probe.setPen(pen);
    for (const QRect& band : bands) {
      probe.resetTransform();
      probe.setClipRect(band);
      probe.setTransform(painter.transform());
      probe.setClipRect(area, Qt::IntersectClip);
      const std::vector<QLineF> near = gridStrokesNear(_strokes.data() + upright, across, painter.transform(), band, false);
      if (!near.empty()) probe.drawLines(near.data(), static_cast<int>(near.size()));
    }
  }
  _acrossRows.clear();
  _acrossDabs.clear();
  _runFrom = 0;
  _runTo = -1;
  if (at.between) {
    _runFrom = bands[0].right() + 1;
    _runTo = bands[2].left() - 1;
  }
  // Only rows by a line can hold its pixels (the probe is clear elsewhere): those are read, then cleared.
  // A one-pixel line touches the rows within a pixel and a half of it; a few more are read.
  constexpr int nearLine = 4;
  const QTransform& toDevice = painter.transform();
  int next = 0;
  for (int i = upright; i < static_cast<int>(_strokes.size()); ++i) {
    const int line = static_cast<int>(std::floor(toDevice.m22() * _strokes[std::size_t(i)].y1() + toDevice.dy()));
    const int from = std::max({next, line - nearLine, 0}), to = std::min(line + nearLine, height - 1);
    for (int y = from; y <= to; ++y) {
      auto* row = reinterpret_cast<QRgb*>(_probe.scanLine(y));
      const std::size_t first = _acrossDabs.size();
      for (std::size_t b = 0; b < bands.size(); b += 2) {  // the end bands, or the one over it all
        for (int x = bands[b].left(); x <= bands[b].right(); ++x) {
          if (row[x] != 0) _acrossDabs.push_back({x, row[x]});
        }
      }
      const QRgb run = at.between ? row[at.middle] : 0;
      if (run != 0 || _acrossDabs.size() != first) _acrossRows.push_back({y, run, first, _acrossDabs.size()});
      for (const QRect& band : bands) std::fill_n(row + band.left(), band.width(), 0);
    }
    next = std::max(next, to + 1);
  }
}

}  // namespace app
