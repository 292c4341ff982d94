/*
 * Reads and writes an encounter together with its ordered entries, and derives the copy that
 * leaves hidden entries out. An encounter is built only after all its keys have been read, so an
 * error in one entry leaves no partial object behind. Entries keep their order through reading,
 * filtering and writing.
 */
#include "vtt_protocol/encounter_dto.h"

#include <algorithm>

#include "base/json_list.h"
#include "base/json_read.h"

namespace protocol {

EncounterEntryDto::EncounterEntryDto(std::string id, std::optional<std::string> tokenId, std::string name,
                                     std::optional<std::int64_t> initiative, std::optional<std::int64_t> modifier,
                                     bool hidden)
    : _id(std::move(id)),
      _tokenId(std::move(tokenId)),
      _name(std::move(name)),
      _initiative(initiative),
      _modifier(modifier),
      _hidden(hidden) {}

EncounterEntryDto EncounterEntryDto::fromJson(const base::Json& json) {
  // The reads run one by one into locals, so the first bad key in this order is the one reported.
  auto id = base::readString(json, "id");
  auto tokenId = base::readOptionalString(json, "tokenId");
  auto name = base::readString(json, "name");
  const auto initiative = base::readOptionalInt(json, "initiative");
  const auto modifier = base::readOptionalInt(json, "modifier");
  return EncounterEntryDto(std::move(id), std::move(tokenId), std::move(name), initiative, modifier,
                           base::readOptionalBool(json, "hidden").value_or(false));
}

base::Json EncounterEntryDto::toJson() const {
  base::Json json{{"id", _id}};
  // Json keeps insertion order, so the token id has to be added here to land between "id" and
  // "name".
  if (_tokenId) json["tokenId"] = *_tokenId;
  json["name"] = _name;
  // This tests whether a value is set, not whether it is nonzero: an initiative or modifier of 0
  // is still written.
  if (_initiative) json["initiative"] = *_initiative;
  if (_modifier) json["modifier"] = *_modifier;
  json["hidden"] = _hidden;
  return json;
}

EncounterDto::EncounterDto(std::string id, std::string sceneId, std::int64_t round, bool started,
                           std::optional<std::string> activeEntryId, std::vector<EncounterEntryDto> entries)
    : _id(std::move(id)),
      _sceneId(std::move(sceneId)),
      _round(round),
      _started(started),
      _activeEntryId(std::move(activeEntryId)),
      _entries(std::move(entries)) {}

EncounterDto EncounterDto::fromJson(const base::Json& json) {
  auto id = base::readString(json, "id");
  auto sceneId = base::readString(json, "sceneId");
  const auto round = base::readInt(json, "round");
  const bool started = base::readBool(json, "started");
  auto activeEntryId = base::readOptionalString(json, "activeEntryId");
  // The entries are read last, and one bad entry throws out of the whole call.
  return EncounterDto(std::move(id), std::move(sceneId), round, started, std::move(activeEntryId),
                      base::readRequiredRecords(json, "entries", EncounterEntryDto::fromJson));
}

// False for an encounter without entries.
bool EncounterDto::hasHiddenEntries() const {
  return std::any_of(_entries.begin(), _entries.end(), [](const EncounterEntryDto& entry) { return entry.hidden(); });
}

// Works on copies and leaves this encounter as it was. With n1 shown, n2 hidden and n2 active, the
// copy holds n1 alone and still has n2 as its active entry id, so a lookup of that id in the copy
// must allow for no match.
EncounterDto EncounterDto::withoutHiddenEntries() const {
  std::vector<EncounterEntryDto> shown;
  for (const EncounterEntryDto& entry : _entries) {
    if (!entry.hidden()) shown.push_back(entry);
  }
  return EncounterDto(_id, _sceneId, _round, _started, _activeEntryId, std::move(shown));
}

base::Json EncounterDto::toJson() const {
  // Both branches have to be a Json for the conditional to compile; the default-made one is null.
  return base::Json{{"id", _id},
                    {"sceneId", _sceneId},
                    {"round", _round},
                    {"started", _started},
                    {"activeEntryId", _activeEntryId ? base::Json(*_activeEntryId) : base::Json()},
                    {"entries", base::toJsonList(_entries)}};
}

}  // namespace protocol
