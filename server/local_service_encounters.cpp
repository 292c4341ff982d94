// The local service's initiative order: each scene's encounter as a wire record, changed only by the
// encounter commands and answered with the events every connection folds.
#include <QRandomGenerator>
#include <QUuid>
#include <algorithm>

#include "server/local_service.h"

namespace server {

namespace {

// A refusal leaves type empty and the payload an empty object; the code and detail travel in
// refused, so a caller tells the two outcomes apart by whether refused is set.
LocalEncounterOutcome encounterRefused(const char* code, std::string detail) {
  return {.type = {}, .payload = base::Json::object(), .refused = std::pair<std::string, std::string>(code, std::move(detail))};
}

std::string encounterUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

// The key may be missing or null; otherwise the given type test decides. The contains check has to
// come first, because operator[] on a const object needs the key to exist. A null "initiative"
// therefore passes here, and the callers test the type again before they store it.
bool encounterOptional(const base::Json& record, const char* key, bool (base::Json::*fits)() const noexcept) {
  return !record.contains(key) || record[key].is_null() || (record[key].*fits)();
}

// Returns a pointer into scene.tokens, good only while that collection is unchanged, or nullptr
// when no token has the id.
const base::Json* encounterToken(const LocalTableScene& scene, const base::Json& id) {
  for (const base::Json& token : scene.tokens) {
    if (token["id"] == id) return &token;
  }
  return nullptr;
}

// Highest initiative first, unrolled entries last; ties keep their order.
void encounterSortAlways(base::Json& encounter) {
  // The entries are sorted as a plain vector and written back as a whole. The turn survives this
  // because activeEntryId holds an id and not a position.
  std::vector<base::Json> entries(encounter["entries"].begin(), encounter["entries"].end());
  std::stable_sort(entries.begin(), entries.end(), [](const base::Json& a, const base::Json& b) {
    const bool aRolled = a.contains("initiative") && a["initiative"].is_number_integer();
    const bool bRolled = b.contains("initiative") && b["initiative"].is_number_integer();
    // When just one side has an integer initiative, that side goes first. Initiatives 12, none,
    // 18, 12 end up as 18, 12, 12, none, with the two twelves in their earlier order.
    if (aRolled != bRolled) return aRolled;
    // Two unrolled entries compare as equal, which keeps this a valid ordering and leaves them in
    // place.
    return aRolled && a["initiative"].get<std::int64_t>() > b["initiative"].get<std::int64_t>();
  });
  encounter["entries"] = entries;
}

// An order set by hand wins over initiative until an encounter starts or ends. The encounter is
// passed apart from the scene because some callers sort a working copy before they store it.
void encounterSort(const LocalTableScene& scene, base::Json& encounter) {
  if (!scene.encounterReordered) encounterSortAlways(encounter);
}

// Gives the end iterator of this same "entries" array when nothing matches, so callers compare
// against that array. Erasing from or replacing the array makes the iterator unusable.
base::Json::iterator encounterEntry(base::Json& encounter, const base::Json& id) {
  return std::find_if(encounter["entries"].begin(), encounter["entries"].end(),
                      [&](const base::Json& e) { return e["id"] == id; });
}

// An empty list passes. Removing or rolling nothing then still answers with "ENCOUNTER_CHANGED",
// while a reorder also compares the list's length with the order.
bool encounterIdList(const base::Json& payload) {
  if (!payload.contains("entryIds") || !payload["entryIds"].is_array()) return false;
  return std::all_of(payload["entryIds"].begin(), payload["entryIds"].end(), [](const base::Json& id) { return id.is_string(); });
}

// Sends the whole encounter, not a difference, and hidden entries are still in it;
// localEncounterForPlayers makes the copy without them.
LocalEncounterOutcome encounterChanged(const LocalTableScene& scene) {
  return {.type = "ENCOUNTER_CHANGED", .payload = {{"encounter", scene.encounter}}};
}

// The new entries of "ENCOUNTER_START" or "ENCOUNTER_ADD", or a refusal.
std::optional<LocalEncounterOutcome> encounterNewEntries(const LocalTableScene& scene, const base::Json& payload, bool gm,
                                                         const std::function<bool(const base::Json&)>& mayMove,
                                                         std::vector<base::Json>& made) {
  // The scene is const here, so a refusal halfway through the list changes nothing in it. Records
  // already put in made are dropped by the callers, which use the list only when nullopt comes
  // back.
  if (!payload.contains("entries") || !payload["entries"].is_array())
    return encounterRefused("VALIDATION_FAILED", "The entries are a list.");
  // This demands exactly one entry from a player, so an empty list is refused as well.
  if (!gm && payload["entries"].size() != 1) return encounterRefused("FORBIDDEN", "A player may only join one token.");
  // Holds the token ids already in the encounter and gains those of this request, so one set
  // catches both kinds of duplicate. At a start there is no encounter yet and only repeats within
  // the request can clash.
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
    base::Json record = {{"id", encounterUuid()}};
    // Stays null for an entry without a token, and is kept outside the block because the name
    // below may fall back on the token's.
    const base::Json* token = nullptr;
    if (entry.contains("tokenId") && entry["tokenId"].is_string()) {
      token = encounterToken(scene, entry["tokenId"]);
      if (!token) return encounterRefused("NOT_FOUND", "No such token.");
      if (!gm && !mayMove(*token)) return encounterRefused("FORBIDDEN", "You may only add your own tokens.");
      const std::string tokenId = entry["tokenId"].get<std::string>();
      // insert reports false when the id was present, so the test and the reservation are one
      // step. Two entries for the same token in one request are refused at the second.
      if (!inOrder.insert(tokenId).second) return encounterRefused("CONFLICT", "That token is already in the order.");
      record["tokenId"] = tokenId;
    } else if (!gm) {
      return encounterRefused("FORBIDDEN", "Only a GM may add entries without a token.");
    }
    std::string name = entry.contains("name") && entry["name"].is_string() ? entry["name"].get<std::string>() : "";
    // The name is chosen in order: a non-empty one from the request, then the token's own, then
    // the fixed text. An empty string counts as not given.
    if (name.empty() && token && token->contains("name") && (*token)["name"].is_string())
      name = (*token)["name"].get<std::string>();
    record["name"] = name.empty() ? "Unnamed token" : name;
    // An entry without an integer initiative gets no such key at all, which is how the sort
    // recognises it as unrolled.
    if (entry.contains("initiative") && entry["initiative"].is_number_integer()) record["initiative"] = entry["initiative"];
    if (entry.contains("modifier") && entry["modifier"].is_number_integer()) record["modifier"] = entry["modifier"];
    if (entry.value("hidden", false)) record["hidden"] = true;
    made.push_back(std::move(record));
  }
  return std::nullopt;
}

// Turns do not begin here: the record starts with round 0, started false and no active entry, and
// the first "TURN_NEXT" moves it to round 1. A GM may start with an empty list and add entries
// later.
LocalEncounterOutcome encounterStart(LocalTableScene& scene, const std::string& sceneId, const base::Json& payload,
                                     bool gm, const std::function<bool(const base::Json&)>& mayMove) {
  if (!gm) return encounterRefused("FORBIDDEN", "Only a GM of the campaign may do that.");
  if (scene.encounter.is_object()) return encounterRefused("CONFLICT", "The scene already has an encounter.");
  std::vector<base::Json> entries;
  if (auto refused = encounterNewEntries(scene, payload, gm, mayMove, entries)) return *refused;
  scene.encounter = {{"id", encounterUuid()}, {"sceneId", sceneId}, {"round", 0},
                     {"started", false},     {"activeEntryId", nullptr}, {"entries", entries}};
  // Must be cleared before the sort, which does nothing while the flag is set.
  scene.encounterReordered = false;
  encounterSort(scene, scene.encounter);
  return {.type = "ENCOUNTER_STARTED", .payload = {{"encounter", scene.encounter}}};
}

// New entries go to the end and are then sorted into place by initiative. After a manual reorder
// the sort is skipped, so they stay at the end. The active entry and the round are not touched.
LocalEncounterOutcome encounterAdd(LocalTableScene& scene, const base::Json& payload, bool gm,
                                   const std::function<bool(const base::Json&)>& mayMove) {
  if (!scene.encounter.is_object()) return encounterRefused("NOT_FOUND", "The scene has no encounter.");
  std::vector<base::Json> entries;
  if (auto refused = encounterNewEntries(scene, payload, gm, mayMove, entries)) return *refused;
  for (base::Json& entry : entries) scene.encounter["entries"].push_back(std::move(entry));
  encounterSort(scene, scene.encounter);
  return encounterChanged(scene);
}

LocalEncounterOutcome encounterSet(LocalTableScene& scene, const base::Json& payload, bool gm,
                                   const std::function<bool(const base::Json&)>& mayMove) {
  if (!scene.encounter.is_object()) return encounterRefused("NOT_FOUND", "The scene has no encounter.");
  if (!payload.contains("values") || !payload["values"].is_array())
    return encounterRefused("VALIDATION_FAILED", "The values are a list.");
  // All values are applied to a copy, so a bad value late in the list leaves the stored encounter
  // as it was. If an entry is named twice, the later value stands.
  base::Json next = scene.encounter;
  for (const base::Json& value : payload["values"]) {
    if (!value.is_object() || !value.contains("entryId") || !value["entryId"].is_string() ||
        !encounterOptional(value, "initiative", &base::Json::is_number_integer))
      return encounterRefused("VALIDATION_FAILED", "Not an initiative value: " + value.dump());
    auto entry = std::find_if(next["entries"].begin(), next["entries"].end(),
                              [&](const base::Json& e) { return e["id"] == value["entryId"]; });
    if (entry == next["entries"].end()) return encounterRefused("NOT_FOUND", "No such entry.");
    if (!gm) {
      // A player needs an entry whose token is still in the scene and which they may move. An
      // entry without a token gives nullptr here and is refused.
      const base::Json* token = entry->contains("tokenId") ? encounterToken(scene, (*entry)["tokenId"]) : nullptr;
      if (!token || !mayMove(*token)) return encounterRefused("FORBIDDEN", "You may only set your own initiative.");
    }
    // A missing or null initiative clears the stored one, which turns the entry back into an
    // unrolled one and sends it to the end at the next sort.
    if (value.contains("initiative") && value["initiative"].is_number_integer()) {
      (*entry)["initiative"] = value["initiative"];
    } else {
      entry->erase("initiative");
    }
  }
  encounterSort(scene, next);
  scene.encounter = std::move(next);
  return encounterChanged(scene);
}

// Moves the turn forward, starting the encounter or wrapping into a new round when needed. The
// caller names the turn it is leaving by "from" and "round", so the same request sent twice
// advances once: the second no longer matches.
LocalEncounterOutcome encounterNext(LocalTableScene& scene, const base::Json& payload, bool gm,
                                    const std::function<bool(const base::Json&)>& mayMove) {
  if (!scene.encounter.is_object()) return encounterRefused("NOT_FOUND", "The scene has no encounter.");
  base::Json& encounter = scene.encounter;
  // A reference into the same record, so the iterators below stay good while only started, round
  // and activeEntryId are assigned.
  const base::Json& entries = encounter["entries"];
  if (!gm) {
    // A player ends only their own turn.
    const auto active = std::find_if(entries.begin(), entries.end(),
                                     [&](const base::Json& e) { return e["id"] == encounter["activeEntryId"]; });
    const base::Json* token = active != entries.end() && active->contains("tokenId")
                                  ? encounterToken(scene, (*active)["tokenId"])
                                  : nullptr;
    // Before the start no entry is active, so a player cannot begin the encounter; that first step
    // is left to a GM.
    if (!encounter["started"].get<bool>() || !token || !mayMove(*token))
      return encounterRefused("FORBIDDEN", "You may only end your own turn.");
  }
  // Must come before the code below that calls entries.front(), which needs at least one entry.
  if (entries.empty()) return encounterRefused("VALIDATION_FAILED", "The order has no entries.");
  // A turn sent from a turn that has moved on is stale.
  if (payload.value("from", base::Json(nullptr)) != encounter["activeEntryId"] ||
      payload.value("round", base::Json(nullptr)) != encounter["round"])
    return encounterRefused("CONFLICT", "The turn has moved on.");
  const auto active = std::find_if(entries.begin(), entries.end(),
                                   [&](const base::Json& e) { return e["id"] == encounter["activeEntryId"]; });
  // Covers the first turn and also a started encounter whose active id matches no entry, as after
  // the order was emptied and filled again. The first entry then becomes active.
  if (!encounter["started"].get<bool>() || active == entries.end()) {
    encounter["started"] = true;
    // Round 0 becomes 1, while an encounter already in round 3 stays in round 3.
    encounter["round"] = std::max<std::int64_t>(1, encounter["round"].get<std::int64_t>());
    encounter["activeEntryId"] = entries.front()["id"];
  } else if (active + 1 == entries.end()) {
    // Past the last entry the order wraps: with A, B, C and C active in round 2, the result is A
    // in round 3.
    encounter["round"] = encounter["round"].get<std::int64_t>() + 1;
    encounter["activeEntryId"] = entries.front()["id"];
  } else {
    encounter["activeEntryId"] = (*(active + 1))["id"];
  }
  return {.type = "TURN_CHANGED", .payload = {{"encounter", encounter}}};
}

// The reverse of encounterNext, with the same check against a stale turn. It has no permission
// test of its own; localEncounterCommand turns players away before the call.
LocalEncounterOutcome encounterPrevious(LocalTableScene& scene, const base::Json& payload) {
  if (!scene.encounter.is_object()) return encounterRefused("NOT_FOUND", "The scene has no encounter.");
  base::Json& encounter = scene.encounter;
  const base::Json& entries = encounter["entries"];
  if (payload.value("from", base::Json(nullptr)) != encounter["activeEntryId"] ||
      payload.value("round", base::Json(nullptr)) != encounter["round"])
    return encounterRefused("CONFLICT", "The turn has moved on.");
  const auto active = std::find_if(entries.begin(), entries.end(),
                                   [&](const base::Json& e) { return e["id"] == encounter["activeEntryId"]; });
  if (!encounter["started"].get<bool>() || active == entries.end())
    return encounterRefused("CONFLICT", "The encounter has not started.");
  if (active != entries.begin()) {
    encounter["activeEntryId"] = (*(active - 1))["id"];
  } else if (encounter["round"].get<std::int64_t>() > 1) {
    // Stepping back from the first entry lands on the last one of the round before: A in round 3
    // becomes C in round 2. From the first entry of round 1 there is nowhere to go, so the round
    // does not fall back to 0.
    encounter["round"] = encounter["round"].get<std::int64_t>() - 1;
    encounter["activeEntryId"] = entries.back()["id"];
  } else {
    return encounterRefused("CONFLICT", "This is the first turn.");
  }
  return {.type = "TURN_CHANGED", .payload = {{"encounter", encounter}}};
}

LocalEncounterOutcome encounterRemove(LocalTableScene& scene, const base::Json& payload) {
  if (!scene.encounter.is_object()) return encounterRefused("NOT_FOUND", "The scene has no encounter.");
  if (!encounterIdList(payload)) return encounterRefused("VALIDATION_FAILED", "The entry ids are a list of texts.");
  base::Json& encounter = scene.encounter;
  for (const base::Json& id : payload["entryIds"]) {
    auto entry = encounterEntry(encounter, id);
    if (entry == encounter["entries"].end()) return encounterRefused("NOT_FOUND", "No such entry.");
    // Handled for each id in turn, so the turn can move more than once. With A, B, C and B active,
    // removing B and C passes it to C and then to none.
    if (encounter["activeEntryId"] == id) {
      // The turn passes to the next entry, or to none when it was the last one.
      auto after = entry + 1;
      encounter["activeEntryId"] = after != encounter["entries"].end() ? (*after)["id"] : base::Json(nullptr);
    }
    // The erase comes after the active id has moved on, because it invalidates both entry and
    // after.
    encounter["entries"].erase(entry);
  }
  // Gives the turn to the first entry when the active one was last in the order. The round stays
  // the same, unlike in encounterNext. Before the start, or with no entries left, the active id
  // remains null.
  if (encounter["activeEntryId"].is_null() && encounter["started"].get<bool>() && !encounter["entries"].empty())
    encounter["activeEntryId"] = encounter["entries"].front()["id"];
  return encounterChanged(scene);
}

// The request supplies ids only; the entries themselves are copied from the stored record, so a
// reorder cannot alter their contents. Equal length, known ids and no repeats together prove that
// the list is a permutation, and the stored order is replaced only after that.
LocalEncounterOutcome encounterReorder(LocalTableScene& scene, const base::Json& payload) {
  if (!scene.encounter.is_object()) return encounterRefused("NOT_FOUND", "The scene has no encounter.");
  if (!encounterIdList(payload)) return encounterRefused("VALIDATION_FAILED", "The entry ids are a list of texts.");
  base::Json& encounter = scene.encounter;
  const base::Json& ids = payload["entryIds"];
  if (ids.size() != encounter["entries"].size())
    return encounterRefused("VALIDATION_FAILED", "The new order names every entry once.");
  base::Json ordered = base::Json::array();
  for (const base::Json& id : ids) {
    auto entry = encounterEntry(encounter, id);
    if (entry == encounter["entries"].end()) return encounterRefused("VALIDATION_FAILED", "The new order names every entry once.");
    // Needed beside the length check: for A, B, C the list A, A, C has the right length and known
    // ids, yet would lose B.
    if (std::any_of(ordered.begin(), ordered.end(), [&](const base::Json& e) { return e["id"] == id; }))
      return encounterRefused("VALIDATION_FAILED", "The new order names every entry once.");
    ordered.push_back(*entry);
  }
  encounter["entries"] = ordered;
  // From now on encounterSort leaves the order alone, so later rolls and set values change the
  // numbers but not the positions.
  scene.encounterReordered = true;
  return encounterChanged(scene);
}

LocalEncounterOutcome encounterRoll(LocalTableScene& scene, const base::Json& payload) {
  if (!scene.encounter.is_object()) return encounterRefused("NOT_FOUND", "The scene has no encounter.");
  if (!encounterIdList(payload)) return encounterRefused("VALIDATION_FAILED", "The entry ids are a list of texts.");
  // Rolls go into a copy, so an unknown id later in the list discards the earlier rolls too.
  base::Json next = scene.encounter;
  for (const base::Json& id : payload["entryIds"]) {
    auto entry = encounterEntry(next, id);
    if (entry == next["entries"].end()) return encounterRefused("NOT_FOUND", "No such entry.");
    // A missing modifier counts as 0. The upper bound of bounded is exclusive, so the roll is 1 to
    // 20 before the modifier; a roll of 1 with modifier -2 gives -1, as nothing clamps the sum.
    const std::int64_t modifier = entry->contains("modifier") && (*entry)["modifier"].is_number_integer()
                                      ? (*entry)["modifier"].get<std::int64_t>()
                                      : 0;
    (*entry)["initiative"] = QRandomGenerator::global()->bounded(1, 21) + modifier;
  }
  encounterSort(scene, next);
  scene.encounter = std::move(next);
  return encounterChanged(scene);
}

// Replaces name, modifier and hidden flag together, so the request has to carry all of them, even
// unchanged ones. The stored entry is edited directly because every check comes before the first
// write. No sort follows: a new modifier counts at the next roll and leaves the present initiative
// as it is.
LocalEncounterOutcome encounterUpdate(LocalTableScene& scene, const base::Json& payload) {
  if (!scene.encounter.is_object()) return encounterRefused("NOT_FOUND", "The scene has no encounter.");
  if (!payload.contains("entryId") || !payload["entryId"].is_string() || !payload.contains("name") ||
      !payload["name"].is_string() || !payload.contains("modifier") || !payload["modifier"].is_number_integer() ||
      !payload.contains("hidden") || !payload["hidden"].is_boolean())
    return encounterRefused("VALIDATION_FAILED", "An entry update carries its id, name, modifier and hidden flag.");
  const std::string name = payload["name"].get<std::string>();
  if (name.empty() || name.size() > 100) return encounterRefused("VALIDATION_FAILED", "A name has 1 to 100 characters.");
  auto entry = encounterEntry(scene.encounter, payload["entryId"]);
  if (entry == scene.encounter["entries"].end()) return encounterRefused("NOT_FOUND", "No such entry.");
  (*entry)["name"] = name;
  (*entry)["modifier"] = payload["modifier"];
  if (payload["hidden"].get<bool>()) {
    (*entry)["hidden"] = true;
  } else {
    // A visible entry has no "hidden" key rather than a false one; erasing an absent key does
    // nothing.
    entry->erase("hidden");
  }
  return encounterChanged(scene);
}

}  // namespace

