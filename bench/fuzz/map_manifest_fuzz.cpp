// libFuzzer target for the map manifest a map folder downloads ("manifest.json", also a player's seen copy's):
// any text read as the app reads it must give a MapImage or a FormatError, never a crash, another exception
// or a pyramid past its bounds. A manifest that reads must write out to JSON that reads back to it, and its
// tiles must lie inside it with paths under "tiles/".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "base/errors.h"
#include "base/json.h"
#include "base/json_parse.h"
#include "bench/fuzz/reader_errors_only.h"
#include "tabletop_core/maps/map_image.h"

using fuzz_support::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tabletop::MapImage;
  std::optional<MapImage> image;
  try {
    const base::Json json =
        base::parseJson(std::string_view(reinterpret_cast<const char*>(data), size), 8, "A map manifest");
    if (!json.is_object()) return 0;
    image = MapImage::fromJson(json);
  } catch (const base::FormatError&) {
    return 0;
  }
  require(image->width() > 0 && image->height() > 0 && image->width() <= MapImage::maxSide &&
          image->height() <= MapImage::maxSide && !image->levels().empty());
  require(MapImage::fromJson(image->toJson()) == *image);
  const tabletop::TileId preview = image->previewTile();
  require(image->contains(preview) && image->pathOf(preview).starts_with("tiles/"));
  const tabletop::WorldRect bounds = tabletop::WorldRect::fromLTWH(0, 0, 1000, 1000);
  const int level = image->levelFor(bounds, 0.5);
  require(level >= 0 && static_cast<std::size_t>(level) < image->levels().size());
  const tabletop::TileSequence shown = image->tilesIn(bounds, bounds, level);
  require(shown.size() <= image->allTiles().size() && image->allTiles().size() <= MapImage::maxTiles);
  int tiles = 0;
  for (const tabletop::TileId& tile : shown) {
    require(image->contains(tile) && image->pathOf(tile).starts_with("tiles/"));
    (void)image->tileBounds(tile, bounds);
    if (++tiles == 64) break;  // the first tiles show the walk; all of a large level would only cost time
  }
  return 0;
}
