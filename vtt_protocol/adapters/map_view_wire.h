#pragma once
// The players' seen map from the realtime session to the table's `SeenMapView`: the snapshot's "mapView"
// entry and the MAP_VIEW_GREW event. Stateless.
#include <map>
#include <optional>
#include <string>

#include "base/json.h"
#include "tabletop_core/seen_map_view.h"
#include "vtt_protocol/map_view_dto.h"

namespace protocol {

class MapViewWire final {
 public:
  MapViewWire() = delete;

  // Tile keys that are not two runs of ASCII digits joined by "_" (within the range of an int) are skipped,
  // as these keys later name tile assets and cache entries.
  static tabletop::SeenMapView toModel(const MapViewDto& record);
  // The view after a MAP_VIEW_GREW record: the record's own view when there is no previous one, when it says
  // "replace" or when it is of another map; otherwise the previous tiles with the record's added on top (a
  // tile in both takes the record's revision) and the record's all flag and revision. The previous view
  // itself when that changes nothing.
  static tabletop::SeenMapView apply(const std::optional<tabletop::SeenMapView>& previous, const MapViewDto& record);
  // Scene id to seen map from the snapshot's "mapView" entry; empty for none. Throws a base::TypeError for an
  // entry or value that is not an object and the record reader's errors.
  static std::map<std::string, tabletop::SeenMapView> fromSnapshot(const base::Json* entry);
};

}  // namespace protocol
