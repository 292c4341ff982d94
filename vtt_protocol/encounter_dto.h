#pragma once
// A scene's encounter: the initiative order of its combatants as the service keeps it. It arrives in the
// snapshot's "encounters", in the "ENCOUNTER_STARTED", "ENCOUNTER_CHANGED" and "TURN_CHANGED" events and in
// view change sets; the campaign state keeps it per scene as it came, and the app changes it only through
// commands.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace protocol {

// One combatant.
class EncounterEntryDto {
 public:
  EncounterEntryDto(std::string id, std::optional<std::string> tokenId, std::string name,
                    std::optional<std::int64_t> initiative = std::nullopt,
                    std::optional<std::int64_t> modifier = std::nullopt, bool hidden = false);

  static EncounterEntryDto fromJson(const base::Json& json);
  // {"id", "tokenId", "name", "initiative", "modifier", "hidden"}: the three optional keys only when set.
  base::Json toJson() const;

  // The entry's own id, which commands name it by.
  const std::string& id() const { return _id; }
  // The token on the map this entry stands for; none for an entry without a token.
  const std::optional<std::string>& tokenId() const { return _tokenId; }
  const std::string& name() const { return _name; }
  // None while not rolled or set.
  const std::optional<std::int64_t>& initiative() const { return _initiative; }
  // None when not given; no default applies.
  const std::optional<std::int64_t>& modifier() const { return _modifier; }
  // Hidden from the players.
  bool hidden() const { return _hidden; }

  friend bool operator==(const EncounterEntryDto&, const EncounterEntryDto&) = default;

 private:
  std::string _id;
  std::optional<std::string> _tokenId;
  std::string _name;
  std::optional<std::int64_t> _initiative;
  std::optional<std::int64_t> _modifier;
  bool _hidden;
};

class EncounterDto {
 public:
  EncounterDto(std::string id, std::string sceneId, std::int64_t round, bool started,
               std::optional<std::string> activeEntryId, std::vector<EncounterEntryDto> entries);

  // The whole encounter reads or a TypeError is thrown; nothing is half-read.
  static EncounterDto fromJson(const base::Json& json);
  base::Json toJson() const;  // "activeEntryId" is always written, null when no entry is active

  const std::string& id() const { return _id; }
  const std::string& sceneId() const { return _sceneId; }
  std::int64_t round() const { return _round; }
  bool started() const { return _started; }
  // The entry whose turn it is.
  const std::optional<std::string>& activeEntryId() const { return _activeEntryId; }
  // In the order the service keeps.
  const std::vector<EncounterEntryDto>& entries() const { return _entries; }
  bool hasHiddenEntries() const;
  // What a player may hold of it: the hidden entries left out, the rest as it is. The active entry id is
  // kept, so a hidden entry's turn names no entry.
  EncounterDto withoutHiddenEntries() const;

  friend bool operator==(const EncounterDto&, const EncounterDto&) = default;

 private:
  std::string _id;
  std::string _sceneId;
  std::int64_t _round;
  bool _started;
  std::optional<std::string> _activeEntryId;
  std::vector<EncounterEntryDto> _entries;
};

}  // namespace protocol
