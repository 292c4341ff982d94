#include "vtt_app/tabletop/fog/fog_smoke.h"

#include <QFile>
#include <QList>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/errors.h"
#include "tabletop_core/fog_smoke.h"
#include "vtt_app/tabletop/fog/row_bands.h"

namespace app {

namespace {

constexpr int smokeTileMask = SmokeProgram::tileSide - 1;
// Noise values run 0..4095; the ease is in 4.12.
constexpr int smokeValueMax = 4095;

// The second octave's frequency, off a whole multiple so the octaves' lattices never line up.
constexpr std::array<double, 2> smokeFrequencies{1.0, 2.07};
// Where each layer's octaves read the tile, so the four never show the same noise.
constexpr std::array<std::array<double, 2>, 4> smokeTileOffsets{{{0, 0}, {71.3, 19.9}, {137.1, 203.7}, {33.3, 161.9}}};

// Smoothstep of the fraction between two lattice points, in 4.12, by its top eight bits.
const std::array<std::int32_t, 256>& smokeEase() {
  static const std::array<std::int32_t, 256> table = [] {
    std::array<std::int32_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double f = i / 256.0;
      t[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(std::lround(f * f * (3 - 2 * f) * 4096));
    }
    return t;
  }();
  return table;
}

// The ease across one lattice cell of a row, from column `from` to `to` (excluded), where the noise x runs
// from `f` by `df` a column. Four columns at a time, stepped as they always were so the smoke stays the
// same to the bit; the compiler turns it into vector arithmetic.
void smokeEaseAcross(float* __restrict ease, int from, int to, float f, float df) {
  const int n = to - from;
  float* out = ease + from;
  int i = 0;
  float x[4] = {f, f + df, f + 2 * df, f + 3 * df};
  const float step = 4 * df;
  for (; i + 4 <= n; i += 4) {
    for (int k = 0; k < 4; ++k) out[i + k] = x[k] * x[k] * (3 - 2 * x[k]);
    for (float& at : x) at += step;
  }
  for (; i < n; ++i) {
    const float x = f + static_cast<float>(i) * df;
    out[i] = x * x * (3 - 2 * x);
  }
}

// sum += low + rise × ease over columns from..to (excluded): the same sums a column at a time would give.
void smokeWeigh(float* __restrict sum, const float* __restrict ease, int from, int to, float low, float rise) {
  int col = from;
#if defined(__SSE2__)
  const __m128 lows = _mm_set1_ps(low);
  const __m128 rises = _mm_set1_ps(rise);
  for (; col + 4 <= to; col += 4) {
    const __m128 eased = _mm_add_ps(lows, _mm_mul_ps(rises, _mm_loadu_ps(ease + col)));
    _mm_storeu_ps(sum + col, _mm_add_ps(_mm_loadu_ps(sum + col), eased));
  }
#endif
  for (; col < to; ++col) sum[col] += low + rise * ease[col];
}

// Each column's noise value from its sum. Truncation takes the last rounding below 0 to 0; the weights sum
// to 1, so the top is only crossed by rounding as well (and anything out of range takes the top).
void smokeValues(const float* sum, int width, std::uint16_t* values) {
  int col = 0;
#if defined(__SSE2__)
  const __m128i top = _mm_set1_epi32(smokeValueMax);
  const __m128i zero = _mm_setzero_si128();
  for (; col + 8 <= width; col += 8) {
    __m128i packed[2];
    for (int half = 0; half < 2; ++half) {
      const __m128i n = _mm_cvttps_epi32(_mm_loadu_ps(sum + col + 4 * half));
      const __m128i out = _mm_or_si128(_mm_cmpgt_epi32(n, top), _mm_cmplt_epi32(n, zero));
      packed[half] = _mm_or_si128(_mm_andnot_si128(out, n), _mm_and_si128(out, top));
    }
    // Values of 0..4095 pack into sixteen bits unchanged.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values + col), _mm_packs_epi32(packed[0], packed[1]));
  }
#endif
  for (; col < width; ++col) {
    const auto n = static_cast<unsigned>(static_cast<int>(sum[col]));
    values[col] = static_cast<std::uint16_t>(std::min(n, unsigned{smokeValueMax}));
  }
}

// Each column's colour by its noise value.
void smokeColours(const std::uint16_t* values, int width, const std::uint32_t* colours, std::uint32_t* line) {
  for (int col = 0; col < width; ++col) line[col] = colours[values[col]];
}

struct SmokeLoadState {
  std::optional<QFuture<SmokeProgramPtr>> future;  // UI thread only
  std::atomic<int> reads{0};
  bool flat = false;
};

SmokeLoadState& smokeLoadState() {
  static SmokeLoadState state;
  return state;
}

std::vector<double> settingNumbers(const QList<QByteArray>& words, qsizetype count, int line) {
  if (words.size() != count + 1) {
    throw base::FormatError("line " + std::to_string(line) + ": " + words[0].toStdString() + " takes " +
                            std::to_string(count) + " number(s)");
  }
  std::vector<double> numbers;
  for (qsizetype i = 1; i < words.size(); ++i) {
    bool ok = false;
    const double value = words[i].toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0) {
      throw base::FormatError("line " + std::to_string(line) + ": not a number ≥ 0: " + words[i].toStdString());
    }
    numbers.push_back(value);
  }
  return numbers;
}

std::uint32_t smokeChannelMix(double low, double high, double y) {
  return static_cast<std::uint32_t>(std::lround(std::clamp(low + (high - low) * y, 0.0, 1.0) * 255));
}

}  // namespace

