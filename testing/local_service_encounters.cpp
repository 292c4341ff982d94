// The local service's initiative order: each scene's encounter as a wire record, changed only by the
// encounter commands and answered with the events every connection folds.
#include <QUuid>
#include <algorithm>

#include "testing/local_service.h"

namespace testing_support {

namespace {

// The commands below return a refusal before they change the scene, so a refused command leaves
// the encounter as it was.
LocalEncounterOutcome encounterRefused(const char* code, std::string detail) {
  return {.type = {}, .payload = base::Json::object(), .refused = std::pair<std::string, std::string>(code, std::move(detail))};
}

std::string encounterUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

// A missing key and an explicit null both pass, so code that reads the value afterwards must test
// its type again.
bool encounterOptional(const base::Json& record, const char* key, bool (base::Json::*fits)() const noexcept) {
  return !record.contains(key) || record[key].is_null() || (record[key].*fits)();
}

// The result points into `scene.tokens` and holds only while that list is unchanged; null means no
// such token.
const base::Json* encounterToken(const LocalTableScene& scene, const base::Json& id) {
  for (const base::Json& token : scene.tokens) {
    if (token["id"] == id) return &token;
  }
  return nullptr;
}

// Highest initiative first, unrolled entries last; ties keep their order.
void encounterSort(base::Json& encounter) {
  // Sorts a copy and then replaces the whole array, so iterators and references into the old
  // entries must not be used afterwards. Initiatives 12, none, 17, 12 become 17, 12, 12, none,
  // with the two 12s in their former order.
  std::vector<base::Json> entries(encounter["entries"].begin(), encounter["entries"].end());
  std::stable_sort(entries.begin(), entries.end(), [](const base::Json& a, const base::Json& b) {
    const bool aRolled = a.contains("initiative") && a["initiative"].is_number_integer();
    const bool bRolled = b.contains("initiative") && b["initiative"].is_number_integer();
    if (aRolled != bRolled) return aRolled;
    // Two unrolled entries compare as equal, which the sort needs for a consistent order and which
    // keeps them as they stood.
    return aRolled && a["initiative"].get<std::int64_t>() > b["initiative"].get<std::int64_t>();
  });
  encounter["entries"] = entries;
}

// The new entries of "ENCOUNTER_START" or "ENCOUNTER_ADD", or a refusal.
std::optional<LocalEncounterOutcome> encounterNewEntries(const LocalTableScene& scene, const base::Json& payload, bool gm,
                                                         const std::function<bool(const base::Json&)>& mayMove,
                                                         std::vector<base::Json>& made) {
  if (!payload.contains("entries") || !payload["entries"].is_array())
    return encounterRefused("VALIDATION_FAILED", "The entries are a list.");
  // Starts with the tokens already in the order and grows with each new entry, so a token named
  // twice in one payload is refused as well. For "ENCOUNTER_START" it starts out empty.
  std::set<std::string> inOrder;
  if (scene.encounter.is_object()) {
    for (const base::Json& entry : scene.encounter["entries"]) {
      if (entry.contains("tokenId") && entry["tokenId"].is_string()) inOrder.insert(entry["tokenId"].get<std::string>());
    }
  }
  for (const base::Json& entry : payload["entries"]) {
    if (!entry.is_object() || !encounterOptional(entry, "tokenId", &base::Json::is_string) ||
        !encounterOptional(entry, "name", &base::Json::is_string) ||
        !encounterOptional(entry, "modifier", &base::Json::is_number_integer) ||
        !encounterOptional(entry, "initiative", &base::Json::is_number_integer) ||
        !encounterOptional(entry, "hidden", &base::Json::is_boolean))
      return encounterRefused("VALIDATION_FAILED", "Not an encounter entry: " + entry.dump());
    // Ids are made here; one sent in the payload is ignored.
    base::Json record = {{"id", encounterUuid()}};
    const base::Json* token = nullptr;
    if (entry.contains("tokenId") && entry["tokenId"].is_string()) {
      token = encounterToken(scene, entry["tokenId"]);
      if (!token) return encounterRefused("NOT_FOUND", "No such token.");
      // `mayMove` is asked only for players; a GM may add any token of the scene.
      if (!gm && !mayMove(*token)) return encounterRefused("FORBIDDEN", "You may only add your own tokens.");
      const std::string tokenId = entry["tokenId"].get<std::string>();
      if (!inOrder.insert(tokenId).second) return encounterRefused("CONFLICT", "That token is already in the order.");
      record["tokenId"] = tokenId;
    } else if (!gm) {
      return encounterRefused("FORBIDDEN", "Only a GM may add entries without a token.");
    }
    // The name is the one sent, else the token's, else "Unnamed token". An empty string counts as
    // not sent.
    std::string name = entry.contains("name") && entry["name"].is_string() ? entry["name"].get<std::string>() : "";
    if (name.empty() && token && token->contains("name") && (*token)["name"].is_string())
      name = (*token)["name"].get<std::string>();
    record["name"] = name.empty() ? "Unnamed token" : name;
    // Without an initiative the key is left out, which marks the entry as unrolled and sorts it
    // last.
    if (entry.contains("initiative") && entry["initiative"].is_number_integer()) record["initiative"] = entry["initiative"];
    if (entry.contains("modifier") && entry["modifier"].is_number_integer()) record["modifier"] = entry["modifier"];
    if (entry.value("hidden", false)) record["hidden"] = true;
    // A later bad entry can still refuse the command with `made` partly filled; the callers then
    // drop it, so a command adds all of its entries or none.
    made.push_back(std::move(record));
  }
  return std::nullopt;
}

LocalEncounterOutcome encounterStart(LocalTableScene& scene, const std::string& sceneId, const base::Json& payload,
                                     bool gm, const std::function<bool(const base::Json&)>& mayMove) {
  if (!gm) return encounterRefused("FORBIDDEN", "Only a GM of the campaign may do that.");
  if (scene.encounter.is_object()) return encounterRefused("CONFLICT", "The scene already has an encounter.");
  std::vector<base::Json> entries;
  if (auto refused = encounterNewEntries(scene, payload, gm, mayMove, entries)) return *refused;
  // No turn is running yet: round 0 and no active entry, until the first "TURN_NEXT" moves to
  // round 1 and the top of the order.
  scene.encounter = {{"id", encounterUuid()}, {"sceneId", sceneId}, {"round", 0},
                     {"started", false},     {"activeEntryId", nullptr}, {"entries", entries}};
  encounterSort(scene.encounter);
  return {.type = "ENCOUNTER_STARTED", .payload = {{"encounter", scene.encounter}}};
}

LocalEncounterOutcome encounterAdd(LocalTableScene& scene, const base::Json& payload, bool gm,
                                   const std::function<bool(const base::Json&)>& mayMove) {
  if (!scene.encounter.is_object()) return encounterRefused("NOT_FOUND", "The scene has no encounter.");
  std::vector<base::Json> entries;
  if (auto refused = encounterNewEntries(scene, payload, gm, mayMove, entries)) return *refused;
  for (base::Json& entry : entries) scene.encounter["entries"].push_back(std::move(entry));
  // The active entry is kept by id, so sorting new entries in above it does not move the turn.
  encounterSort(scene.encounter);
  return {.type = "ENCOUNTER_CHANGED", .payload = {{"encounter", scene.encounter}}};
}

// Sets or clears the initiative of several entries at once. Players may use it too, but only for
// entries whose token they may move.
LocalEncounterOutcome encounterSet(LocalTableScene& scene, const base::Json& payload, bool gm,
                                   const std::function<bool(const base::Json&)>& mayMove) {
  if (!scene.encounter.is_object()) return encounterRefused("NOT_FOUND", "The scene has no encounter.");
  if (!payload.contains("values") || !payload["values"].is_array())
    return encounterRefused("VALIDATION_FAILED", "The values are a list.");
  // The values go into a copy that replaces the encounter only after the last one has passed, so a
  // refusal halfway leaves the order untouched.
  base::Json next = scene.encounter;
  for (const base::Json& value : payload["values"]) {
    if (!value.is_object() || !value.contains("entryId") || !value["entryId"].is_string() ||
        !encounterOptional(value, "initiative", &base::Json::is_number_integer))
      return encounterRefused("VALIDATION_FAILED", "Not an initiative value: " + value.dump());
    auto entry = std::find_if(next["entries"].begin(), next["entries"].end(),
                              [&](const base::Json& e) { return e["id"] == value["entryId"]; });
    if (entry == next["entries"].end()) return encounterRefused("NOT_FOUND", "No such entry.");
    if (!gm) {
      // An entry without a token, or whose token is no longer in the scene, can be set only by a
      // GM.
      const base::Json* token = entry->contains("tokenId") ? encounterToken(scene, (*entry)["tokenId"]) : nullptr;
      if (!token || !mayMove(*token)) return encounterRefused("FORBIDDEN", "You may only set your own initiative.");
    }
    if (value.contains("initiative") && value["initiative"].is_number_integer()) {
      (*entry)["initiative"] = value["initiative"];
    } else {
      // A missing or null initiative takes the roll back, and the entry sorts last again.
      entry->erase("initiative");
    }
  }
  encounterSort(next);
  scene.encounter = std::move(next);
  return {.type = "ENCOUNTER_CHANGED", .payload = {{"encounter", scene.encounter}}};
}

// Moves the turn on by one entry. The sender names the turn it is leaving with `from` and `round`,
// and both must match: the very first turn goes from null and round 0. If two GMs send the same
// step, the second gets CONFLICT and the order moves only once.
LocalEncounterOutcome encounterNext(LocalTableScene& scene, const base::Json& payload, bool gm) {
  if (!gm) return encounterRefused("FORBIDDEN", "Only a GM of the campaign may do that.");
  if (!scene.encounter.is_object()) return encounterRefused("NOT_FOUND", "The scene has no encounter.");
  base::Json& encounter = scene.encounter;
  const base::Json& entries = encounter["entries"];
  if (entries.empty()) return encounterRefused("VALIDATION_FAILED", "The order has no entries.");
  // A turn sent from a turn that has moved on is stale.
  if (payload.value("from", base::Json(nullptr)) != encounter["activeEntryId"] ||
      payload.value("round", base::Json(nullptr)) != encounter["round"])
    return encounterRefused("CONFLICT", "The turn has moved on.");
  const auto active = std::find_if(entries.begin(), entries.end(),
                                   [&](const base::Json& e) { return e["id"] == encounter["activeEntryId"]; });
  // Covers the first turn and also an active id that is not in the order; both go to the top
  // entry.
  if (!encounter["started"].get<bool>() || active == entries.end()) {
    encounter["started"] = true;
    // Lifts round 0 to 1 but keeps a later round as it is.
    encounter["round"] = std::max<std::int64_t>(1, encounter["round"].get<std::int64_t>());
    encounter["activeEntryId"] = entries.front()["id"];
  } else if (active + 1 == entries.end()) {
    // Past the last entry the order wraps: with A, B, C the turn after C in round 1 is A in round
    // 2.
    encounter["round"] = encounter["round"].get<std::int64_t>() + 1;
    encounter["activeEntryId"] = entries.front()["id"];
  } else {
    encounter["activeEntryId"] = (*(active + 1))["id"];
  }
  return {.type = "TURN_CHANGED", .payload = {{"encounter", encounter}}};
}

}  // namespace

// Runs one encounter command on the scene. Nullopt means the type is not an encounter command; a
// refusal comes back as an outcome with `refused` set. The caller decides `gm` and `mayMove`, and
// nothing is sent from here. Payloads that hold an encounter hold all of it, hidden entries
// included.
std::optional<LocalEncounterOutcome> localEncounterCommand(LocalTableScene& scene, const std::string& sceneId,
                                                           const std::string& type, const base::Json& payload, bool gm,
                                                           const std::function<bool(const base::Json&)>& mayMove) {
  if (type == "ENCOUNTER_START") return encounterStart(scene, sceneId, payload, gm, mayMove);
  if (type == "ENCOUNTER_ADD") return encounterAdd(scene, payload, gm, mayMove);
  if (type == "INITIATIVE_SET") return encounterSet(scene, payload, gm, mayMove);
  if (type == "TURN_NEXT") return encounterNext(scene, payload, gm);
  if (type == "ENCOUNTER_END") {
    if (!gm) return encounterRefused("FORBIDDEN", "Only a GM of the campaign may do that.");
    if (!scene.encounter.is_object()) return encounterRefused("NOT_FOUND", "The scene has no encounter.");
    // Copied before the encounter is cleared, since the event still needs it.
    const base::Json id = scene.encounter["id"];
    // Null is no object, so the scene counts as having no encounter and a new one can start.
    scene.encounter = nullptr;
    return LocalEncounterOutcome{.type = "ENCOUNTER_ENDED", .payload = {{"id", id}}};
  }
  return std::nullopt;
}

// Works on a copy without the hidden entries; anything that is not an encounter, such as null,
// comes back unchanged. The active id is kept, so on a hidden entry's turn it matches none of the
// entries in the copy.
base::Json localEncounterForPlayers(const base::Json& encounter) {
  if (!encounter.is_object() || !encounter.contains("entries")) return encounter;
  base::Json copy = encounter;
  base::Json shown = base::Json::array();
  for (const base::Json& entry : encounter["entries"]) {
    if (!entry.value("hidden", false)) shown.push_back(entry);
  }
  copy["entries"] = shown;
  return copy;
}

}  // namespace testing_support
