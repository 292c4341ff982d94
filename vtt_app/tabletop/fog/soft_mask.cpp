/*
 * Draws coverage into a white premultiplied image, smaller than the view by a shrink factor, and
 * turns its alpha into one byte per device pixel. The begin calls and redraw hand out a painter
 * the mask owns, close() ends the drawing, and areas noted as stale are smoothed when a row or its
 * kind is next asked for. Regions in device pixels record where cover may lie, what changed and
 * where the image may differ from its fill, so a later drawing can refill or shift a part instead
 * of starting over. Products of two masks keep no image, just the smoothed bytes and row kinds.
 */
#include "vtt_app/tabletop/fog/soft_mask.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vtt_app/tabletop/fog/row_bands.h"

namespace app {

namespace {

// `within`: mask pixels the drawing is kept inside, all when none.
std::unique_ptr<QPainter> softMaskPainter(QImage& image, const QTransform& worldToDevice, int shrink,
                                          const QRegion* within = nullptr) {
  auto painter = std::make_unique<QPainter>(&image);
  // The clip is set before the transform because QPainter reads a clip region in its current
  // coordinates: here those are still mask pixels. After setTransform the same region would be
  // taken as world units.
  if (within != nullptr) painter->setClipRegion(*within);
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setPen(Qt::NoPen);
  // Qt applies the left factor first: world to device, then device to mask. With a shrink of 2,
  // device point (10, 6) lands on mask point (5, 3).
  painter->setTransform(worldToDevice * QTransform::fromScale(1.0 / shrink, 1.0 / shrink));
  return painter;
}

// A row is mixed as soon as it holds cover and a gap, and one partial byte is enough: 128 is both
// above 0 and below 255. A row of no width counts as empty.
SoftMask::Row rowKindOf(const std::uint8_t* row, int width) {
  // Sixteen bytes at a time, stopping as soon as the row has shown both a covered and an uncovered byte:
  // most rows are wholly covered and would otherwise be read byte by byte to the end.
  int x = 0;
  bool anyCover = false, anyGap = false;  // some byte above 0; some byte below 255
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi8(static_cast<char>(0xFF));
  for (; x + 16 <= width; x += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    // A compare mask of 0xFFFF means all sixteen bytes matched, so anything else proves at least
    // one byte above 0 here, or below 255 in the next line.
    anyCover = anyCover || _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)) != 0xFFFF;
    anyGap = anyGap || _mm_movemask_epi8(_mm_cmpeq_epi8(v, full)) != 0xFFFF;
    if (anyCover && anyGap) return SoftMask::Row::mixed;
  }
#endif
  for (; x < width; ++x) {
    anyCover = anyCover || row[x] != 0;
    anyGap = anyGap || row[x] != 255;
  }
  if (!anyCover) return SoftMask::Row::empty;
  if (!anyGap) return SoftMask::Row::full;
  return SoftMask::Row::mixed;
}

// c[i] = 3 * a's coverage + b's, for i in [first, last]: the two mask rows blended by column.
void blendColumns(const std::uint32_t* a, const std::uint32_t* b, std::uint16_t* c, int first, int last) {
  int i = first;
#if defined(__SSE2__)
  const auto coverage = [](const std::uint32_t* p) {
    const __m128i low = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 24);
    const __m128i high = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4)), 24);
    return _mm_packs_epi32(low, high);  // at most 255: no saturation
  };
  for (; i + 8 <= last + 1; i += 8) {
    const __m128i near = coverage(a + i);
    // Three times the near row is built as near + 2 * near. The sum is at most 4 * 255 = 1020,
    // well inside sixteen bits.
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(near, _mm_slli_epi16(near, 1)), coverage(b + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c + i), sum);
  }
#endif
  for (; i <= last; ++i) c[i] = std::uint16_t(3 * (a[i] >> 24) + (b[i] >> 24));
}

