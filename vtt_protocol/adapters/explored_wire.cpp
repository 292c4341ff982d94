/*
 * Turns explored-area records into table maps keyed by scene id. `fromSnapshot` checks each
 * scene's value, reads it into a record and passes that through `chunks`, which decodes one chunk
 * at a time.
 */
#include "vtt_protocol/adapters/explored_wire.h"

#include "base/errors.h"
#include "base/json_read.h"

namespace protocol {

tabletop::ExploredMap::Chunks ExploredWire::chunks(const ExploredDto& record) {
  tabletop::ExploredMap::Chunks chunks;
  for (const ExploredChunkDto& chunk : record.chunks()) {
    try {
      // The chunk is built before the insert runs, so a later duplicate that fails to decode
      // leaves the earlier chunk of that key in place.
      chunks.insert_or_assign({chunk.cx(), chunk.cy()}, tabletop::ExploredChunk(chunk.bytes()));
    } catch (const base::FormatError&) {
      // A chunk that does not decode is dropped; the service resends it whole when it next changes.
    }
  }
  return chunks;
}

std::map<std::string, tabletop::ExploredMap> ExploredWire::fromSnapshot(const base::Json* entry) {
  std::map<std::string, tabletop::ExploredMap> maps;
  if (!entry || entry->is_null()) return maps;
  for (const auto& [sceneId, value] : base::requireObject(*entry, "\"explored\"").items()) {
    const ExploredDto record = ExploredDto::fromJson(base::requireObject(value, "\"explored\"[\"" + sceneId + "\"]"));
    maps.insert_or_assign(sceneId, tabletop::ExploredMap(record.texelSize(), chunks(record)));
  }
  return maps;
}

}  // namespace protocol
