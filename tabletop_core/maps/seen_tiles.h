#pragma once
// What a player may be shown of a scene's map: the revision of each tile of the pyramid, worked out from
// the players' `SeenMapView` (level-0 tiles and their revisions), and the asset keys of the seen copies the
// service serves for those revisions.
//
//   SeenTiles seen = SeenTiles::of(image, view);
//   if (auto rev = seen.revOf(tile)) fetch(SeenMapKeys::tile(view.map(), sceneId, tile, *rev, image.format()));
#include <cstdint>
#include <optional>
#include <string>

#include "tabletop_core/maps/asset_key.h"
#include "tabletop_core/maps/map_image.h"
#include "tabletop_core/maps/tile_id.h"
#include "tabletop_core/seen_map_view.h"

namespace tabletop {

// Inclusive column and row ranges of level-0 tiles.
struct Level0Tiles {
  int firstX = 0;
  int lastX = 0;
  int firstY = 0;
  int lastY = 0;
  friend bool operator==(const Level0Tiles&, const Level0Tiles&) = default;
};

class SeenTiles {
 public:
  // Cheap: the view's tile map is shared, not copied.
  static SeenTiles of(MapImage image, SeenMapView view) { return SeenTiles(std::move(image), std::move(view)); }

  const MapImage& image() const { return _image; }
  bool all() const { return _view.all(); }
  std::int64_t rev() const { return _view.rev(); }
  const SeenTileRevisions& tiles() const { return _view.tiles(); }

  // The revision at which `tile` (of any level) may be shown: the view's rev for every tile when all is
  // set, else the highest revision among the level-0 tiles under it; none when the players have seen none
  // of it, and for a tile outside the pyramid.
  std::optional<std::int64_t> revOf(const TileId& tile) const;
  // The level-0 tiles that lie under `tile`. Throws base::ArgumentError "tile" for a tile outside the pyramid.
  Level0Tiles level0Under(const TileId& tile) const;

 private:
  SeenTiles(MapImage image, SeenMapView view) : _image(std::move(image)), _view(std::move(view)) {}

  MapImage _image;
  SeenMapView _view;
};

// The parts of a seen copy's key: the seen map's name (the scene id), and for a tile its level, column, row,
// revision and format; no tile for the manifest.
struct SeenMapKeyParts {
  std::string map;
  std::optional<TileId> tile;
  std::int64_t rev = 0;
  std::string format;
  friend bool operator==(const SeenMapKeyParts&, const SeenMapKeyParts&) = default;
};

// The asset keys of the players' seen copies of a map, in the map asset's folder under "seen/<map>/".
class SeenMapKeys {
 public:
  // AssetKey(source, "seen/<map>/<level>/<x>_<y>@<rev>.<extension>")
  static AssetKey tile(const std::string& source, const std::string& map, const TileId& tile, std::int64_t rev,
                       const std::string& extension);
  // AssetKey(source, "seen/<map>/manifest.json")
  static AssetKey manifest(const std::string& source, const std::string& map);
  // Whether the key names a seen copy (its path begins with "seen/").
  static bool owns(const AssetKey& key) { return key.path().starts_with("seen/"); }
  // The parts of a seen copy's key, as `tile` and `manifest` write them: a source and a map name that pass
  // the asset store's segment rule, the level, x, y and revision in ASCII digits only and within their
  // types, the format "png" or "jpg", and no more than `AssetKey::maxLength` bytes. None for anything
  // else; never throws.
  static std::optional<SeenMapKeyParts> parse(const AssetKey& key);
};

}  // namespace tabletop