// Device pixels [x, to) of a row from x even, each pair (2i, 2i + 1) weighted 3:1 towards column i and
// its neighbour on that side; c[i - 1] and c[i + 1] must be readable for every pair.
int spreadPairs(const std::uint16_t* c, std::uint8_t* out, int x, int to) {
#if defined(__SSE2__)
  const __m128i eight = _mm_set1_epi16(8);
  for (; x + 16 <= to; x += 16) {
    const int i = x / 2;
    const __m128i middle = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
    // The rounding 8 is added along with the tripled middle. With column sums up to 1020 the total
    // reaches 3060 + 1020 + 8 = 4088, and 4088 >> 4 is 255, so the later pack to bytes does not
    // clip.
    const __m128i centre = _mm_add_epi16(_mm_add_epi16(middle, _mm_slli_epi16(middle, 1)), eight);
    const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i - 1));
    const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i + 1));
    const __m128i even = _mm_srli_epi16(_mm_add_epi16(centre, left), 4);
    const __m128i odd = _mm_srli_epi16(_mm_add_epi16(centre, right), 4);
    // Packing a register with itself leaves the eight results in the low half, which is the half
    // the unpack interleaves: evens go to bytes 0, 2, 4 and so on, odds between them.
    const __m128i evens = _mm_packus_epi16(even, even), odds = _mm_packus_epi16(odd, odd);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_unpacklo_epi8(evens, odds));
  }
#endif
  for (; x + 1 < to; x += 2) {
    const int i = x / 2;
    // At a hard edge with c[i - 1] = 0 and c[i] = c[i + 1] = 1020, the even pixel gets (3060 + 0 +
    // 8) >> 4 = 191 and the odd one (3060 + 1020 + 8) >> 4 = 255.
    const std::uint32_t centre = 3u * c[i];
    out[x] = std::uint8_t((centre + c[i - 1] + 8) >> 4);
    out[x + 1] = std::uint8_t((centre + c[i + 1] + 8) >> 4);
  }
  // The result is the first pixel not written: `to` itself, or `to` - 1 when a lone even pixel is
  // left, which the caller must finish.
  return x;
}

// out[x] = round(a[x] * b[x] / 255) as (a * b + 127) / 255, for `count` bytes.
void multiplyBytes(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::size_t count) {
  std::size_t x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi16(128);
  // With t = a * b + 128, (t + (t >> 8)) >> 8 is (a * b + 127) / 255 for every pair of bytes.
  const auto product = [&](__m128i pa, __m128i pb) {
    // The largest t is 255 * 255 + 128 = 65153, and adding t >> 8 gives 65407, so unsigned
    // sixteen-bit lanes do not wrap. For 128 * 128, t is 16512 and the result (16512 + 64) >> 8 =
    // 64.
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(pa, pb), half);
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  };
  for (; x + 16 <= count; x += 16) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    const __m128i low = product(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero));
    const __m128i high = product(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
  }
#endif
  for (; x < count; ++x) out[x] = std::uint8_t((a[x] * b[x] + 127) / 255);
}

// The rows of a region's rectangles split into bands among the pool all at once, rather than rectangle by
// rectangle (most too small to share): `band(top, bottom)` over rows of the region's bounds.
void inAreaBands(const std::vector<QRect>& areas, const std::function<void(int, int)>& band) {
  if (areas.empty()) return;
  int top = areas.front().top(), bottom = areas.front().bottom();
  std::int64_t pixels = 0;
  for (const QRect& area : areas) {
    top = std::min(top, area.top());
    bottom = std::max(bottom, area.bottom());
    pixels += std::int64_t(area.width()) * area.height();
  }
  // The width passed on is the average number of pixels per row of the bounds, at least 1. Two
  // areas of 100 × 10 at rows 0 to 9 and 90 to 99 make 2000 pixels over 100 rows, so 20, not 100.
  inRowBands(top, bottom, int(std::max<std::int64_t>(1, pixels / (bottom - top + 1))), band);
}

}  // namespace

// A mask begun but not yet closed does not count as held, even when key, transform and view match,
// since its drawing may be unfinished.
bool SoftMask::holds(const SoftMaskKey& key, const QTransform& worldToDevice, QSize view) const {
  return _drawn && view == _view && worldToDevice == _transform && key == _key;
}