SmokeProgram::SmokeProgram(std::uint32_t seed, std::array<double, 2> octaves, std::array<double, 2> layers,
                           double spread)
    : _tile(static_cast<std::size_t>(tileSide * tileSide)), _octaves(octaves), _layers(layers), _spread(spread) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::int32_t> value(0, smokeValueMax);
  for (std::int32_t& v : _tile) v = value(random);
}

std::shared_ptr<const SmokeProgram> SmokeProgram::fromSettings(const QByteArray& text) {
  std::map<QByteArray, std::vector<double>> found;
  const std::map<QByteArray, qsizetype> counts{{"version", 1}, {"seed", 1}, {"octaves", 2}, {"layers", 2}, {"spread", 1}};
  int line = 0;
  for (const QByteArray& raw : text.split('\n')) {
    ++line;
    const QByteArray trimmed = raw.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith('#')) continue;
    const QList<QByteArray> words = trimmed.simplified().split(' ');
    const auto count = counts.find(words[0]);
    if (count == counts.end())
      throw base::FormatError("line " + std::to_string(line) + ": unknown setting " + words[0].toStdString());
    found[words[0]] = settingNumbers(words, count->second, line);
  }
  for (const auto& [key, count] : counts) {
    (void)count;
    if (!found.contains(key)) throw base::FormatError("missing setting " + key.toStdString());
  }
  if (found["version"][0] != 1) throw base::FormatError("unknown version " + std::to_string(found["version"][0]));
  const auto seed = static_cast<std::uint32_t>(std::fmod(found["seed"][0], 4294967296.0));
  return std::shared_ptr<const SmokeProgram>(new SmokeProgram(seed, {found["octaves"][0], found["octaves"][1]},
                                                              {found["layers"][0], found["layers"][1]},
                                                              found["spread"][0]));
}

QImage SmokeProgram::paint(const std::array<double, 21>& u, int width, int height) const {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  paintInto(u, image);
  return image;
}