// Returns nullopt when the type is not an encounter command, which differs from a refusal: that is
// an outcome with refused set. The commands that take mayMove decide for themselves what a player
// may do.
std::optional<LocalEncounterOutcome> localEncounterCommand(LocalTableScene& scene, const std::string& sceneId,
                                                           const std::string& type, const base::Json& payload, bool gm,
                                                           const std::function<bool(const base::Json&)>& mayMove) {
  if (type == "ENCOUNTER_START") return encounterStart(scene, sceneId, payload, gm, mayMove);
  if (type == "ENCOUNTER_ADD") return encounterAdd(scene, payload, gm, mayMove);
  if (type == "INITIATIVE_SET") return encounterSet(scene, payload, gm, mayMove);
  if (type == "TURN_NEXT") return encounterNext(scene, payload, gm, mayMove);
  static const std::set<std::string, std::less<>> gmOnly = {"ENCOUNTER_REMOVE", "ENCOUNTER_REORDER", "INITIATIVE_ROLL",
                                                             "ENCOUNTER_ENTRY_UPDATE", "TURN_PREVIOUS"};
  // Checked ahead of the handlers, which do not receive gm. A player is thus refused with
  // "FORBIDDEN" whether or not the scene has an encounter. A new GM command without its own check
  // belongs in this set.
  if (gmOnly.contains(type) && !gm) return encounterRefused("FORBIDDEN", "Only a GM of the campaign may do that.");
  if (type == "TURN_PREVIOUS") return encounterPrevious(scene, payload);
  if (type == "ENCOUNTER_REMOVE") return encounterRemove(scene, payload);
  if (type == "ENCOUNTER_REORDER") return encounterReorder(scene, payload);
  if (type == "INITIATIVE_ROLL") return encounterRoll(scene, payload);
  if (type == "ENCOUNTER_ENTRY_UPDATE") return encounterUpdate(scene, payload);
  if (type == "ENCOUNTER_END") {
    if (!gm) return encounterRefused("FORBIDDEN", "Only a GM of the campaign may do that.");
    if (!scene.encounter.is_object()) return encounterRefused("NOT_FOUND", "The scene has no encounter.");
    // Copied out first, since the next step wipes the record the id lives in.
    const base::Json id = scene.encounter["id"];
    // Null is the state for no encounter; the handlers test is_object, and a new start is accepted
    // again.
    scene.encounter = nullptr;
    scene.encounterReordered = false;
    return LocalEncounterOutcome{.type = "ENCOUNTER_ENDED", .payload = {{"id", id}}};
  }
  return std::nullopt;
}

// Works on a copy and leaves the stored encounter whole. A null encounter is handed back
// unchanged, so callers need not test for one.
base::Json localEncounterForPlayers(const base::Json& encounter) {
  if (!encounter.is_object() || !encounter.contains("entries")) return encounter;
  base::Json copy = encounter;
  base::Json shown = base::Json::array();
  for (const base::Json& entry : encounter["entries"]) {
    // An entry without the flag counts as visible.
    if (!entry.value("hidden", false)) shown.push_back(entry);
  }
  copy["entries"] = shown;
  return copy;
}

}  // namespace server