// Starts over: the whole image is refilled and the whole view goes stale. The returned painter
// belongs to the mask and dies with close() or the next begin, so callers must not keep or delete
// it. An empty view gives null, and the mask then no longer counts as drawn.
QPainter* SoftMask::begin(const QTransform& worldToDevice, QSize view, std::uint8_t fill, SoftMaskKey key) {
  // The old painter has to go first, because it may still be active on the image that is replaced
  // or refilled below.
  _painter.reset();
  _drawn = false;
  if (view.isEmpty()) return nullptr;
  // Rounded up so the last odd column or row has a mask pixel: a view 203 wide with a shrink of 2
  // needs (203 + 1) / 2 = 102.
  const QSize half((view.width() + _shrink - 1) / _shrink, (view.height() + _shrink - 1) / _shrink);
  if (_image.size() != half) _image = QImage(half, QImage::Format_ARGB32_Premultiplied);
  // Premultiplied white has the same value in all four channels; later steps read just the alpha
  // as coverage.
  _image.fill(qPremultiply(qRgba(255, 255, 255, fill)));
  _key = std::move(key);
  _transform = worldToDevice;
  _view = view;
  // A fill above 0 covers the view at once. With fill 0 nothing counts as covered until
  // setCoveredWorld, or beginWithin's areas, say where the drawing went.
  _covered = fill > 0 ? QRegion(0, 0, view.width(), view.height()) : QRegion();
  _stale = QRegion(0, 0, view.width(), view.height());
  _changed = _stale;
  _within.reset();
  _refilled.reset();
  _fill = fill;
  // Counts whole refills; the partial paths of beginWithin and beginMoved leave it alone.
  ++_made;
  _painter = softMaskPainter(_image, worldToDevice, _shrink);
  return _painter.get();
}

// Device rectangle that a drawing inside `world` can influence, rounded outward. With a shrink of
// 2 it grows by 4 device pixels on each side. It is not cut to the view; callers that need that do
// it themselves.
QRect SoftMask::reachOf(const QTransform& worldToDevice, const QRectF& world) const {
  // A mask pixel of anti-aliasing past the drawing and one more read by the smoothing, each side.
  const int margin = 2 * _shrink;
  return worldToDevice.mapRect(world).toAlignedRect().adjusted(-margin, -margin, margin, margin);
}

// Draws again inside `areas` and leaves the rest of the image as it is. The key may differ from
// the last drawing's, as it is replaced, but view, transform and fill must match, or the pixels
// outside would belong to another picture.
QPainter* SoftMask::beginWithin(const QTransform& worldToDevice, QSize view, std::uint8_t fill, SoftMaskKey key,
                                const std::vector<QRectF>& areas) {
  QRegion within;
  for (const QRectF& area : areas) {
    within += reachOf(worldToDevice, area).intersected(QRect(QPoint(0, 0), view));
  }
  // Without `_within` nothing says which pixels still hold the plain fill, so the mask is begun
  // whole.
  if (!_within || _image.isNull() || view != _view || worldToDevice != _transform || fill != _fill) {
    QPainter* painter = begin(worldToDevice, view, fill, std::move(key));
    if (painter != nullptr) {
      // Set after begin(), which clears it. This painter is not clipped, so the caller's drawing
      // has to stay inside `areas`: the next partial drawing takes everything outside them to be
      // plain fill.
      _within = within;
      if (fill == 0) _covered = within;
    }
    return painter;
  }
  _painter.reset();
  _drawn = false;
  // Outside the last drawing and this one every mask pixel holds the fill already.
  const QRegion changed = *_within + within;
  QRegion refilled;
  for (const QRect& area : changed) {
    const QRect pixels = maskPixels(area);
    fillMaskPixels(pixels, fill);
    refilled += pixels;
  }
  _key = std::move(key);
  if (fill == 0) _covered = within;
  // Added to, not replaced: areas from an earlier drawing may still be waiting to be smoothed.
  _stale += changed;
  _changed = changed;
  _within = within;
  // Kept to what was filled again: a drawing that crosses it from outside (`redraws`) leaves the pixels
  // beyond as they were drawn.
  _painter = softMaskPainter(_image, worldToDevice, _shrink, &refilled);
  _refilled = std::move(refilled);
  return _painter.get();
}