void SmokeProgram::paintInto(const std::array<double, 21>& u, QImage& image) const {
  const int width = image.width();
  const int height = image.height();
  // The colours of every noise value: contrast stretches the noise around its middle.
  std::array<std::uint32_t, smokeValueMax + 1> colours{};
  const double stretch = _spread * u[14];
  for (int n = 0; n <= smokeValueMax; ++n) {
    const double y = std::clamp(0.5 + (n / double(smokeValueMax) - 0.5) * stretch, 0.0, 1.0);
    colours[static_cast<std::size_t>(n)] = 0xFF000000u | smokeChannelMix(u[15], u[18], y) << 16 |
                                           smokeChannelMix(u[16], u[19], y) << 8 | smokeChannelMix(u[17], u[20], y);
  }

  SmokeField::Key key{};
  std::copy_n(u.begin(), key.size(), key.begin());
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  if (const std::shared_ptr<const SmokeField> kept = keptField(key, width, height)) {
    inRowBands(0, height - 1, width, [&](int firstRow, int lastRow) {
      for (int row = firstRow; row <= lastRow; ++row) {
        smokeColours(kept->values.data() + std::size_t(row) * std::size_t(width), width, colours.data(),
                     reinterpret_cast<std::uint32_t*>(bits + stride * row));
      }
    });
    return;
  }
  const std::shared_ptr<SmokeField> field = spareField();
  field->key = key;
  field->width = width;
  field->height = height;
  field->values.resize(std::size_t(width) * std::size_t(height));
  const double left = u[0], top = u[1], perPixelX = u[2], perPixelY = u[3];
  const double scale = u[4] > 0 ? u[4] : 1;
  const double weight = std::clamp(u[13], 0.0, 1.0);

  // The noise reads: each layer's two octaves at this cycle's drift and, while the next cycle fades in,
  // again at the next one's. Noise coordinates are in lattice cells.
  struct Sample {
    double amplitude;
    double x0, dx;           // noise x of the first column's centre, per column
    double rowStart, rowStep;  // noise y of the first row's centre, per row
  };
  std::vector<Sample> samples;
  double total = 0;
  for (int cycle = 0; cycle < 2; ++cycle) {
    const double share = cycle == 0 ? 1 - weight : weight;
    if (share <= 0) continue;
    for (int layer = 0; layer < 2; ++layer) {
      const double driftX = u[static_cast<std::size_t>(5 + 2 * layer + 4 * cycle)];
      const double driftY = u[static_cast<std::size_t>(6 + 2 * layer + 4 * cycle)];
      for (int octave = 0; octave < 2; ++octave) {
        const double amplitude =
            share * _layers[static_cast<std::size_t>(layer)] * _octaves[static_cast<std::size_t>(octave)];
        if (!(amplitude > 0)) continue;
        const double f = smokeFrequencies[static_cast<std::size_t>(octave)];
        const auto& offset = smokeTileOffsets[static_cast<std::size_t>(2 * layer + octave)];
        samples.push_back({amplitude, ((left + 0.5 * perPixelX) / scale + driftX) * f + offset[0],
                           perPixelX / scale * f, ((top + 0.5 * perPixelY) / scale + driftY) * f + offset[1],
                           perPixelY / scale * f});
        total += amplitude;
      }
    }
  }
  if (!(total > 0)) {
    std::fill(field->values.begin(), field->values.end(), std::uint16_t{smokeValueMax / 2});
    image.fill(colours[smokeValueMax / 2]);
    keepField(field);
    return;
  }

  // Where each read crosses the lattice along a row is the same in every row: the cells are found once.
  struct Cell {
    int from, to;       // columns
    float f;            // the noise x's fraction at `from`
    std::int32_t k;     // the lattice column, wrapped to the tile
  };
  std::vector<std::vector<Cell>> cells(samples.size());
  // So is the ease across each cell: worked out once, every row only weighs it.
  std::vector<std::vector<float>> eases(samples.size(), std::vector<float>(static_cast<std::size_t>(width)));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    int col = 0;
    while (col < width) {
      const double x = s.x0 + col * s.dx;
      const double xFloor = std::floor(x);
      int next = width;
      if (s.dx > 0) {
        const double reach = std::ceil((xFloor + 1 - s.x0) / s.dx);
        next = static_cast<int>(std::clamp(reach, double(col + 1), double(width)));
      }
      cells[i].push_back({col, next, static_cast<float>(x - xFloor),
                          static_cast<std::int32_t>(static_cast<std::int64_t>(xFloor) & smokeTileMask)});
      smokeEaseAcross(eases[i].data(), col, next, cells[i].back().f, static_cast<float>(s.dx));
      col = next;
    }
  }

  const auto& ease = smokeEase();
  // Rows are independent: a large picture is worked out in bands at once.
  std::uint16_t* values = field->values.data();
  inRowBands(0, height - 1, width, [&](int firstRow, int lastRow) {
    std::vector<float> sum(static_cast<std::size_t>(width));
    for (int row = firstRow; row <= lastRow; ++row) {
      std::fill(sum.begin(), sum.end(), 0.0f);
      for (std::size_t i = 0; i < samples.size(); ++i) {
        // The row's noise y is the same across the row: the two tile rows are blended at each cell's ends,
        // and the columns inside a cell ease between them.
        const Sample& s = samples[i];
        const auto weightOf = static_cast<float>(s.amplitude / total);
        const double y = s.rowStart + row * s.rowStep;
        const double yFloor = std::floor(y);
        const float fy = static_cast<float>(ease[static_cast<std::size_t>(std::clamp(int((y - yFloor) * 256), 0, 255))]) / 4096.0f;
        const auto iy = static_cast<std::int64_t>(yFloor);
        const std::int32_t* upper = &_tile[static_cast<std::size_t>((iy & smokeTileMask) * tileSide)];
        const std::int32_t* lower = &_tile[static_cast<std::size_t>(((iy + 1) & smokeTileMask) * tileSide)];
        const auto lattice = [&](std::int32_t k) {
          const auto a = static_cast<float>(upper[k]);
          return (a + (static_cast<float>(lower[k]) - a) * fy) * weightOf;
        };
        const float* eased = eases[i].data();
        for (const Cell& cell : cells[i]) {
          const float low = lattice(cell.k);
          smokeWeigh(sum.data(), eased, cell.from, cell.to, low, lattice((cell.k + 1) & smokeTileMask) - low);
        }
      }
      std::uint16_t* rowValues = values + std::size_t(row) * std::size_t(width);
      smokeValues(sum.data(), width, rowValues);
      smokeColours(rowValues, width, colours.data(), reinterpret_cast<std::uint32_t*>(bits + stride * row));
    }
  });
  keepField(field);
}

