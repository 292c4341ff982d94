#include "vtt_app/tabletop/fog/smoke_blend.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vtt_app/tabletop/fog/row_bands.h"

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

#if defined(__x86_64__) && defined(__GNUC__)
// Eight pixels at `at`, written past the caches when `streamed` (`at` on a 32-byte boundary).
template <bool streamed>
__attribute__((target("avx2"))) inline void smokeStore(std::uint32_t* at, __m256i pixels) {
  if constexpr (streamed) {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(at), pixels);
  } else {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), pixels);
  }
}

// Eight pixels at a time where the processor has AVX2: the same sums as below, in lanes twice as wide.
template <bool streamed>
__attribute__((target("avx2"))) int smokeLerpWide(const std::uint32_t* from, const std::uint32_t* to,
                                                  const std::uint8_t* weight, std::uint32_t k, std::uint32_t* out,
                                                  int count) {
  const __m256i scale = _mm256_set1_epi16(static_cast<short>(k));
  const bool scaled = k != 256;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i full = _mm256_set1_epi16(255);
  const __m256i half = _mm256_set1_epi16(128);
  const __m256i wholeWeight = _mm256_set1_epi16(static_cast<short>((255 * k + 128) >> 8));
  int x = 0;
  for (; x + 8 <= count; x += 8) {
    // Masks are mostly wholly in or out: such runs are copied.
    std::uint64_t run = 0;
    std::memcpy(&run, weight + x, sizeof run);
    if (run == 0 || (run == ~std::uint64_t{0} && !scaled)) {
      const std::uint32_t* kept = run == 0 ? from : to;
      if (kept != out) smokeStore<streamed>(out + x, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kept + x)));
      continue;
    }
    // A run wholly covered weighs every pixel alike: its scaled weight is the same for all of them.
    const bool whole = run == ~std::uint64_t{0};
    __m256i w = wholeWeight;
    if (!whole) {
      const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weight + x));
      const __m128i pairs = _mm_unpacklo_epi8(eight, eight);
      w = _mm256_set_m128i(_mm_unpackhi_epi16(pairs, pairs), _mm_unpacklo_epi16(pairs, pairs));
    }
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + x));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + x));
    __m256i halves[2];
    for (int part = 0; part < 2; ++part) {
      const __m256i a16 = part == 0 ? _mm256_unpacklo_epi8(a, zero) : _mm256_unpackhi_epi8(a, zero);
      const __m256i b16 = part == 0 ? _mm256_unpacklo_epi8(b, zero) : _mm256_unpackhi_epi8(b, zero);
      __m256i w16 = wholeWeight;
      if (!whole) {
        w16 = part == 0 ? _mm256_unpacklo_epi8(w, zero) : _mm256_unpackhi_epi8(w, zero);
        if (scaled) w16 = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(w16, scale), half), 8);
      }
      __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a16, _mm256_sub_epi16(full, w16)), _mm256_mullo_epi16(b16, w16));
      t = _mm256_add_epi16(t, half);
      halves[part] = _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
    }
    const __m256i low = halves[0];
    const __m256i high = halves[1];
    smokeStore<streamed>(out + x, _mm256_packus_epi16(low, high));
  }
  return x;
}
#endif

// out = from + (to − from) × w / 255 for each channel of `count` pixels, w = weight × k / 256 (k at most 256).
void smokeLerp(const std::uint32_t* from, const std::uint32_t* to, const std::uint8_t* weight, std::uint32_t k,
               std::uint32_t* out, int count) {
  int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) x = smokeLerpWide<false>(from, to, weight, k, out, count);
#endif
#if defined(__SSE2__)
  // Two pixels per half register, sixteen bits a channel: from × (255 − w) + to × w stays below 2^16.
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(255);
  const __m128i half = _mm_set1_epi16(128);
  const __m128i scale = _mm_set1_epi16(static_cast<short>(k));
  for (; x + 4 <= count; x += 4) {
    std::int32_t four = 0;
    std::memcpy(&four, weight + x, sizeof four);
    // Each pixel's weight into all four of its channels.
    __m128i w = _mm_cvtsi32_si128(four);
    w = _mm_unpacklo_epi8(w, w);
    w = _mm_unpacklo_epi16(w, w);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + x));
    const auto mix = [&](__m128i a16, __m128i b16, __m128i w16) {
      if (k != 256) w16 = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(w16, scale), half), 8);
      __m128i t = _mm_add_epi16(_mm_mullo_epi16(a16, _mm_sub_epi16(full, w16)), _mm_mullo_epi16(b16, w16));
      t = _mm_add_epi16(t, half);
      return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    const __m128i low = mix(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(w, zero));
    const __m128i high = mix(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(w, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
  }
#endif
  for (; x < count; ++x) {
    const std::uint32_t w = (weight[x] * k + 128) >> 8;
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const std::uint32_t t = ((from[x] >> shift) & 0xFF) * (255 - w) + ((to[x] >> shift) & 0xFF) * w + 128;
      result |= ((t + (t >> 8)) >> 8) << shift;
    }
    out[x] = result;
  }
}

