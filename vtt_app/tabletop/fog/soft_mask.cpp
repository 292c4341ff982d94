#include "vtt_app/tabletop/fog/soft_mask.h"

#include <algorithm>
#include <cstring>

#include "vtt_app/tabletop/fog/row_bands.h"

namespace app {

namespace {

std::unique_ptr<QPainter> softMaskPainter(QImage& image, const QTransform& worldToDevice, int shrink) {
  auto painter = std::make_unique<QPainter>(&image);
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setPen(Qt::NoPen);
  painter->setTransform(worldToDevice * QTransform::fromScale(1.0 / shrink, 1.0 / shrink));
  return painter;
}

SoftMask::Row rowKindOf(const std::uint8_t* row, int width) {
  const std::uint8_t* end = row + width;
  if (std::all_of(row, end, [](std::uint8_t v) { return v == 0; })) return SoftMask::Row::empty;
  if (std::all_of(row, end, [](std::uint8_t v) { return v == 255; })) return SoftMask::Row::full;
  return SoftMask::Row::mixed;
}

}  // namespace

bool SoftMask::holds(const SoftMaskKey& key, const QTransform& worldToDevice, QSize view) const {
  return _drawn && view == _view && worldToDevice == _transform && key == _key;
}

QPainter* SoftMask::begin(const QTransform& worldToDevice, QSize view, std::uint8_t fill, SoftMaskKey key) {
  _painter.reset();
  _drawn = false;
  if (view.isEmpty()) return nullptr;
  const QSize half((view.width() + _shrink - 1) / _shrink, (view.height() + _shrink - 1) / _shrink);
  if (_image.size() != half) _image = QImage(half, QImage::Format_ARGB32_Premultiplied);
  _image.fill(qPremultiply(qRgba(255, 255, 255, fill)));
  _key = std::move(key);
  _transform = worldToDevice;
  _view = view;
  _covered = fill > 0 ? QRegion(0, 0, view.width(), view.height()) : QRegion();
  _stale = QRegion(0, 0, view.width(), view.height());
  _painter = softMaskPainter(_image, worldToDevice, _shrink);
  return _painter.get();
}

QPainter* SoftMask::redraw(const QTransform& worldToDevice, QSize view) {
  if (_image.isNull() || view != _view || worldToDevice != _transform) return begin(worldToDevice, view, 0, {});
  _painter.reset();
  for (const QRect& area : _covered) clearMaskPixels(maskPixels(area));
  _stale += _covered;
  _covered = QRegion();
  _painter = softMaskPainter(_image, worldToDevice, _shrink);
  return _painter.get();
}

void SoftMask::close() {
  if (!_painter) return;
  _painter.reset();
  _drawn = true;
}

void SoftMask::dispose() {
  _painter.reset();
  _image = QImage();
  _key = {};
  _drawn = false;
  _smooth = {};
  _rows = {};
  _covered = QRegion();
  _stale = QRegion();
}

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
}

void SoftMask::restore(const SoftMask& other, const QRegion& region) {
  if (other._image.size() != _image.size() || other._view != _view) {
    assign(other);
    return;
  }
  other.row(0);
  if (!_stale.isEmpty()) smooth();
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
      _rows[std::size_t(y)] = other._rows[std::size_t(y)];
    }
  }
}

void SoftMask::assignProduct(const SoftMask& a, const SoftMask& b) {
  _painter.reset();
  _image = QImage();
  _key = {};
  _transform = a._transform;
  _view = a._view;
  _covered = a._covered.intersected(b._covered);
  _stale = QRegion();
  _drawn = true;
  a.row(0);
  b.row(0);
  const auto width = std::size_t(_view.width());
  _smooth.resize(width * std::size_t(_view.height()));
  _rows.resize(std::size_t(_view.height()));
  if (b._view != _view) {
    _smooth = a._smooth;
    _rows = a._rows;
    return;
  }
  inRowBands(0, _view.height() - 1, _view.width(), [&](int top, int bottom) {
    for (int y = top; y <= bottom; ++y) {
      const std::size_t at = std::size_t(y) * width;
      const Row ka = a._rows[std::size_t(y)], kb = b._rows[std::size_t(y)];
      if (ka == Row::empty || kb == Row::full) {
        std::copy_n(a._smooth.data() + at, width, _smooth.data() + at);
        _rows[std::size_t(y)] = ka;
      } else if (kb == Row::empty || ka == Row::full) {
        std::copy_n(b._smooth.data() + at, width, _smooth.data() + at);
        _rows[std::size_t(y)] = kb;
      } else {
        for (std::size_t x = 0; x < width; ++x) {
          _smooth[at + x] = std::uint8_t((a._smooth[at + x] * b._smooth[at + x] + 127) / 255);
        }
        _rows[std::size_t(y)] = rowKindOf(_smooth.data() + at, int(width));
      }
    }
  });
}

