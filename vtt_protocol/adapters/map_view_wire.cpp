/*
 * Builds seen map views from wire records. `fromSnapshot` gives each scene its view through
 * `toModel`, and `apply` works out the view after a later record; both put tiles in through
 * `addTiles`.
 */
#include "vtt_protocol/adapters/map_view_wire.h"

#include "base/json_read.h"

namespace protocol {

namespace {

// The record's revision wins even when it is lower: a tile held at 5 and sent with 3 ends at 3.
void addTiles(tabletop::SeenTileRevisions& tiles, const MapViewDto& record) {
  for (const auto& [key, rev] : record.tiles()) {
    if (const auto tile = tabletop::parseSeenTileKey(key)) tiles.insert_or_assign(*tile, rev);
  }
}

}  // namespace

tabletop::SeenMapView MapViewWire::toModel(const MapViewDto& record) {
  tabletop::SeenTileRevisions tiles;
  addTiles(tiles, record);
  return tabletop::SeenMapView(record.assetId(), record.all(), record.rev(), std::move(tiles));
}

tabletop::SeenMapView MapViewWire::apply(const std::optional<tabletop::SeenMapView>& previous,
                                         const MapViewDto& record) {
  // The test for a previous view comes first because the last one dereferences it.
  if (!previous || record.replace() || previous->map() != record.assetId()) return toModel(record);
  // Works on a copy, so the caller's previous view stays as it was and can be compared below.
  tabletop::SeenTileRevisions tiles = previous->tiles();
  addTiles(tiles, record);
  tabletop::SeenMapView grown(previous->map(), record.all(), record.rev(), std::move(tiles));
  return grown == *previous ? *previous : grown;
}

std::map<std::string, tabletop::SeenMapView> MapViewWire::fromSnapshot(const base::Json* entry) {
  std::map<std::string, tabletop::SeenMapView> views;
  if (!entry || entry->is_null()) return views;
  for (const auto& [sceneId, value] : base::requireObject(*entry, "\"mapView\"").items()) {
    const MapViewDto record = MapViewDto::fromJson(base::requireObject(value, "\"mapView\"[\"" + sceneId + "\"]"));
    views.insert_or_assign(sceneId, toModel(record));
  }
  return views;
}

}  // namespace protocol