// As `smokeLerp`, into a row apart from `from` and `to` that nothing reads before it is shown: wholly
// replaced, it is written past the caches where the processor can rather than read in first.
void smokeLerpStreamed(const std::uint32_t* from, const std::uint32_t* to, const std::uint8_t* weight,
                       std::uint32_t k, std::uint32_t* out, int count) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool wide = __builtin_cpu_supports("avx2");
  const auto address = reinterpret_cast<std::uintptr_t>(out);
  if (wide && address % 4 == 0) {
    // Up to the first 32-byte boundary as usual, then eight pixels at a time.
    const int head = std::min(count, int((32 - address % 32) % 32 / 4));
    smokeLerp(from, to, weight, k, out, head);
    const int done = head + smokeLerpWide<true>(from + head, to + head, weight + head, k, out + head, count - head);
    smokeLerp(from + done, to + done, weight + done, k, out + done, count - done);
    return;
  }
#endif
  smokeLerp(from, to, weight, k, out, count);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Eight columns at a time where the processor has AVX2 and the eight read at most eight picture pixels in a
// row (the picture is at most as fine as the view there): those are loaded at once and shuffled into place.
// The number of columns gathered.
__attribute__((target("avx2"))) std::size_t smokeGatherWide(const std::uint32_t* picture, int pictureWidth,
                                                            const int* columns, std::uint32_t* out, std::size_t n) {
  const __m256i outside = _mm256_set1_epi32(~7);
  std::size_t x = 0;
  for (; x + 8 <= n; x += 8) {
    const int first = columns[x];
    const __m256i places =
        _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + x)), _mm256_set1_epi32(first));
    if (first < 0 || first + 8 > pictureWidth || !_mm256_testz_si256(places, outside)) {
      for (std::size_t i = x; i < x + 8; ++i) out[i] = picture[columns[i]];
      continue;
    }
    const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(picture + first));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_permutevar8x32_epi32(eight, places));
  }
  return x;
}
#endif

// The picture pixel under each of `n` columns, of a picture row `pictureWidth` pixels wide.
void smokeGather(const std::uint32_t* __restrict picture, int pictureWidth, const int* __restrict columns,
                 std::uint32_t* __restrict out, std::size_t n) {
  std::size_t x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) x = smokeGatherWide(picture, pictureWidth, columns, out, n);
#else
  (void)pictureWidth;
#endif
  for (; x < n; ++x) out[x] = picture[columns[x]];
}

// The weights where `over` does not cover fully, 0 where it does.
void smokeUnhidden(const std::uint8_t* weights, const std::uint8_t* over, std::uint8_t* out, int count) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i full = _mm_set1_epi8(static_cast<char>(0xFF));
  for (; x + 16 <= count; x += 16) {
    const __m128i hides = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(over + x)), full);
    const __m128i kept = _mm_andnot_si128(hides, _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + x)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), kept);
  }
#endif
  for (; x < count; ++x) out[x] = over[x] == 255 ? 0 : weights[x];
}

// Each channel c of `count` pixels moves toward the pixel's luminosity by the cover a: c + (lum − c) × a / 255,
// the quotient cut toward zero.
void greyRow(std::uint32_t* line, const std::uint8_t* covers, int count) {
  int x = 0;
#if defined(__SSE2__)
  // Four pixels a register, a channel in each 32-bit lane. |lum − c| × a stays below 2^16, where
  // (m + 1 + (m >> 8)) >> 8 is m / 255 exactly, and the sign goes back on after.
  const __m128i byte = _mm_set1_epi32(0xFF);
  const __m128i one = _mm_set1_epi32(1);
  const auto toward = [&](__m128i c, __m128i lum, __m128i a) {
    const __m128i d = _mm_sub_epi32(lum, c);
    const __m128i sign = _mm_srai_epi32(d, 31);
    const __m128i m = _mm_madd_epi16(_mm_sub_epi32(_mm_xor_si128(d, sign), sign), a);
    const __m128i q = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(m, one), _mm_srli_epi32(m, 8)), 8);
    return _mm_add_epi32(c, _mm_sub_epi32(_mm_xor_si128(q, sign), sign));
  };
  for (; x + 4 <= count; x += 4) {
    std::uint32_t four = 0;
    std::memcpy(&four, covers + x, sizeof four);
    // The grey covers little of most rows: uncovered pixels are passed over.
    if (four == 0) continue;
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(four)), zero), zero);
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
    const __m128i b = _mm_and_si128(p, byte);
    const __m128i g = _mm_and_si128(_mm_srli_epi32(p, 8), byte);
    const __m128i r = _mm_and_si128(_mm_srli_epi32(p, 16), byte);
    const __m128i lum = _mm_srli_epi32(
        _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(r, _mm_set1_epi32(77)), _mm_madd_epi16(g, _mm_set1_epi32(151))),
                      _mm_madd_epi16(b, _mm_set1_epi32(28))),
        8);
    const __m128i alpha = _mm_andnot_si128(_mm_set1_epi32(0x00FFFFFF), p);
    const __m128i grey = _mm_or_si128(
        _mm_or_si128(alpha, _mm_slli_epi32(toward(r, lum, a), 16)),
        _mm_or_si128(_mm_slli_epi32(toward(g, lum, a), 8), toward(b, lum, a)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), grey);
  }
