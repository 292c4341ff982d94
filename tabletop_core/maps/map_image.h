#pragma once
// A map picture as a tile pyramid, and as JSON the "manifest.json" of a map folder. Level 0 is the full
// picture, each further level the previous one halved (rounded up), every level cut into square tiles of
// one size, and the last level is one tile, the preview. A map folder holds the manifest and one file per
// tile at `pathOf(tile)`.
//
//   MapImage image = MapImage::plan("jpg", 10000, 8000);   // tile 2048, five levels
//   int level = image.levelFor(bounds, zoom * devicePixelRatio);
//   for (const TileId& tile : image.tilesIn(visible, bounds, level)) draw(image.pathOf(tile), image.tileBounds(tile,
//   bounds));
//
// Manifests come from the service, so a pyramid is bounded (`maxSide`, `maxTiles`) before anything walks
// its tiles.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "base/hash.h"
#include "base/json.h"
#include "base/shared.h"
#include "tabletop_core/maps/tile_id.h"
#include "tabletop_core/maps/tile_level.h"
#include "tabletop_core/maps/tile_sequence.h"
#include "tabletop_core/world_rect.h"

namespace tabletop {

class MapImage {
 public:
  // The longest side of a map picture in pixels, and the most tiles a pyramid may hold over all its levels.
  static constexpr int maxSide = 65536;
  static constexpr std::int64_t maxTiles = std::int64_t{1} << 20;

  // Throws base::ArgumentError at the first failure: "A MapImage needs levels", "Level <i> does not fit the
  // pyramid: <level>", "Level 0 must be the full image: <level>", "Level <i> is not half of level <i-1>:
  // <level>", "The preview must be one tile: <level>", then "A MapImage is too large: <image>" beyond
  // `maxSide` or `maxTiles`. `format` (the tiles' file extension) is not checked here.
  MapImage(int width, int height, int tileSize, std::string format, std::vector<TileLevel> levels);

  // The pyramid to cut a width × height picture into: one tile per level up to 4096 pixels on the longer
  // side, else 2048-pixel tiles; levels halve until the longer side is 1024 or less. Throws
  // base::ArgumentError "Image size must be positive: <width>x<height>", or the constructor's size error.
  static MapImage plan(std::string format, int width, int height);

  // Reads a manifest. Throws base::FormatError "Unknown MapImage version: <value>" unless "version" is 1,
  // else "Not a MapImage manifest: <reason>" for any other fault, also a "format" that is not a plain file
  // extension (ASCII letters and digits), since tile paths are built from it.
  static MapImage fromJson(const base::Json& json);
  // {"version":1,"width":..,"height":..,"tileSize":..,"format":..,"levels":[{"width":..,"height":..},..]}
  base::Json toJson() const;

  int width() const { return _width; }
  int height() const { return _height; }
  int tileSize() const { return _tileSize; }
  const std::string& format() const { return _format; }
  const std::vector<TileLevel>& levels() const { return *_levels; }
  // The last, one-tile level and its tile.
  const TileLevel& preview() const { return _levels->back(); }
  TileId previewTile() const { return {preview().index(), 0, 0}; }

  // The coarsest level that gives at least `pixelsPerUnit` picture pixels per world unit when the map is
  // drawn stretched over `bounds`; level 0 when none is fine enough.
  int levelFor(const WorldRect& bounds, double pixelsPerUnit) const;
  // The tiles of `level` that `area` overlaps (an area that only touches the map's edge overlaps none).
  // Throws base::ArgumentError "level" for a level the pyramid does not have.
  TileSequence tilesIn(const WorldRect& area, const WorldRect& bounds, int level) const;
  // The world rectangle `tile` covers when the map is drawn over `bounds`; the last column and row end
  // exactly on the right and bottom edges. Throws base::ArgumentError "tile" for a tile outside the pyramid.
  WorldRect tileBounds(const TileId& tile, const WorldRect& bounds) const;
  // "tiles/<level>/<x>_<y>.<format>"
  std::string pathOf(const TileId& tile) const;
  // Every tile: level 0 first, each level row by row.
  TileSequence allTiles() const;
  bool contains(const TileId& tile) const;

  // "MapImage(10000x8000, tile 2048, jpg, 5 levels)"
  std::string toString() const;

  friend bool operator==(const MapImage&, const MapImage&) = default;

 private:
  int _width;
  int _height;
  int _tileSize;
  std::string _format;
  base::Shared<std::vector<TileLevel>> _levels;
};

std::ostream& operator<<(std::ostream& out, const MapImage& image);

}  // namespace tabletop

template <>
struct std::hash<tabletop::MapImage> {
  std::size_t operator()(const tabletop::MapImage& m) const noexcept {
    return base::hashValues(m.width(), m.height(), m.tileSize(), m.format(), base::hashRange(0, m.levels()));
  }
};
