// libFuzzer target for the Universal VTT import: any bytes must give a UniversalVttException or a map, never
// a crash or another exception, and a map must import and rescale without failing, every wall with two
// different finite ends.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tabletop_core/vision/uvtt_import.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool finite(tabletop::WorldPoint p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

void check(const tabletop::UvttScene& scene) {
  require(scene.doorCount() <= scene.walls().size());
  for (const tabletop::Wall& wall : scene.walls())
    require(finite(wall.a()) && finite(wall.b()) && !(wall.a() == wall.b()));
  for (const tabletop::PlacedLight& light : scene.lights()) {
    require(finite(light.position()) && std::isfinite(light.bright()) && light.bright() >= 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tabletop::UniversalVtt;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int ids = 0;
  const auto newId = [&ids] { return std::to_string(++ids); };
  try {
    const UniversalVtt file = UniversalVtt::parse(text, 1 << 20);
    require(file.width() >= 0 && file.width() <= UniversalVtt::maxPixels);
    for (const bool terrain : {false, true}) {
      const tabletop::UvttScene scene = file.toScene(terrain, 5, newId);
      check(scene);
      check(scene.scaledTo(1 + static_cast<std::int64_t>(size % 4096)));
      check(scene.scaledTo(UniversalVtt::maxPixels));
    }
  } catch (const tabletop::UniversalVttException&) {
    // a refused file
  }
  return 0;
}