#endif
  for (; x < count; ++x) {
    const int a = covers[x];
    if (a == 0) continue;
    const QRgb p = line[x];
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    const int lum = (r * 77 + g * 151 + b * 28) >> 8;
    const auto mix = [a, lum](int c) { return c + ((lum - c) * a) / 255; };
    line[x] = qRgba(mix(r), mix(g), mix(b), qAlpha(p));
  }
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

void layOver(QImage& target, const SoftMask& cover, double opacity, const LayerColour& colour, const SoftMask* hidden,
             const QImage* below) {
  if (below != nullptr && (below->size() != target.size() || below->format() != target.format())) below = nullptr;
  const int width = std::min(target.width(), cover.view().width());
  const int height = std::min(target.height(), cover.view().height());
  const auto k = static_cast<std::uint32_t>(std::lround(std::clamp(opacity, 0.0, 1.0) * 256));
  QRect area = cover.coveredPixels().intersected(QRect(0, 0, width, height));
  if (k == 0) area = QRect();
  if (area.isEmpty() && below == nullptr) return;
  const SmokeLookup* lookup = colour.lookup;
  const bool smoky = colour.smoke != nullptr && lookup != nullptr && int(lookup->columns.size()) >= width &&
                     int(lookup->rows.size()) >= height;
  const bool hasSlow =
      smoky && colour.slow != nullptr && colour.mix != nullptr && colour.slow->size() == colour.smoke->size();
  const int left = area.left(), count = area.width();
  const auto n = std::size_t(std::max(count, 0));
  // Smoothed here, before the bands read them.
  cover.row(0);
  if (hasSlow) colour.mix->row(0);
  if (hidden != nullptr && hidden->view() != cover.view()) hidden = nullptr;
  if (hidden != nullptr) hidden->row(0);
  uchar* bits = target.bits();
  const qsizetype stride = target.bytesPerLine();
  const int whole = target.width();
  // With a picture below, every row of the target is written; without, only the layer's own.
  const int first = below != nullptr ? 0 : area.top();
  const int last = below != nullptr ? target.height() - 1 : area.bottom();
  // The layer is opaque: laid over at alpha a it is the mix of the frame toward its colour by a. Two
  // device rows read each picture row, so its pixels are gathered once for both.
  inRowBands(first, last, below != nullptr ? whole : count, [&](int top, int bottom) {
    thread_local std::vector<std::uint32_t> fasts, slows, mixed;
    thread_local std::vector<std::uint8_t> shown;
    fasts.resize(n);
    slows.resize(n);
    mixed.resize(n);
    shown.resize(n);
    if (!smoky) std::fill(fasts.begin(), fasts.end(), colour.flat);
    int gathered = -1;
    for (int y = top; y <= bottom; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(bits + stride * y);
      const auto* under = below != nullptr ? reinterpret_cast<const std::uint32_t*>(below->constScanLine(y)) : row;
      const bool laid = y >= area.top() && y <= area.bottom();
      const SoftMask::Row hides = hidden != nullptr && y < height ? hidden->rowKind(y) : SoftMask::Row::empty;
      if (hides == SoftMask::Row::full) continue;
      const SoftMask::Row kind = laid ? cover.rowKind(y) : SoftMask::Row::empty;
      if (kind == SoftMask::Row::empty) {
        if (below != nullptr) streamPixels(under, row, std::size_t(whole));
        continue;
      }
      if (below != nullptr) {
        streamPixels(under, row, std::size_t(left));
        streamPixels(under + left + count, row + left + count, std::size_t(whole - left - count));
      }
      const std::uint8_t* weights = cover.row(y) + left;
      if (hides == SoftMask::Row::mixed) {
        smokeUnhidden(weights, hidden->row(y) + left, shown.data(), count);
        weights = shown.data();
      }
      auto* line = row + left;
      const bool opaque = kind == SoftMask::Row::full && k == 256 && hides == SoftMask::Row::empty;
      const std::uint32_t* source = fasts.data();
      if (smoky) {
        const int pictureRow = lookup->rows[std::size_t(y)];
        if (pictureRow != gathered) {
          gathered = pictureRow;
          const int* columns = lookup->columns.data() + left;
          const auto* fast = reinterpret_cast<const std::uint32_t*>(colour.smoke->constScanLine(pictureRow));
          smokeGather(fast, colour.smoke->width(), columns, fasts.data(), n);
          if (hasSlow) {
            smokeGather(reinterpret_cast<const std::uint32_t*>(colour.slow->constScanLine(pictureRow)),
                        colour.slow->width(), columns, slows.data(), n);
          }
        }
        if (hasSlow && colour.mix->rowKind(y) != SoftMask::Row::empty) {
          smokeLerp(fasts.data(), slows.data(), colour.mix->row(y) + left, 256, mixed.data(), count);
          source = mixed.data();
        }
      }
      if (opaque) {
        streamPixels(source, line, n);
        continue;
      }
      if (below != nullptr) {
        smokeLerpStreamed(under + left, source, weights, k, line, count);
      } else {
        smokeLerp(under + left, source, weights, k, line, count);
      }
    }
  });
}

