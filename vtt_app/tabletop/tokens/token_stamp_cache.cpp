#include "vtt_app/tabletop/tokens/token_stamp_cache.h"

#include <QPainter>
#include <QTransform>
#include <charconv>
#include <cmath>
#include <functional>

namespace app {

namespace {

int vectorOnlyHolders = 0;

// What a stamp costs beyond its pixels: the image's header, the list node, the index entry, the key.
constexpr qsizetype stampOverhead = 256;

}  // namespace

StampKey& StampKey::add(std::int64_t number) {
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, number);
  _text.append(digits, written.ptr);
  _text.push_back(';');
  return *this;
}

StampKey& StampKey::add(std::string_view text) {
  _text.append(text);
  _text.push_back('\0');
  return *this;
}

TokenStampCache::TokenStampCache(qsizetype budget) : _budget(budget) {}

TokenStampCache& TokenStampCache::shared() {
  static TokenStampCache cache;
  return cache;
}

TokenStampCache::VectorOnly::VectorOnly() { ++vectorOnlyHolders; }
TokenStampCache::VectorOnly::~VectorOnly() { --vectorOnlyHolders; }

QPointF TokenStampCache::deviceCentre(const QPainter& painter, QPointF at) { return painter.deviceTransform().map(at); }

std::optional<StampFrame> TokenStampCache::frameOf(const QPainter& painter) {
  if (vectorOnlyHolders > 0 || !painter.isActive()) return std::nullopt;
  if (painter.compositionMode() != QPainter::CompositionMode_SourceOver) return std::nullopt;
  const QTransform& device = painter.deviceTransform();
  if (device.type() > QTransform::TxRotate) return std::nullopt;
  if (!std::isfinite(device.dx()) || !std::isfinite(device.dy())) return std::nullopt;
  // A turn by k quarter turns of scale s maps x to (c, s') and y to (-s', c) for (c, s') one of (s, 0),
  // (0, s), (-s, 0), (0, -s); anything else is a mirror, a shear, another turn or a stretch.
  const double c = device.m11();
  const double t = device.m12();
  const double scale = std::hypot(c, t);
  if (!(scale > 0) || !std::isfinite(scale)) return std::nullopt;
  const double tolerance = 1e-9 * scale;
  if (std::abs(device.m22() - c) > tolerance || std::abs(device.m21() + t) > tolerance) return std::nullopt;
  if (std::abs(t) <= tolerance) {
    if (std::abs(c - scale) <= tolerance) return StampFrame{scale, 0};
    if (std::abs(c + scale) <= tolerance) return StampFrame{scale, 2};
  } else if (std::abs(c) <= tolerance) {
    return StampFrame{scale, t > 0 ? 1 : 3};
  }
  return std::nullopt;
}

TokenStampCache::PixelPhase TokenStampCache::pixelPhase(double at) {
  const double floor = std::floor(at);
  auto steps = static_cast<int>(std::lround((at - floor) * phaseSteps));
  PixelPhase split{static_cast<int>(floor), 0};
  if (steps == phaseSteps) {
    ++split.whole;
    steps = 0;
  }
  split.phase = static_cast<std::uint8_t>(steps);
  return split;
}

void TokenStampCache::drawUnscaled(QPainter& painter, QPoint at, const QImage& image) {
  const QTransform world = painter.worldTransform();
  const QTransform& device = painter.deviceTransform();
  painter.setWorldTransform(device == world ? QTransform() : device.inverted() * world);
  // A whole-pixel copy resamples nothing, but with smooth scaling asked for the raster engine blends a
  // picture with alpha through its general path, which splits one of more than some 96 rows over its thread
  // pool and waits for it; without, it blends the same pixels on this thread. (An opaque picture is copied
  // plainly either way, and faded it is blended with other rounding without the hint: it keeps it.)
  const bool smooth = image.hasAlphaChannel() && painter.testRenderHint(QPainter::SmoothPixmapTransform);
  if (smooth) painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(at, image);
  if (smooth) painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.setWorldTransform(world);
}

