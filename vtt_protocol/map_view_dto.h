#pragma once
// What the players have seen of a scene's map picture, as the realtime session carries it: the snapshot's
// "mapView" entries and the MAP_VIEW_GREW event. Tile keys stay texts ("<column>_<row>"); MapViewWire
// parses them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"

namespace protocol {

class MapViewDto {
 public:
  using Tiles = std::vector<std::pair<std::string, std::int64_t>>;

  MapViewDto(std::string assetId, bool all, std::int64_t rev, Tiles tiles = {}, bool replace = false)
      : _assetId(std::move(assetId)), _all(all), _rev(rev), _tiles(std::move(tiles)), _replace(replace) {}

  // "assetId" (required text), "all" (absent or null: false), "rev" (required number, cut toward zero),
  // "tiles" (absent or null: none; each value a number, cut toward zero), "replace" (absent or null: false).
  // Numbers beyond the 64-bit range saturate.
  static MapViewDto fromJson(const base::Json& json);
  // {"assetId", "all", "rev", "tiles"}; "replace" is never written.
  base::Json toJson() const;

  // The map picture's asset.
  const std::string& assetId() const { return _assetId; }
  // The whole map counts as seen.
  bool all() const { return _all; }
  std::int64_t rev() const { return _rev; }
  // Tile key to the revision it was seen at, in the order received.
  const Tiles& tiles() const { return _tiles; }
  // The record replaces what the receiver holds instead of adding to it.
  bool replace() const { return _replace; }

 private:
  std::string _assetId;
  bool _all;
  std::int64_t _rev;
  Tiles _tiles;
  bool _replace;
};

}  // namespace protocol
