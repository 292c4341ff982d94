#pragma once
// The players' seen copy of a scene's map on the local service: which level-0 tiles of the map the fog of
// the players' scene lets them see (every tile with fog off; with fog on, each tile the fog reveals any part
// of), and one tile of the pyramid as the players get it, black over the level-0 tiles they have not seen.
//
//   std::optional<tabletop::MapImage> image = localMapImage(files["manifest.json"]);
//   LocalSeenTiles seen = localRevealedTiles(*image, 2800, 2100, fogEnabled, fogRegions);
//   std::optional<QByteArray> png = localSeenTile(*image, {2, 0, 0}, files["tiles/2/0_0.png"], isSeen);
#include <QByteArray>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "base/json.h"
#include "tabletop_core/maps/map_image.h"
#include "tabletop_core/maps/tile_id.h"

namespace server {

// Level-0 tiles as (column, row); none stands for every tile.
using LocalSeenTiles = std::optional<std::set<std::pair<int, int>>>;

// The pyramid of a map's "manifest.json"; none when it is not a manifest.
std::optional<tabletop::MapImage> localMapImage(const QByteArray& manifest);

// The level-0 tiles of `image`, stretched over a scene of `width` × `height` world units from (0, 0), that
// the fog lets the players see. Fog regions that can't be read reveal nothing.
LocalSeenTiles localRevealedTiles(const tabletop::MapImage& image, double width, double height, bool fogEnabled,
                                  const std::vector<base::Json>& fogRegions);

// `bytes`, the map's own file of `tile`, with every pixel over a level-0 tile that `seen` refuses painted
// black, in the map's format; none when the bytes are not a picture.
std::optional<QByteArray> localSeenTile(const tabletop::MapImage& image, const tabletop::TileId& tile,
                                        const QByteArray& bytes, const std::function<bool(int, int)>& seen);

}  // namespace server
