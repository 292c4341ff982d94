/*
 * Builds an encounter value from the service's record, looks entries up in it and hashes it.
 * `fromDto` copies the record field by field and keeps its entry order; the lookups scan that
 * order from the front, and the hash depends on it too.
 */
#include "vtt_app/combat/encounter.h"

#include <functional>

namespace app {

namespace {

void mixInto(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

template <class T>
std::size_t optionalHash(const std::optional<T>& value) {
  // None is mixed in as a fixed value, not skipped: otherwise initiative 3 with no modifier and no
  // initiative with modifier 3 would both add only the hash of 3.
  return value ? std::hash<T>{}(*value) : 0x51ed27U;
}

}  // namespace

Encounter::Encounter(std::string id, std::string sceneId, std::int64_t round, std::optional<std::string> activeEntryId,
                     std::vector<Combatant> entries, bool started)
    : _id(std::move(id)),
      _sceneId(std::move(sceneId)),
      _round(round),
      _activeEntryId(std::move(activeEntryId)),
      _entries(std::move(entries)),
      _started(started) {}

Encounter Encounter::fromDto(const protocol::EncounterDto& dto) {
  std::vector<Combatant> entries;
  entries.reserve(dto.entries().size());
  for (const protocol::EncounterEntryDto& entry : dto.entries()) {
    entries.push_back({.id = entry.id(),
                       .tokenId = entry.tokenId(),
                       .name = entry.name(),
                       .initiative = entry.initiative(),
                       .modifier = entry.modifier(),
                       .hidden = entry.hidden()});
  }
  return Encounter(dto.id(), dto.sceneId(), dto.round(), dto.activeEntryId(), std::move(entries), dto.started());
}

const Combatant* Encounter::entryById(const std::optional<std::string>& id) const {
  if (!id) return nullptr;
  for (const Combatant& entry : _entries) {
    // Points into this encounter's own list, so the pointer must not be used once the encounter is
    // gone or assigned anew.
    if (entry.id == *id) return &entry;
  }
  return nullptr;
}

const Combatant* Encounter::entryForToken(const std::string& tokenId) const {
  for (const Combatant& entry : _entries) {
    // An entry without a token equals no string, so even an empty token id does not find it.
    if (entry.tokenId == tokenId) return &entry;
  }
  return nullptr;
}

std::size_t hashOf(const Encounter& encounter) {
  std::size_t seed = std::hash<std::string>{}(encounter.id());
  mixInto(seed, std::hash<std::string>{}(encounter.sceneId()));
  mixInto(seed, std::hash<std::int64_t>{}(encounter.round()));
  mixInto(seed, optionalHash(encounter.activeEntryId()));
  mixInto(seed, encounter.started() ? 1U : 2U);
  for (const Combatant& entry : encounter.entries()) {
    mixInto(seed, std::hash<std::string>{}(entry.id));
    mixInto(seed, optionalHash(entry.tokenId));
    mixInto(seed, std::hash<std::string>{}(entry.name));
    mixInto(seed, optionalHash(entry.initiative));
    mixInto(seed, optionalHash(entry.modifier));
    mixInto(seed, entry.hidden ? 3U : 4U);
  }
  return seed;
}

}  // namespace app