// Reuses the picture when the view has just been panned: kept pixels are shifted and the painter
// is clipped to the strips that came into view. Null means the move does not qualify and nothing
// was touched, so the caller must begin in another way. On success close() is needed before the
// mask counts as drawn again.
QPainter* SoftMask::beginMoved(const QTransform& worldToDevice, QSize view, const SoftMaskKey& key) {
  if (!_drawn || _painter || _image.isNull() || view != _view || !(key == _key)) return nullptr;
  const QTransform& was = _transform;
  // Just translation may differ. Turned or sheared views, or another scale, would need the shapes
  // resampled.
  if (worldToDevice.type() > QTransform::TxScale || was.type() > QTransform::TxScale ||
      worldToDevice.m11() != was.m11() || worldToDevice.m22() != was.m22()) {
    return nullptr;
  }
  // The move in device pixels, whole mask pixels only: anything else samples the world elsewhere.
  const double dx = worldToDevice.dx() - was.dx(), dy = worldToDevice.dy() - was.dy();
  // Moves of a whole view or more leave nothing to keep, and ruling them out here also bounds the
  // values before the casts to int.
  if (dx != std::round(dx) || dy != std::round(dy) || std::abs(dx) >= view.width() || std::abs(dy) >= view.height()) {
    return nullptr;
  }
  const int sx = int(dx), sy = int(dy);
  // With a shrink of 2, a move of 6 device pixels is 3 mask pixels, while a move of 5 falls
  // between mask pixels and is refused.
  if (sx % _shrink != 0 || sy % _shrink != 0) return nullptr;
  const int mx = sx / _shrink, my = sy / _shrink;
  const int width = _image.width(), height = _image.height();
  if (std::abs(mx) >= width || std::abs(my) >= height) return nullptr;
  // Rows moved in the order that reads each before it is written over.
  const qsizetype stride = _image.bytesPerLine();
  uchar* bits = _image.bits();
  const int kept = width - std::abs(mx);
  const auto moveRow = [&](int y) {
    const int from = y - my;
    uchar* line = bits + stride * y;
    const uchar* source = bits + stride * from;
    // memmove because source and target overlap when the move is purely sideways. For mx = 3,
    // column 0 goes to column 3 and columns 0 to 2 are left for the refill; for mx = -3, column 3
    // goes to column 0.
    std::memmove(line + std::size_t(std::max(mx, 0)) * 4, source + std::size_t(std::max(-mx, 0)) * 4,
                 std::size_t(kept) * 4);
  };
  // Moving down, row y reads row y - my above it, so going from the bottom up keeps that source
  // intact; moving up needs the opposite order.
  if (my > 0) {
    for (int y = height - 1; y >= my; --y) moveRow(y);
  } else {
    for (int y = 0; y < height + my; ++y) moveRow(y);
  }
  // In mask pixels, the strips the shift left with old content. On a diagonal move the two overlap
  // in a corner, which the region merges.
  QRegion refilled;
  if (mx > 0) refilled += QRect(0, 0, mx, height);
  if (mx < 0) refilled += QRect(width + mx, 0, -mx, height);
  if (my > 0) refilled += QRect(0, 0, width, my);
  if (my < 0) refilled += QRect(0, height + my, width, -my);
  for (const QRect& area : refilled) fillMaskPixels(area, _fill);
  const QRect all(QPoint(0, 0), view);
  // `was` refers to this same member, so the move had to be worked out before this assignment.
  _transform = worldToDevice;
  // With fill 0 the old cover travels along, cut to the view. Cover drawn in the new strips is not
  // included; setCoveredWorld adds it.
  _covered = _fill > 0 ? QRegion(all) : _covered.translated(sx, sy).intersected(all);
  _stale = QRegion(all);
  _changed = QRegion(all);
  // What the last drawing within areas drew moves with it; what came into view was drawn whole.
  if (_within) _within = _within->translated(sx, sy).intersected(all);
  _drawn = false;
  _painter = softMaskPainter(_image, worldToDevice, _shrink, &refilled);
  _refilled = std::move(refilled);
  return _painter.get();
}

// Lets a caller skip shapes that the clipped painter would not show. After a whole begin there is
// no refilled region and the answer is true for any shape. The test works on widened rectangles,
// so it may say true for a shape that just misses.
bool SoftMask::redraws(const QRectF& world) const {
  if (!_refilled) return true;
  // The mask pixels a drawing inside `world` may touch, anti-aliasing included.
  const QRect device = reachOf(_transform, world);
  return _refilled->intersects(maskPixels(device));
}

