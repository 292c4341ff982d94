#pragma once
// The animated smoke of the fog and of darkness. The table's painter runs no fragment shaders, so the smoke
// program is code on the CPU that fills a picture's pixels from the 21 values of `SmokeParams::uniforms`:
// two drifting layers of value noise, two octaves each, cross-faded over the last minute of every hour.
// `FogSmoke` loads the program's settings from the app's resources once; `SmokePicture` renders the smoke
// of a world rectangle at half the viewport's resolution and keeps the picture while its inputs stand still.
//
//   FogSmoke::load();                                    // once; callers never wait
//   if (auto program = FogSmoke::program()) picture.emplace(program);
//   QImage smoke = picture->render(rect, cellSize, viewport, time);
#include <QFuture>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <optional>
#include <vector>

#include "tabletop_core/world_rect.h"
#include "vtt_app/diagnostics/debug_console.h"

namespace app {

// The loaded program: its settings and the noise tile made from them, immutable once made. It keeps the
// noise of its last two pictures: pictures that drift alike in other colours (the remembered fog and the
// smoke inside darkness) only colour it again.
class SmokeProgram {
 public:
  static constexpr int tileSide = 256;

  // Reads the settings text; throws base::FormatError naming the line it could not read.
  static std::shared_ptr<const SmokeProgram> fromSettings(const QByteArray& text);

  // A width × height opaque picture from the 21 values.
  QImage paint(const std::array<double, 21>& uniforms, int width, int height) const;
  // The same into an existing picture of the wanted size.
  void paintInto(const std::array<double, 21>& uniforms, QImage& image) const;

 private:
  SmokeProgram(std::uint32_t seed, std::array<double, 2> octaves, std::array<double, 2> layers, double spread);

  // A picture's noise values (0..4095), by the 14 values that place and move it (the rest are colours).
  struct SmokeField {
    using Key = std::array<double, 14>;
    Key key{};
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> values;
  };
  std::shared_ptr<const SmokeField> keptField(const SmokeField::Key& key, int width, int height) const;
  std::shared_ptr<SmokeField> spareField() const;
  void keepField(std::shared_ptr<SmokeField> field) const;

  std::vector<std::int32_t> _tile;  // tileSide² values of 0..4095
  std::array<double, 2> _octaves;   // weights of the two octaves of a layer
  std::array<double, 2> _layers;    // weights of the two drifting layers
  double _spread;                   // how far contrast 1 stretches the noise around its middle
  mutable std::mutex _fieldsLock;
  mutable std::array<std::shared_ptr<SmokeField>, 2> _fields;  // the latest first
};

using SmokeProgramPtr = std::shared_ptr<const SmokeProgram>;

class FogSmoke {
 public:
  static constexpr const char* asset = ":/assets/shaders/fog_smoke.frag";

  // Starts loading on the first call; every later call returns that same future. Without the program the
  // future gives none and one line has gone to the debug console.
  static QFuture<SmokeProgramPtr> load();
  // The loaded program; none until it has loaded, after a failure, or while tests force flat drawing.
  static SmokeProgramPtr program();

  // One load from `path`: the program, or none after writing "The fog smoke shader did not load; drawing
  // flat fog: " and the error to `console`.
  static SmokeProgramPtr loadFrom(const QString& path, const DebugConsole& console);
  // How many times `load` has read the asset in this run.
  static int assetReads();
  // Tests: draw everything flat as without the program (true), or with it again.
  static void forceFlat(bool flat);
};

struct SmokeLook {
  double contrast = 1;
  std::uint32_t high = 0xFF2A3038;
  std::uint32_t low = 0xFF0E1116;
  double speed = 1;
  friend bool operator==(const SmokeLook&, const SmokeLook&) = default;
};

class SmokePicture {
 public:
  explicit SmokePicture(SmokeProgramPtr program);

  // The smoke of `rect` at half the viewport's size (at least 1 × 1); the last picture itself while the 21
  // values and the size are unchanged.
  QImage render(const tabletop::WorldRect& rect, std::optional<double> cellSize, QSizeF viewport, double time,
                const SmokeLook& look = {});
  static QSize pictureSize(QSizeF viewport);
  // The 21 values of the smoke of `rect` in a picture of `picture` pixels.
  static std::array<double, 21> uniformsOf(const tabletop::WorldRect& rect, std::optional<double> cellSize,
                                           QSize picture, double time, const SmokeLook& look);
  void dispose();

 private:
  SmokeProgramPtr _program;
  QImage _last;
  std::optional<std::array<double, 21>> _lastUniforms;
};

}  // namespace app