std::shared_ptr<const SmokeProgram::SmokeField> SmokeProgram::keptField(const SmokeField::Key& key, int width,
                                                                        int height) const {
  const std::lock_guard<std::mutex> hold(_fieldsLock);
  for (std::size_t i = 0; i < _fields.size(); ++i) {
    const std::shared_ptr<SmokeField> kept = _fields[i];
    if (kept && kept->key == key && kept->width == width && kept->height == height) {
      std::rotate(_fields.begin(), _fields.begin() + std::ptrdiff_t(i), _fields.begin() + std::ptrdiff_t(i) + 1);
      return kept;
    }
  }
  return nullptr;
}

std::shared_ptr<SmokeProgram::SmokeField> SmokeProgram::spareField() const {
  // The oldest field gives up its values when no picture is being coloured from it, so a new field of the
  // same size is made without a fresh megabyte of pages.
  const std::lock_guard<std::mutex> hold(_fieldsLock);
  std::shared_ptr<SmokeField>& oldest = _fields.back();
  if (oldest && oldest.use_count() == 1) return std::exchange(oldest, nullptr);
  return std::make_shared<SmokeField>();
}

void SmokeProgram::keepField(std::shared_ptr<SmokeField> field) const {
  const std::lock_guard<std::mutex> hold(_fieldsLock);
  std::rotate(_fields.begin(), _fields.end() - 1, _fields.end());
  _fields.front() = std::move(field);
}


QFuture<SmokeProgramPtr> FogSmoke::load() {
  SmokeLoadState& state = smokeLoadState();
  if (!state.future) {
    state.future = QtConcurrent::run([] {
      ++smokeLoadState().reads;
      return loadFrom(QString::fromLatin1(asset), &printToDebugConsole);
    });
  }
  return *state.future;
}

SmokeProgramPtr FogSmoke::program() {
  const SmokeLoadState& state = smokeLoadState();
  // The worker reports its result a moment before the future counts as finished: the result is what counts,
  // or a frame drawn in between (and a caller that waited on `result()`) would find no program.
  if (state.flat || !state.future || !state.future->isResultReadyAt(0)) return nullptr;
  return state.future->result();
}

SmokeProgramPtr FogSmoke::loadFrom(const QString& path, const DebugConsole& console) {
  QString error;
  try {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      error = file.errorString() + QStringLiteral(": ") + path;
    } else {
      return SmokeProgram::fromSettings(file.readAll());
    }
  } catch (const std::exception& e) {
    error = QString::fromStdString(e.what());
  }
  if (console) console(QStringLiteral("The fog smoke shader did not load; drawing flat fog: ") + error);
  return nullptr;
}

int FogSmoke::assetReads() { return smokeLoadState().reads.load(); }

void FogSmoke::forceFlat(bool flat) { smokeLoadState().flat = flat; }

SmokePicture::SmokePicture(SmokeProgramPtr program) : _program(std::move(program)) {}

QSize SmokePicture::pictureSize(QSizeF viewport) {
  return {std::max(static_cast<int>(std::ceil(viewport.width() * 0.5)), 1),
          std::max(static_cast<int>(std::ceil(viewport.height() * 0.5)), 1)};
}

std::array<double, 21> SmokePicture::uniformsOf(const tabletop::WorldRect& rect, std::optional<double> cellSize,
                                                QSize picture, double time, const SmokeLook& look) {
  return tabletop::SmokeParams::uniforms({.rect = rect,
                                          .cellSize = cellSize,
                                          .highColor = look.high,
                                          .lowColor = look.low,
                                          .pictureWidth = double(picture.width()),
                                          .pictureHeight = double(picture.height()),
                                          .contrast = look.contrast,
                                          .speed = look.speed,
                                          .time = time});
}

QImage SmokePicture::render(const tabletop::WorldRect& rect, std::optional<double> cellSize, QSizeF viewport,
                            double time, const SmokeLook& look) {
  const QSize size = pictureSize(viewport);
  const std::array<double, 21> uniforms = uniformsOf(rect, cellSize, size, time, look);
  if (!_last.isNull() && _last.size() == size && _lastUniforms == uniforms) return _last;
  _lastUniforms = uniforms;
  if (!_program) {
    _last = QImage();
  } else if (!_last.isNull() && _last.size() == size && _last.isDetached()) {
    _program->paintInto(uniforms, _last);  // nobody holds the last picture: its pixels are reused
  } else {
    _last = _program->paint(uniforms, size.width(), size.height());
  }
  return _last;
}

void SmokePicture::dispose() {
  _last = QImage();
  _lastUniforms.reset();
  _program.reset();
}

}  // namespace app