void blendPictures(const QImage& from, const QImage& to, double share, QImage& out) {
  const int width = std::min({from.width(), to.width(), out.width()});
  const int height = std::min({from.height(), to.height(), out.height()});
  if (width <= 0 || height <= 0) return;
  const auto k = static_cast<std::uint32_t>(std::lround(std::clamp(share, 0.0, 1.0) * 256));
  uchar* bits = out.bits();
  const qsizetype stride = out.bytesPerLine();
  inRowBands(0, height - 1, width, [&](int top, int bottom) {
    thread_local std::vector<std::uint8_t> whole;
    whole.assign(std::size_t(width), 0xFF);
    for (int y = top; y <= bottom; ++y) {
      smokeLerp(reinterpret_cast<const std::uint32_t*>(from.constScanLine(y)),
                reinterpret_cast<const std::uint32_t*>(to.constScanLine(y)), whole.data(), k,
                reinterpret_cast<std::uint32_t*>(bits + stride * y), width);
    }
  });
}

void desaturateUnder(QImage& target, const SoftMask& cover) { desaturateUnder(target, cover, QPoint(0, 0)); }

void desaturateUnder(QImage& target, const SoftMask& cover, QPoint at) {
  // In the view's pixels.
  const QRect area =
      cover.coveredPixels().intersected(target.rect().translated(at)).intersected(QRect(QPoint(0, 0), cover.view()));
  if (area.isEmpty()) return;
  const int left = area.left(), count = area.width();
  cover.row(0);
  uchar* bits = target.bits();
  const qsizetype stride = target.bytesPerLine();
  inRowBands(area.top(), area.bottom(), count, [&](int top, int bottom) {
    for (int y = top; y <= bottom; ++y) {
      if (cover.rowKind(y) == SoftMask::Row::empty) continue;
      greyRow(reinterpret_cast<std::uint32_t*>(bits + stride * (y - at.y())) + (left - at.x()), cover.row(y) + left,
              count);
    }
  });
}

void shadeAtop(QImage& piece, QPoint at, const SoftMask& cover, double opacity, QRgb colour) {
  const QRect area =
      cover.coveredPixels().intersected(piece.rect().translated(at)).intersected(QRect(QPoint(0, 0), cover.view()));
  const auto k = static_cast<std::uint32_t>(std::lround(std::clamp(opacity, 0.0, 1.0) * 256));
  if (area.isEmpty() || k == 0) return;
  const std::uint32_t channels[3] = {std::uint32_t(qRed(colour)), std::uint32_t(qGreen(colour)),
                                     std::uint32_t(qBlue(colour))};
  for (int y = area.top(); y <= area.bottom(); ++y) {
    if (cover.rowKind(y) == SoftMask::Row::empty) continue;
    const std::uint8_t* weights = cover.row(y);
    auto* line = reinterpret_cast<std::uint32_t*>(piece.scanLine(y - at.y()));
    for (int x = area.left(); x <= area.right(); ++x) {
      QRgb& p = line[x - at.x()];
      const std::uint32_t alpha = qAlpha(p);
      const std::uint32_t w = (weights[x] * k + 128) >> 8;
      if (alpha == 0 || w == 0) continue;
      // c × (1 − w) + colour × w × alpha, all in 255ths.
      const auto mix = [w, alpha](std::uint32_t c, std::uint32_t to) {
        const std::uint32_t t = c * (255 - w) * 255 + to * w * alpha + 32512;
        return std::min<std::uint32_t>(t / 65025, alpha);
      };
      p = qRgba(int(mix(std::uint32_t(qRed(p)), channels[0])), int(mix(std::uint32_t(qGreen(p)), channels[1])),
                int(mix(std::uint32_t(qBlue(p)), channels[2])), int(alpha));
    }
  }
}

}  // namespace app