void SoftMask::eraseWhere(const SoftMask& holes, const SoftMask& within) {
  if (holes._image.size() != _image.size() || within._image.size() != _image.size()) return;
  for (const QRect& area : holes._covered) {
    const QRect pixels = maskPixels(area);
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
      auto* line = reinterpret_cast<std::uint32_t*>(_image.scanLine(y));
      const auto* hole = reinterpret_cast<const std::uint32_t*>(holes._image.constScanLine(y));
      const auto* in = reinterpret_cast<const std::uint32_t*>(within._image.constScanLine(y));
      for (int x = pixels.left(); x <= pixels.right(); ++x) {
        const std::uint32_t cut = ((hole[x] >> 24) * (in[x] >> 24) + 127) / 255;
        if (cut == 0) continue;
        const std::uint32_t keep = ((line[x] >> 24) * (255 - cut) + 127) / 255;
        line[x] = keep * 0x01010101u;
      }
    }
  }
  _stale += holes._covered;
}

const std::uint8_t* SoftMask::row(int y) const {
  if (!_stale.isEmpty()) smooth();
  return _smooth.data() + std::size_t(y) * std::size_t(_view.width());
}

SoftMask::Row SoftMask::rowKind(int y) const {
  if (!_stale.isEmpty()) smooth();
  return _rows[std::size_t(y)];
}

void SoftMask::smooth() const {
  const int width = _image.width();
  const int height = _image.height();
  const int view = _view.width();
  _smooth.resize(std::size_t(view) * std::size_t(_view.height()));
  _rows.resize(std::size_t(_view.height()), Row::empty);
  const QRegion stale = _stale.intersected(QRect(QPoint(0, 0), _view));
  _stale = QRegion();
  if (width == 0 || height == 0) return;
  for (const QRect& area : stale) {
    const int from = area.left(), to = area.right() + 1;
    if (_shrink == 1) {
      inRowBands(area.top(), area.bottom(), area.width(), [&](int top, int bottom) {
        for (int y = top; y <= bottom; ++y) {
          const auto* a = reinterpret_cast<const std::uint32_t*>(_image.constScanLine(y));
          std::uint8_t* out = _smooth.data() + std::size_t(y) * std::size_t(view);
          for (int x = from; x < to; ++x) out[x] = std::uint8_t(a[x] >> 24);
          _rows[std::size_t(y)] = rowKindOf(out, view);
        }
      });
      continue;
    }
    // A device pixel's centre lies a quarter of a mask pixel from the nearest mask pixel's centre: weights
    // 3 and 1 in each direction, 16 in all. The two mask rows are blended by column first.
    const int first = std::max(from / _shrink - 1, 0);
    const int last = std::min((to - 1) / _shrink + 1, width - 1);
    inRowBands(area.top(), area.bottom(), area.width(), [&](int top, int bottom) {
      std::vector<std::uint16_t> column(static_cast<std::size_t>(width) + 2);
      std::uint16_t* c = column.data() + 1;  // c[-1] and c[width] repeat the edges
      for (int y = top; y <= bottom; ++y) {
        const int near = std::clamp(y / _shrink, 0, height - 1);
        const int other = std::clamp(y % 2 == 0 ? y / _shrink - 1 : y / _shrink + 1, 0, height - 1);
        const auto* a = reinterpret_cast<const std::uint32_t*>(_image.constScanLine(near));
        const auto* b = reinterpret_cast<const std::uint32_t*>(_image.constScanLine(other));
        for (int i = first; i <= last; ++i) c[i] = std::uint16_t(3 * (a[i] >> 24) + (b[i] >> 24));
        c[first - 1] = c[first];
        c[last + 1] = c[last];
        std::uint8_t* out = _smooth.data() + std::size_t(y) * std::size_t(view);
        int x = from;
        if (x % 2 != 0) {
          out[x] = std::uint8_t((3 * c[x / 2] + c[x / 2 + 1] + 8) >> 4);
          ++x;
        }
        for (; x + 1 < to; x += 2) {
          const int i = x / 2;
          const std::uint32_t centre = 3u * c[i];
          out[x] = std::uint8_t((centre + c[i - 1] + 8) >> 4);
          out[x + 1] = std::uint8_t((centre + c[i + 1] + 8) >> 4);
        }
        if (x < to) out[x] = std::uint8_t((3 * c[x / 2] + c[x / 2 - 1] + 8) >> 4);
        _rows[std::size_t(y)] = rowKindOf(out, view);
      }
    });
  }
}

}  // namespace app
