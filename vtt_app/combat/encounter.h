#pragma once
// The initiative order of one scene, exactly as the service gives it: its entries in the service's order
// (never sorted here), whose turn it is and which round. Immutable values, compared field by field.
//
//   const Encounter encounter = Encounter::fromDto(*state.encounterOn(sceneId));
//   if (const Combatant* now = encounter.active()) show(now->name);
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vtt_protocol/encounter_dto.h"

namespace app {

// One entry of the order.
struct Combatant {
  std::string id;
  std::optional<std::string> tokenId;  // none for an entry added by name (a lair action)
  std::string name;
  std::optional<std::int64_t> initiative;  // none until rolled or set
  std::optional<std::int64_t> modifier;
  bool hidden = false;

  friend bool operator==(const Combatant&, const Combatant&) = default;
};

class Encounter {
 public:
  Encounter(std::string id, std::string sceneId, std::int64_t round, std::optional<std::string> activeEntryId,
            std::vector<Combatant> entries, bool started);

  static Encounter fromDto(const protocol::EncounterDto& dto);

  const std::string& id() const { return _id; }
  const std::string& sceneId() const { return _sceneId; }
  std::int64_t round() const { return _round; }
  const std::optional<std::string>& activeEntryId() const { return _activeEntryId; }
  // Read only: the order is changed by the service alone.
  const std::vector<Combatant>& entries() const { return _entries; }
  bool started() const { return _started; }

  // None for no id; else the first entry with that id.
  const Combatant* entryById(const std::optional<std::string>& id) const;
  // The first entry bound to that token.
  const Combatant* entryForToken(const std::string& tokenId) const;
  const Combatant* active() const { return entryById(_activeEntryId); }

  friend bool operator==(const Encounter&, const Encounter&) = default;

 private:
  std::string _id;
  std::string _sceneId;
  std::int64_t _round;
  std::optional<std::string> _activeEntryId;
  std::vector<Combatant> _entries;
  bool _started;
};

// Over the same six fields as equality.
std::size_t hashOf(const Encounter& encounter);

}  // namespace app

template <>
struct std::hash<app::Encounter> {
  std::size_t operator()(const app::Encounter& encounter) const noexcept { return app::hashOf(encounter); }
};
