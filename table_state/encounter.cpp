/*
 * Builds the encounter value from the service's records: `Encounter::fromDto` turns each entry
 * into a `Combatant` and hands the finished list to the constructor. Nothing is checked on the
 * way, so an active entry id that matches no entry is kept as it came.
 */
#include "table_state/encounter.h"

namespace app {

Combatant::Combatant(std::string id, std::optional<std::string> tokenId, std::string name,
                     std::optional<std::int64_t> initiative, std::optional<std::int64_t> modifier, bool hidden)
    : _id(std::move(id)),
      _tokenId(std::move(tokenId)),
      _name(std::move(name)),
      _initiative(initiative),
      _modifier(modifier),
      _hidden(hidden) {}

Combatant Combatant::fromDto(const protocol::EncounterEntryDto& record) {
  return Combatant(record.id(), record.tokenId(), record.name(), record.initiative(), record.modifier(),
                   record.hidden());
}

Encounter::Encounter(std::string id, std::string sceneId, std::int64_t round, std::optional<std::string> activeEntryId,
                     std::vector<Combatant> entries, bool started)
    : _id(std::move(id)),
      _sceneId(std::move(sceneId)),
      _round(round),
      _activeEntryId(std::move(activeEntryId)),
      _entries(std::move(entries)),
      _started(started) {}

Encounter Encounter::fromDto(const protocol::EncounterDto& record) {
  std::vector<Combatant> entries;
  entries.reserve(record.entries().size());
  // The record's order is the turn order and is carried over as it stands; nothing here sorts by
  // initiative, which may be absent.
  for (const protocol::EncounterEntryDto& entry : record.entries()) entries.push_back(Combatant::fromDto(entry));
  return Encounter(record.id(), record.sceneId(), record.round(), record.activeEntryId(), std::move(entries),
                   record.started());
}

}  // namespace app
