#pragma once
// The initiative order of one scene as the table shows it: the combatants in turn order, the round and
// whose turn it is. The service owns it; the app reads it from the campaign state and changes it only
// through commands.
//
//   Encounter encounter = Encounter::fromDto(protocol::EncounterDto::fromJson(payload["encounter"]));
//   for (const Combatant& c : encounter.entries()) ...
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/shared.h"
#include "vtt_protocol/encounter_dto.h"

namespace app {

// One entry of the order.
class Combatant {
 public:
  Combatant(std::string id, std::optional<std::string> tokenId, std::string name,
            std::optional<std::int64_t> initiative = std::nullopt, std::optional<std::int64_t> modifier = std::nullopt,
            bool hidden = false);

  static Combatant fromDto(const protocol::EncounterEntryDto& record);

  const std::string& id() const { return _id; }
  // None for an entry that stands for no token on the map.
  const std::optional<std::string>& tokenId() const { return _tokenId; }
  const std::string& name() const { return _name; }
  // None while not rolled or set.
  const std::optional<std::int64_t>& initiative() const { return _initiative; }
  const std::optional<std::int64_t>& modifier() const { return _modifier; }
  // Hidden from the players.
  bool hidden() const { return _hidden; }

  friend bool operator==(const Combatant&, const Combatant&) = default;

 private:
  std::string _id;
  std::optional<std::string> _tokenId;
  std::string _name;
  std::optional<std::int64_t> _initiative;
  std::optional<std::int64_t> _modifier;
  bool _hidden;
};

class Encounter {
 public:
  Encounter(std::string id, std::string sceneId, std::int64_t round, std::optional<std::string> activeEntryId,
            std::vector<Combatant> entries, bool started);

  static Encounter fromDto(const protocol::EncounterDto& record);

  const std::string& id() const { return _id; }
  const std::string& sceneId() const { return _sceneId; }
  std::int64_t round() const { return _round; }
  // The entry whose turn it is.
  const std::optional<std::string>& activeEntryId() const { return _activeEntryId; }
  // In turn order, as the service keeps it.
  const std::vector<Combatant>& entries() const { return *_entries; }
  bool started() const { return _started; }

  friend bool operator==(const Encounter&, const Encounter&) = default;

 private:
  std::string _id;
  std::string _sceneId;
  std::int64_t _round;
  std::optional<std::string> _activeEntryId;
  base::Shared<std::vector<Combatant>> _entries;
  bool _started;
};

}  // namespace app