// Keeps the key and wipes the covered part instead of the whole image. If the image, view or
// transform no longer fits, it becomes a begin with no fill and an empty key.
QPainter* SoftMask::redraw(const QTransform& worldToDevice, QSize view) {
  if (_image.isNull() || view != _view || worldToDevice != _transform) return begin(worldToDevice, view, 0, {});
  _painter.reset();
  for (const QRect& area : _covered) clearMaskPixels(maskPixels(area));
  _stale += _covered;
  _changed = QRegion(0, 0, view.width(), view.height());
  _within.reset();
  _refilled.reset();
  _covered = QRegion();
  _painter = softMaskPainter(_image, worldToDevice, _shrink);
  return _painter.get();
}

// Destroying the painter ends its work on the image, which has to happen before the pixels are
// read. Without an open painter the drawn state is left as it was.
void SoftMask::close() {
  if (!_painter) return;
  _painter.reset();
  _drawn = true;
}

// Afterwards holds() is false, beginMoved() gives null, and beginWithin() and redraw() fall back
// to a whole begin because the image is null.
void SoftMask::dispose() {
  _painter.reset();
  _image = QImage();
  _key = {};
  _drawn = false;
  _smooth = {};
  _rows = {};
  _covered = QRegion();
  _stale = QRegion();
  _changed = QRegion();
  _within.reset();
  _refilled.reset();
}

// Mask pixels under a device area, plus one on each side for the neighbour the smoothing reads.
// With a shrink of 2, device columns 10 to 19 become mask columns 4 to 10. An area outside the
// image gives an empty rectangle.
QRect SoftMask::maskPixels(const QRect& area) const {
  return QRect(QPoint(area.left() / _shrink - 1, area.top() / _shrink - 1),
               QPoint(area.right() / _shrink + 1, area.bottom() / _shrink + 1))
      .intersected(_image.rect());
}

void SoftMask::clearMaskPixels(const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    std::memset(_image.scanLine(y) + std::size_t(area.left()) * 4, 0, std::size_t(area.width()) * 4);
  }
}

void SoftMask::fillMaskPixels(const QRect& area, std::uint8_t fill) {
  const QRgb value = qPremultiply(qRgba(255, 255, 255, fill));
  for (int y = area.top(); y <= area.bottom(); ++y) {
    std::fill_n(reinterpret_cast<QRgb*>(_image.scanLine(y)) + area.left(), area.width(), value);
  }
}

// Uses the transform and view of the last drawing, so it belongs after a begin call. It adds to
// the cover, so it can be called once per shape.
void SoftMask::setCoveredWorld(const QRectF& world) {
  // Two mask pixels of smoothing on each side.
  const QRect device =
      _transform.mapRect(world).toAlignedRect().adjusted(-2 * _shrink, -2 * _shrink, 2 * _shrink, 2 * _shrink);
  _covered += device.intersected(QRect(QPoint(0, 0), _view));
}

void SoftMask::assign(const SoftMask& other) {
  _painter.reset();
  if (_image.size() != other._image.size() || _image.format() != other._image.format()) {
    _image = QImage(other._image.size(), other._image.format());
  }
  // The bytes are copied rather than the QImage shared, so an image of the right size is reused
  // and later painting in either mask forces no detach.
  if (!_image.isNull()) std::copy_n(other._image.constBits(), other._image.sizeInBytes(), _image.bits());
  _shrink = other._shrink;
  _key = other._key;
  _transform = other._transform;
  _view = other._view;
  _covered = other._covered;
  _drawn = other._drawn;
  other.row(0);  // smooths it, if needed, so the copy is current
  _smooth = other._smooth;
  _rows = other._rows;
  _stale = QRegion();
  _changed = QRegion(0, 0, _view.width(), _view.height());
  _within.reset();
  _refilled.reset();
}

