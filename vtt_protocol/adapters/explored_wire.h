#pragma once
// Explored areas from the realtime session to the table's `ExploredMap`: the chunks of an EXPLORED_ADDED
// event (merged with `ExploredMap::merge`) and the snapshot's "explored" entry. Stateless.
#include <map>
#include <string>

#include "base/json.h"
#include "tabletop_core/vision/explored_map.h"
#include "vtt_protocol/explored_dto.h"

namespace protocol {

class ExploredWire final {
 public:
  ExploredWire() = delete;

  // The decoded chunks by (cx, cy), a later entry replacing an earlier one with the same key. A chunk whose
  // bits do not decode to 512 bytes is skipped; the others still count.
  static tabletop::ExploredMap::Chunks chunks(const ExploredDto& record);
  // Scene id to explored map (the record's texel size and chunks) from the snapshot's "explored" entry;
  // empty for none. Throws a base::TypeError for an entry or value that is not an object, the record
  // reader's errors and the map's base::ArgumentError for a texel size that is not above 0.
  static std::map<std::string, tabletop::ExploredMap> fromSnapshot(const base::Json* entry);
};

}  // namespace protocol