double TokenStampCache::quantised(double deviceLength) { return std::round(deviceLength * sizeSteps) / sizeSteps; }

std::int64_t TokenStampCache::steps(double quantisedLength) {
  return static_cast<std::int64_t>(std::lround(quantisedLength * sizeSteps));
}

std::size_t TokenStampCache::KeyHash::operator()(const Key& key) const {
  const std::size_t h = std::hash<std::string>()(key.what);
  const std::size_t rest = static_cast<std::size_t>(key.phaseX) | (static_cast<std::size_t>(key.phaseY) << 8) |
                           (static_cast<std::size_t>(key.quarterTurns) << 16) |
                           (static_cast<std::size_t>(static_cast<unsigned>(key.hints)) << 24);
  return h ^ (rest + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2));
}

qsizetype TokenStampCache::costOf(const Entry& entry) {
  return entry.image.sizeInBytes() + static_cast<qsizetype>(entry.key.what.size()) + stampOverhead;
}

void TokenStampCache::clear() {
  _index.clear();
  _order.clear();
  _bytes = 0;
}

bool TokenStampCache::drawStamp(QPainter& painter, const StampFrame& frame, std::string what, QPointF deviceAnchor,
                                const QRectF& unturnedExtent, double largest, PaintThunk paint, void* paintState) {
  if (!(unturnedExtent.width() <= largest && unturnedExtent.height() <= largest) ||
      !(unturnedExtent.width() >= 0 && unturnedExtent.height() >= 0))
    return false;
  if (!std::isfinite(deviceAnchor.x()) || !std::isfinite(deviceAnchor.y())) return false;
  if (!std::isfinite(unturnedExtent.left()) || !std::isfinite(unturnedExtent.top())) return false;
  const int turns = ((frame.quarterTurns % 4) + 4) % 4;
  const QTransform turn = QTransform().rotate(90.0 * turns);
  const QRectF extent = turn.mapRect(unturnedExtent);
  if (std::abs(deviceAnchor.x()) > 1e8 || std::abs(deviceAnchor.y()) > 1e8) return false;
  const PixelPhase x = pixelPhase(deviceAnchor.x());
  const PixelPhase y = pixelPhase(deviceAnchor.y());
  Key key{std::move(what), x.phase, y.phase, static_cast<std::uint8_t>(turns), static_cast<int>(painter.renderHints())};

  auto found = _index.find(key);
  if (found != _index.end()) {
    _order.splice(_order.begin(), _order, found->second);
  } else {
    const double phaseX = static_cast<double>(key.phaseX) / phaseSteps;
    const double phaseY = static_cast<double>(key.phaseY) / phaseSteps;
    // A pixel of margin on every side for the antialiased edges.
    const int left = static_cast<int>(std::floor(extent.left() + phaseX)) - 1;
    const int top = static_cast<int>(std::floor(extent.top() + phaseY)) - 1;
    const int right = static_cast<int>(std::ceil(extent.right() + phaseX)) + 1;
    const int bottom = static_cast<int>(std::ceil(extent.bottom() + phaseY)) + 1;
    QImage image(right - left, bottom - top, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter stamp(&image);
      stamp.setRenderHints(painter.renderHints());
      stamp.translate(phaseX - left, phaseY - top);
      stamp.setWorldTransform(turn, true);
      paint(paintState, stamp);
    }
    _order.push_front(Entry{key, std::move(image), QPoint(left, top)});
    _bytes += costOf(_order.front());
    found = _index.emplace(std::move(key), _order.begin()).first;
    while (_bytes > _budget && _order.size() > 1) {
      _bytes -= costOf(_order.back());
      _index.erase(_order.back().key);
      _order.pop_back();
    }
  }
  const Entry& entry = *found->second;
  drawUnscaled(painter, QPoint(x.whole + entry.offset.x(), y.whole + entry.offset.y()), entry.image);
  if (_bytes > _budget) clear();  // a single stamp over the budget is not kept
  return true;
}

}  // namespace app