// Takes `region`, in device pixels, back from `other`, image and smoothed bytes alike, so nothing
// there needs smoothing again. Masks of different size or view are copied whole.
void SoftMask::restore(const SoftMask& other, const QRegion& region) {
  if (other._image.size() != _image.size() || other._view != _view) {
    assign(other);
    return;
  }
  other.row(0);
  // Pending areas are smoothed first, so that the buffers written below have their full size and
  // current content.
  if (!_stale.isEmpty()) smooth();
  _within.reset();
  _refilled.reset();
  const auto width = std::size_t(_view.width());
  for (const QRect& area : region) {
    const QRect pixels = maskPixels(area);
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
      std::memcpy(_image.scanLine(y) + std::size_t(pixels.left()) * 4,
                  other._image.constScanLine(y) + std::size_t(pixels.left()) * 4, std::size_t(pixels.width()) * 4);
    }
    const QRect device = area.intersected(QRect(QPoint(0, 0), _view));
    for (int y = device.top(); y <= device.bottom(); ++y) {
      const std::size_t at = std::size_t(y) * width + std::size_t(device.left());
      std::memcpy(_smooth.data() + at, other._smooth.data() + at, std::size_t(device.width()));
      // The kind describes the whole row though just a part of it was copied, so it holds only if
      // the rest of the row already matches `other`.
      _rows[std::size_t(y)] = other._rows[std::size_t(y)];
    }
  }
}

void SoftMask::assignProduct(const SoftMask& a, const SoftMask& b) {
  _painter.reset();
  // A product has no image; updateProduct recognises one by that. With nothing stale either, row()
  // hands out the bytes without trying to smooth.
  _image = QImage();
  _key = {};
  _transform = a._transform;
  _view = a._view;
  _covered = a._covered.intersected(b._covered);
  _stale = QRegion();
  _changed = QRegion(0, 0, _view.width(), _view.height());
  _within.reset();
  _refilled.reset();
  _drawn = true;
  // Asking for a row brings each factor's bytes up to date here, since multiply() reads them
  // directly, from several bands at once, without checking for stale areas.
  a.row(0);
  b.row(0);
  const auto width = std::size_t(_view.width());
  _smooth.resize(width * std::size_t(_view.height()));
  _rows.resize(std::size_t(_view.height()));
  // When `b` was drawn for another view its bytes do not line up with these, so the product takes
  // `a`'s coverage unchanged.
  if (b._view != _view) {
    _smooth = a._smooth;
    _rows = a._rows;
    return;
  }
  multiply(a, b, {QRect(QPoint(0, 0), _view)});
}

// Recomputes the product inside `changed` and keeps the other bytes, so `changed` must contain
// every device pixel where either factor differs since the last product. If this mask is not a
// product of matching view and transform, it is made whole.
void SoftMask::updateProduct(const SoftMask& a, const SoftMask& b, const QRegion& changed) {
  const auto size = std::size_t(_view.width()) * std::size_t(_view.height());
  if (!_drawn || !_image.isNull() || _view != a._view || b._view != _view || _transform != a._transform ||
      _smooth.size() != size || _rows.size() != std::size_t(_view.height())) {
    assignProduct(a, b);
    return;
  }
  a.row(0);
  b.row(0);
  _covered = a._covered.intersected(b._covered);
  const QRegion within = changed.intersected(QRect(QPoint(0, 0), _view));
  _changed = within;
  multiply(a, b, std::vector<QRect>(within.begin(), within.end()));
}

void SoftMask::multiply(const SoftMask& a, const SoftMask& b, const std::vector<QRect>& areas) {
  const auto width = std::size_t(_view.width());
  // A row's kind can be taken over from a factor only when the entire row was copied; a partial
  // area leaves older bytes beside it.
  const bool whole = areas.size() == 1 && std::size_t(areas.front().width()) == width;
  inAreaBands(areas, [&](int first, int last) {
    for (int y = first; y <= last; ++y) {
      const std::size_t at = std::size_t(y) * width;
      const Row ka = a._rows[std::size_t(y)], kb = b._rows[std::size_t(y)];
      bool crossed = false;
      for (const QRect& area : areas) {
        if (y < area.top() || y > area.bottom()) continue;
        crossed = true;
        const auto from = std::size_t(area.left()), count = std::size_t(area.width());
        // A row wholly empty or full in one mask is the other's row, or empty.
        if (ka == Row::empty || kb == Row::full) {
          std::copy_n(a._smooth.data() + at + from, count, _smooth.data() + at + from);
        } else if (kb == Row::empty || ka == Row::full) {
          std::copy_n(b._smooth.data() + at + from, count, _smooth.data() + at + from);
        } else {
          multiplyBytes(a._smooth.data() + at + from, b._smooth.data() + at + from, _smooth.data() + at + from, count);
        }
      }
      if (!crossed) continue;
      // Made whole from one of them, the row is of that one's kind; else it is read, once.
      if (whole && (ka == Row::empty || kb == Row::full)) {
        _rows[std::size_t(y)] = ka;
      } else if (whole && (kb == Row::empty || ka == Row::full)) {
        _rows[std::size_t(y)] = kb;
      } else {
        _rows[std::size_t(y)] = rowKindOf(_smooth.data() + at, int(width));
      }
    }
  });
}

