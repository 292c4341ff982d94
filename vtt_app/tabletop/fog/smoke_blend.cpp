#include "vtt_app/tabletop/fog/smoke_blend.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace app {

namespace {

// The picture pixel under each device pixel centre along one axis.
std::vector<int> smokeIndexes(int count, double scale, double offset, double start, double span, int size) {
  std::vector<int> indexes(static_cast<std::size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    const double world = (i + 0.5 - offset) / scale;
    const double at = std::floor((world - start) / span * size);
    indexes[static_cast<std::size_t>(i)] = static_cast<int>(std::clamp(at, 0.0, double(size - 1)));
  }
  return indexes;
}

// c × a / 255 for a byte channel and alpha, rounded.
inline std::uint32_t smokeScale(std::uint32_t c, std::uint32_t a) {
  const std::uint32_t t = c * a + 128;
  return (t + (t >> 8)) >> 8;
}

inline std::uint32_t smokeWithAlpha(std::uint32_t colour, std::uint32_t a) {
  return a << 24 | smokeScale((colour >> 16) & 0xFF, a) << 16 | smokeScale((colour >> 8) & 0xFF, a) << 8 |
         smokeScale(colour & 0xFF, a);
}

}  // namespace

std::optional<SmokeLookup> SmokeLookup::of(const QTransform& t, const tabletop::WorldRect& rect, QSize picture,
                                           QSize view) {
  if (t.m12() != 0 || t.m21() != 0 || t.isRotating() || t.m11() <= 0 || t.m22() <= 0 || picture.isEmpty() ||
      !(rect.width() > 0) || !(rect.height() > 0)) {
    return std::nullopt;
  }
  return SmokeLookup{smokeIndexes(view.width(), t.m11(), t.dx(), rect.left(), rect.width(), picture.width()),
                     smokeIndexes(view.height(), t.m22(), t.dy(), rect.top(), rect.height(), picture.height())};
}

void smokeAtop(QImage& layer, const QImage& picture, const SmokeLookup& lookup) {
  const int width = std::min(layer.width(), int(lookup.columns.size()));
  const int height = std::min(layer.height(), int(lookup.rows.size()));
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(layer.scanLine(y));
    const auto* smoke = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(lookup.rows[std::size_t(y)]));
    for (int x = 0; x < width; ++x) {
      const std::uint32_t a = line[x] >> 24;
      if (a == 0) continue;
      line[x] = a == 255 ? smoke[lookup.columns[std::size_t(x)]] : smokeWithAlpha(smoke[lookup.columns[std::size_t(x)]], a);
    }
  }
}

void smokeFill(QImage& layer, const QImage& picture, const SmokeLookup& lookup, double alpha) {
  const auto a = static_cast<std::uint32_t>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
  const int width = std::min(layer.width(), int(lookup.columns.size()));
  const int height = std::min(layer.height(), int(lookup.rows.size()));
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(layer.scanLine(y));
    const auto* smoke = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(lookup.rows[std::size_t(y)]));
    for (int x = 0; x < width; ++x) line[x] = smokeWithAlpha(smoke[lookup.columns[std::size_t(x)]], a);
  }
}

void eraseUnder(QImage& layer, const QImage& mask, double share) {
  const int width = std::min(layer.width(), mask.width());
  const int height = std::min(layer.height(), mask.height());
  const auto cut = static_cast<std::uint32_t>(std::lround(std::clamp(share, 0.0, 1.0) * 255));
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(layer.scanLine(y));
    const auto* cover = reinterpret_cast<const std::uint32_t*>(mask.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      const std::uint32_t m = cover[x] >> 24;
      if (m == 0) continue;
      const std::uint32_t keep = 255 - smokeScale(m, cut);
      const std::uint32_t p = line[x];
      line[x] = smokeScale(p >> 24, keep) << 24 | smokeScale((p >> 16) & 0xFF, keep) << 16 |
                smokeScale((p >> 8) & 0xFF, keep) << 8 | smokeScale(p & 0xFF, keep);
    }
  }
}

void smokeAtopMasked(QImage& layer, const QImage& picture, const QImage& mask, const SmokeLookup& lookup) {
  const int width = std::min({layer.width(), mask.width(), int(lookup.columns.size())});
  const int height = std::min({layer.height(), mask.height(), int(lookup.rows.size())});
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(layer.scanLine(y));
    const auto* cover = reinterpret_cast<const std::uint32_t*>(mask.constScanLine(y));
    const auto* smoke = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(lookup.rows[std::size_t(y)]));
    for (int x = 0; x < width; ++x) {
      const std::uint32_t m = cover[x] >> 24;
      const std::uint32_t a = line[x] >> 24;
      if (m == 0 || a == 0) continue;
      const std::uint32_t slow = smokeWithAlpha(smoke[lookup.columns[std::size_t(x)]], a);
      const std::uint32_t fast = line[x];
      std::uint32_t out = a << 24;
      for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t f = (fast >> shift) & 0xFF;
        const std::uint32_t s = (slow >> shift) & 0xFF;
        out |= std::min(smokeScale(s, m) + smokeScale(f, 255 - m), a) << shift;
      }
      line[x] = out;
    }
  }
}

}  // namespace app