// Cuts `holes` out of this mask where `within` covers, directly in mask pixels, so the result is
// smoothed once afterwards. Images of different size leave the mask untouched.
void SoftMask::eraseWhere(const SoftMask& holes, const SoftMask& within) {
  if (holes._image.size() != _image.size() || within._image.size() != _image.size()) return;
  for (const QRect& area : holes._covered) {
    const QRect pixels = maskPixels(area);
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
      auto* line = reinterpret_cast<std::uint32_t*>(_image.scanLine(y));
      const auto* hole = reinterpret_cast<const std::uint32_t*>(holes._image.constScanLine(y));
      const auto* in = reinterpret_cast<const std::uint32_t*>(within._image.constScanLine(y));
      for (int x = pixels.left(); x <= pixels.right(); ++x) {
        // A full hole under a `within` of 128 gives a cut of 128, and a covered pixel of 255 then
        // keeps (255 * 127 + 127) / 255 = 127.
        const std::uint32_t cut = ((hole[x] >> 24) * (in[x] >> 24) + 127) / 255;
        if (cut == 0) continue;
        const std::uint32_t keep = ((line[x] >> 24) * (255 - cut) + 127) / 255;
        // The multiplication copies the value into all four bytes, which keeps the pixel valid
        // premultiplied white.
        line[x] = keep * 0x01010101u;
      }
    }
  }
  _stale += holes._covered;
  // The cuts may lie outside the areas last drawn, so those no longer tell where the plain fill
  // is; the next beginWithin starts whole.
  _within.reset();
  _refilled.reset();
}

// Smallest rectangle holding every device pixel below 255, empty when there is none. If the
// recorded cover is not the whole view, it answers with the whole view without reading a row.
QRect SoftMask::openPixels() const {
  const QRect view(QPoint(0, 0), _view);
  if (view.isEmpty()) return {};
  if (_covered != QRegion(view)) return view;
  const int width = _view.width();
  // left and right start crossed over, so the first row with a gap sets them. Once left is 17,
  // say, later rows are read from that side through columns 0 to 16 at most.
  int top = -1, bottom = -1, left = width, right = -1;
  for (int y = 0; y < _view.height(); ++y) {
    const Row kind = rowKind(y);
    if (kind == Row::full) continue;
    if (top < 0) top = y;
    bottom = y;
    if (kind == Row::empty) {
      left = 0;
      right = width - 1;
      continue;
    }
    // Only what would widen the bounds is read, sixteen bytes at a time while they are all full.
    const std::uint8_t* coverage = row(y);
    int x = 0;
#if defined(__SSE2__)
    const __m128i full = _mm_set1_epi8(static_cast<char>(0xFF));
    while (x + 16 <= left &&
           _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + x)), full)) ==
               0xFFFF) {
      x += 16;
    }
#endif
    while (x < left && coverage[x] == 255) ++x;
    left = std::min(left, x);
    x = width - 1;
#if defined(__SSE2__)
    while (x - 15 > right &&
           _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + x - 15)), full)) ==
               0xFFFF) {
      x -= 16;
    }
#endif
    while (x > right && coverage[x] == 255) --x;
    right = std::max(right, x);
  }
  if (top < 0) return {};
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Const, yet it may smooth first and so write the cached bytes. The pointer has _view.width()
// bytes and should not be kept across a new drawing, which can resize the buffer.
const std::uint8_t* SoftMask::row(int y) const {
  if (!_stale.isEmpty()) smooth();
  return _smooth.data() + std::size_t(y) * std::size_t(_view.width());
}

SoftMask::Row SoftMask::rowKind(int y) const {
  if (!_stale.isEmpty()) smooth();
  return _rows[std::size_t(y)];
}

// Brings bytes and row kinds up to date inside the stale areas. Bands share the output but write
// separate rows, and each has its own column buffer.
void SoftMask::smooth() const {
  const int width = _image.width();
  const int height = _image.height();
  const int view = _view.width();
  _smooth.resize(std::size_t(view) * std::size_t(_view.height()));
  _rows.resize(std::size_t(_view.height()), Row::empty);
  const QRegion stale = _stale.intersected(QRect(QPoint(0, 0), _view));
  _stale = QRegion();
  if (width == 0 || height == 0) return;
  const std::vector<QRect> areas(stale.begin(), stale.end());
  inAreaBands(areas, [&](int bandTop, int bandBottom) {
    std::vector<std::uint16_t> column(_shrink == 1 ? 0 : static_cast<std::size_t>(width) + 2);
    std::uint16_t* c = column.data() + 1;  // c[-1] and c[width] repeat the edges
    for (const QRect& area : areas) {
      const int top = std::max(bandTop, area.top()), bottom = std::min(bandBottom, area.bottom());
      if (top > bottom) continue;
      const int from = area.left(), to = area.right() + 1;
      if (_shrink == 1) {
        for (int y = top; y <= bottom; ++y) {
          const auto* a = reinterpret_cast<const std::uint32_t*>(_image.constScanLine(y));
          std::uint8_t* out = _smooth.data() + std::size_t(y) * std::size_t(view);
          for (int x = from; x < to; ++x) out[x] = std::uint8_t(a[x] >> 24);
        }
        continue;
      }
      // A device pixel's centre lies a quarter of a mask pixel from the nearest mask pixel's centre: weights
      // 3 and 1 in each direction, 16 in all. The two mask rows are blended by column first.
      const int first = std::max(from / _shrink - 1, 0);
      const int last = std::min((to - 1) / _shrink + 1, width - 1);
      for (int y = top; y <= bottom; ++y) {
        const int near = std::clamp(y / _shrink, 0, height - 1);
        // Even rows lean on the mask row above, odd ones on the row below: row 4 blends mask rows
        // 2 and 1, row 5 blends 2 and 3. At the edges the clamp makes both the same row.
        const int other = std::clamp(y % 2 == 0 ? y / _shrink - 1 : y / _shrink + 1, 0, height - 1);
        const auto* a = reinterpret_cast<const std::uint32_t*>(_image.constScanLine(near));
        const auto* b = reinterpret_cast<const std::uint32_t*>(_image.constScanLine(other));
        blendColumns(a, b, c, first, last);
        c[first - 1] = c[first];
        c[last + 1] = c[last];
        std::uint8_t* out = _smooth.data() + std::size_t(y) * std::size_t(view);
        int x = from;
        // spreadPairs needs an even start, so an odd first pixel is done alone with its right
        // neighbour: pixel 5 reads columns 2 and 3.
        if (x % 2 != 0) {
          out[x] = std::uint8_t((3 * c[x / 2] + c[x / 2 + 1] + 8) >> 4);
          ++x;
        }
        x = spreadPairs(c, out, x, to);
        // A last even pixel without its partner, such as 202 in a view 203 wide, leans on the
        // column to its left.
        if (x < to) out[x] = std::uint8_t((3 * c[x / 2] + c[x / 2 - 1] + 8) >> 4);
      }
    }
    // Each of the band's rows a stale area crosses has its kind read once, however many areas cross it.
    for (int y = bandTop; y <= bandBottom; ++y) {
      const bool crossed = std::any_of(areas.begin(), areas.end(),
                                       [y](const QRect& area) { return y >= area.top() && y <= area.bottom(); });
      // The whole row is classified, not just the stale stretch, because bytes outside it count
      // towards the kind too.
      if (crossed) _rows[std::size_t(y)] = rowKindOf(_smooth.data() + std::size_t(y) * std::size_t(view), view);
    }
  });
}

}  // namespace app
