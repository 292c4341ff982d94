// The local service's realtime side: each campaign's live table in memory, its tickets, connections,
// commands and notices. Frames are written in the wire's shapes with RealtimeService's builders.
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <cctype>
#include <utility>

#include "server/local_service.h"

namespace server {

namespace {

using Realtime = RealtimeService;

// Sixty million microseconds, which is 60 seconds. answerTicket adds it to the present time, and
// seatOpened refuses the ticket from that moment on. The LL suffix keeps the product in 64 bits.
constexpr std::int64_t kTicketLifeMicros = 60LL * 1000 * 1000;
// How many applied commands a table remembers for clients that reconnect. Past that count
// answerCommand drops the oldest, and seatOpened must then tell a client that was away too long
// that its list is not complete.
constexpr std::size_t kAppliedKept = 5000;

// A refusal of one command: the reject's code and detail.
struct TableRefusal {
  std::string code;
  std::string detail;
};

// What a command did: its event, or a refusal.
struct TableOutcome {
  // Stays empty on a refusal; answerCommand looks at `refused` first and reads type and payload
  // only when it is not set.
  std::string type;
  base::Json payload = base::Json::object();
  // When set, the command gets a reject and takes no sequence number. A handler that refuses must
  // therefore leave the scene as it was.
  std::optional<TableRefusal> refused;
};

TableOutcome tableRefused(const char* code, std::string detail) {
  return {.type = {}, .payload = base::Json::object(), .refused = TableRefusal{code, std::move(detail)}};
}

TableOutcome tableInvalid(std::string detail) { return tableRefused("VALIDATION_FAILED", std::move(detail)); }

TableOutcome tableForbidden() { return tableRefused("FORBIDDEN", "Only a GM of the campaign may do that."); }

TableOutcome tableEvent(std::string type, base::Json payload) { return {std::move(type), std::move(payload), {}}; }

// The contains test comes first so that an absent key is never indexed. The other checks lean on
// this before they read a value with get.
bool tableText(const base::Json& record, const char* key) {
  return record.contains(key) && record[key].is_string();
}

// Whole and fractional numbers both pass, so callers read the value as a double.
bool tableNumber(const base::Json& record, const char* key) {
  return record.contains(key) && record[key].is_number();
}

// The match is exact and case-sensitive: with OPEN allowed, "open" is refused. A missing or
// non-text value is refused too, so an optional key needs its own test for null before this one.
bool tableOneOf(const base::Json& record, const char* key, std::initializer_list<const char*> texts) {
  if (!tableText(record, key)) return false;
  const std::string text = record[key].get<std::string>();
  return std::any_of(texts.begin(), texts.end(), [&](const char* allowed) { return text == allowed; });
}

bool tableNumbers(const base::Json& record, std::initializer_list<const char*> keys) {
  return std::all_of(keys.begin(), keys.end(), [&](const char* key) { return tableNumber(record, key); });
}

// Empty when a record of that kind can be stored and sent to every table; else why not.
using TableCheck = std::string (*)(const base::Json&);

// An optional key: absent, null, or a value that `fits`.
bool tableOptional(const base::Json& record, const char* key, bool (base::Json::*fits)() const noexcept) {
  // The order matters: the value is indexed only once it is known to be there, and its type is
  // tested only when it is not null.
  return !record.contains(key) || record[key].is_null() || (record[key].*fits)();
}

// Absent and null both count as fine, and so does an empty list. One entry of the wrong type, a
// null entry included, fails the whole list.
bool tableListOf(const base::Json& record, const char* key, bool (base::Json::*fits)() const noexcept) {
  if (!record.contains(key) || record[key].is_null()) return true;
  if (!record[key].is_array()) return false;
  return std::all_of(record[key].begin(), record[key].end(), [&](const base::Json& each) { return (each.*fits)(); });
}

// Tests the required keys first, then sizes, then the optional keys, and returns the first problem
// found. The later steps read values without testing their type again, so they must stay below the
// tests they rely on. Layer and visibility only have to be text here.
std::string tokenProblem(const base::Json& token) {
  if (!tableText(token, "id") || !tableText(token, "name") || !tableText(token, "layer") ||
      !tableText(token, "visibility") || !tableNumbers(token, {"x", "y", "width", "height", "rotation"}) ||
      !token.contains("z") || !token["z"].is_number_integer())
    return "A token needs id, name, x, y, width, height, rotation, layer, z and visibility.";
  // Zero is refused as well as negative sizes. Reading doubles is fine here because the test above
  // has already proved both values to be numbers.
  if (token["width"].get<double>() <= 0 || token["height"].get<double>() <= 0) return "A token's size must be above 0.";
  // What every table's reader of the record would refuse, so one token can never spoil the snapshot.
  const bool optionalsFit =
      tableOptional(token, "imageAssetId", &base::Json::is_string) &&
      tableOptional(token, "characterId", &base::Json::is_string) &&
      tableOptional(token, "currentHp", &base::Json::is_number_integer) &&
      tableOptional(token, "maxHp", &base::Json::is_number_integer) &&
      tableOptional(token, "ac", &base::Json::is_number_integer) &&
      tableOptional(token, "hpVisibility", &base::Json::is_string) &&
      tableOptional(token, "hpStatus", &base::Json::is_string) &&
      tableOptional(token, "monsterId", &base::Json::is_string) &&
      tableOptional(token, "formMonsterId", &base::Json::is_string) &&
      tableListOf(token, "ownerIds", &base::Json::is_string) && tableListOf(token, "conditions", &base::Json::is_object);
  if (!optionalsFit) return "A token's optional fields are not of their types: " + token.dump();
  // The optional check lets an absent or null list through, so the list is tested once more before
  // the loop. Its entries are known to be objects by now.
  if (token.contains("conditions") && token["conditions"].is_array()) {
    for (const base::Json& condition : token["conditions"]) {
      if (!tableText(condition, "key") || !tableOptional(condition, "level", &base::Json::is_number_integer) ||
          !tableOptional(condition, "note", &base::Json::is_string))
        return "A token condition needs a key.";
    }
  }
  // When vision is an object it must be flat: "enabled" is a boolean and each other value is null,
  // a number or a boolean. A text or a nested object inside it refuses the token.
  if (token.contains("vision") && token["vision"].is_object()) {
    const base::Json& vision = token["vision"];
    if (!vision.contains("enabled") || !vision["enabled"].is_boolean() ||
        !std::all_of(vision.begin(), vision.end(), [](const base::Json& v) { return v.is_null() || v.is_number() || v.is_boolean(); }))
      return "A token's vision needs enabled and numbers.";
  }
  // A token's own light is a smaller record than a scene light: only bright and dim are required,
  // while color, animation and lit may be absent or null.
  if (token.contains("light") && token["light"].is_object()) {
    const base::Json& light = token["light"];
    if (!tableNumbers(light, {"bright", "dim"}) || !tableOptional(light, "color", &base::Json::is_string) ||
        !tableOptional(light, "animation", &base::Json::is_string) || !tableOptional(light, "lit", &base::Json::is_boolean))
      return "A token's light needs bright and dim.";
  }
  return {};
}

// The five texts are closed sets, so later code such as doorCommand can compare door and doorState
// with fixed words and index them without testing for presence.
std::string wallProblem(const base::Json& wall) {
  if (!tableText(wall, "id") || !tableNumbers(wall, {"x1", "y1", "x2", "y2"}) ||
      !tableOneOf(wall, "sight", {"NONE", "LIMITED", "NORMAL"}) || !tableOneOf(wall, "move", {"NONE", "NORMAL"}) ||
      !tableOneOf(wall, "direction", {"BOTH", "LEFT", "RIGHT"}) || !tableOneOf(wall, "door", {"NONE", "DOOR", "SECRET"}) ||
      !tableOneOf(wall, "doorState", {"CLOSED", "OPEN", "LOCKED"}))
    return "Not a wall: " + wall.dump();
  // Both coordinates must match for a refusal: (1, 2) to (1, 2) has no length and is refused,
  // while (1, 2) to (1, 5) is a plain upright wall.
  if (wall["x1"] == wall["x2"] && wall["y1"] == wall["y2"]) return "A wall's two ends must differ.";
  return {};
}

// Checks presence and types first and ranges second, since the range test reads bright, dim and
// angle as doubles.
std::string lightProblem(const base::Json& light) {
  if (!tableText(light, "id") || !tableNumbers(light, {"x", "y", "bright", "dim", "angle", "rotation"}) ||
      !light.contains("enabled") || !light["enabled"].is_boolean() || !tableOptional(light, "color", &base::Json::is_string) ||
      !tableOptional(light, "animation", &base::Json::is_string) || !tableOptional(light, "darkness", &base::Json::is_boolean))
    return "A light needs id, x, y, bright, dim, angle, rotation and enabled.";
  const double angle = light["angle"].get<double>();
  // An angle of 360 passes and 0 does not; a radius of 0 passes. Nothing here compares bright with
  // dim.
  if (light["bright"].get<double>() < 0 || light["dim"].get<double>() < 0 || angle <= 0 || angle > 360)
    return "A light's radii must be at least 0 and its angle within (0, 360].";
  return {};
}

// A region fits when its shape matches one of three kinds in full. Each kind is tested on its own
// and the three results are joined at the end.
std::string regionProblem(const base::Json& region) {
  if (!tableText(region, "id") || !tableText(region, "operation") || !region.contains("shape") ||
      !region["shape"].is_object())
    return "Not a region: " + region.dump();
  const base::Json& shape = region["shape"];
  // The && chain reads the radius only after tableNumbers has proved it a number. A shape of
  // another kind stops at the first test, so its missing keys are never read.
  const bool circle = tableOneOf(shape, "kind", {"CIRCLE"}) && tableNumbers(shape, {"x", "y", "radius"}) &&
                      shape["radius"].get<double>() > 0;
  // The sides must be in order and apart: left 2, right 5, top 1, bottom 4 passes, while right 2
  // with left 2 has no width and fails.
  const bool rect = tableOneOf(shape, "kind", {"RECT"}) && tableNumbers(shape, {"left", "top", "right", "bottom"}) &&
                    shape["right"].get<double>() > shape["left"].get<double>() &&
                    shape["bottom"].get<double>() > shape["top"].get<double>();
  // The points are one flat list of numbers, not a list of pairs; an entry that is itself a list
  // or an object fails the shape.
  const bool stroke = tableOneOf(shape, "kind", {"STROKE"}) && tableNumber(shape, "radius") &&
                      shape["radius"].get<double>() > 0 && shape.contains("points") && shape["points"].is_array() &&
                      std::all_of(shape["points"].begin(), shape["points"].end(),
                                  [](const base::Json& n) { return n.is_number(); });
  // The conditional binds more loosely than ||, so all three results together decide between the
  // empty text and the problem.
  return circle || rect || stroke ? std::string() : "Not a fog shape: " + shape.dump();
}

// Takes exactly seven characters, a # and six hex digits in either case: "#1a2B3c" passes, "#fff"
// fails on its length.
bool drawingColour(const base::Json& style) {
  if (!tableText(style, "color")) return false;
  const std::string colour = style["color"].get<std::string>();
  // The size test guards the index and the iterator step after it. The cast is needed because
  // isxdigit is undefined for negative values, which a plain char can hold for bytes above 127.
  return colour.size() == 7 && colour[0] == '#' &&
         std::all_of(colour.begin() + 1, colour.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Also used by DRAWING_UPDATE on the merged record, so an update must carry the drawing's full
// points and style, not only what changed.
std::string drawingProblem(const base::Json& drawing) {
  if (!tableText(drawing, "id") || !tableText(drawing, "kind") || !drawing.contains("points") ||
      !drawing["points"].is_array() || drawing["points"].size() < 2 || !drawing.contains("style") ||
      !drawing["style"].is_object())
    return "Not a drawing: " + drawing.dump();
  // The points are a flat list of at least two numbers: [3, 4] is the shortest that passes, and
  // [[3, 4], [5, 6]] is refused.
  if (!std::all_of(drawing["points"].begin(), drawing["points"].end(), [](const base::Json& n) { return n.is_number(); }))
    return "A drawing's points must be numbers.";
  const base::Json& style = drawing["style"];
  // An absent colour is reported as null, because the const record must not be indexed with a key
  // it lacks.
  if (!drawingColour(style)) return "Not a colour: " + (style.contains("color") ? style["color"].dump() : "null");
  if (!tableNumber(style, "width") || style["width"].get<double>() <= 0) return "A drawing's width must be above 0.";
  if (!tableOptional(drawing, "visibility", &base::Json::is_string) || !tableOptional(drawing, "text", &base::Json::is_string) ||
      !tableOptional(style, "fill", &base::Json::is_boolean) || !tableOptional(style, "areaWidth", &base::Json::is_number))
    return "A drawing's optional fields are not of their types: " + drawing.dump();
  return {};
}

std::string spawnProblem(const base::Json& area) {
  if (!tableText(area, "id") || !tableNumbers(area, {"minX", "minY", "maxX", "maxY"}) ||
      !tableOptional(area, "name", &base::Json::is_string))
    return "A spawn area needs id, minX, minY, maxX and maxY.";
  return {};
}

// The records under `key` of a command payload; none (and `problem` set) when any is not fit to keep.
std::optional<std::vector<base::Json>> tableRecords(const base::Json& payload, const char* key, TableCheck check,
                                                    std::string& problem) {
  // An absent key and a value that is not a list get the same answer. An empty list is accepted
  // and gives an empty result, so the command then succeeds without changing a record.
  if (!payload.contains(key) || !payload[key].is_array()) {
    problem = std::string("The payload needs a list \"") + key + "\".";
    return std::nullopt;
  }
  // Records are gathered in a list of their own and the scene is not touched here. One bad entry
  // therefore refuses the whole command and none of its good entries are kept.
  std::vector<base::Json> records;
  for (const base::Json& record : payload[key]) {
    // Must come before the check, since the check functions index their argument by key.
    if (!record.is_object()) {
      problem = std::string("Every entry of \"") + key + "\" must be an object.";
      return std::nullopt;
    }
    if (std::string why = check(record); !why.empty()) {
      problem = std::move(why);
      return std::nullopt;
    }
    records.push_back(record);
  }
  return records;
}

// Ids are tested for type only. Unknown ids and repeats pass here and are sorted out by
// tableRemove.
std::optional<std::vector<std::string>> tableIds(const base::Json& payload, std::string& problem) {
  if (!payload.contains("ids") || !payload["ids"].is_array() ||
      !std::all_of(payload["ids"].begin(), payload["ids"].end(), [](const base::Json& id) { return id.is_string(); })) {
    problem = "The payload needs a list \"ids\" of texts.";
    return std::nullopt;
  }
  return payload["ids"].get<std::vector<std::string>>();
}

// A linear search that relies on each stored record having an id, which the check functions
// demand. The iterator it returns is good only until the list grows or shrinks, so callers search
// again after a push or an erase.
std::vector<base::Json>::iterator tableFind(std::vector<base::Json>& list, const base::Json& id) {
  return std::find_if(list.begin(), list.end(), [&](const base::Json& record) { return record["id"] == id; });
}

// Added records replace those with their ids in place; new ones come last, in order.
void tablePut(std::vector<base::Json>& list, const std::vector<base::Json>& records) {
  // With a, b held and b, c put, the list becomes a, the new b, c. An id given twice in one
  // command ends up stored once, with the later record, because the second search finds what the
  // first pass added.
  for (const base::Json& record : records) {
    const auto found = tableFind(list, record["id"]);
    if (found != list.end()) {
      *found = record;
    } else {
      list.push_back(record);
    }
  }
}

// The records that were there and are now replaced; ids not held are left out.
std::vector<base::Json> tableReplace(std::vector<base::Json>& list, const std::vector<base::Json>& records) {
  // Unlike tablePut this never adds. With a, b held and b, c sent, only b is replaced and
  // returned, so the event does not name a record that the table lacks.
  std::vector<base::Json> replaced;
  for (const base::Json& record : records) {
    const auto found = tableFind(list, record["id"]);
    if (found == list.end()) continue;
    *found = record;
    replaced.push_back(record);
  }
  return replaced;
}

std::vector<std::string> tableRemove(std::vector<base::Json>& list, const std::vector<std::string>& ids) {
  std::vector<std::string> removed;
  // Each id is searched for afresh, since erase invalidates iterators into the list. An id given
  // twice is not found the second time, so it is reported only once.
  for (const std::string& id : ids) {
    const auto found = tableFind(list, id);
    if (found == list.end()) continue;
    list.erase(found);
    removed.push_back(id);
  }
  return removed;
}

// A token without a list of owners belongs to no player, so only a GM can move, update or delete
// it.
bool tableOwns(const base::Json& token, const QString& userId) {
  if (!token.contains("ownerIds") || !token["ownerIds"].is_array()) return false;
  const std::string id = userId.toStdString();
  return std::any_of(token["ownerIds"].begin(), token["ownerIds"].end(), [&](const base::Json& owner) { return owner == id; });
}

// The keys of a token record that each field name of TOKEN_UPDATE covers.
const std::map<std::string, std::vector<const char*>>& tokenFieldKeys() {
  // Built once on first use. TOKEN_UPDATE can change just the keys listed here: id, companion,
  // hpStatus and formMonsterId are not among them. A new field of a token needs an entry before
  // clients can update it.
  static const std::map<std::string, std::vector<const char*>> keys = {
      {"name", {"name"}},
      {"position", {"x", "y"}},
      {"size", {"width", "height"}},
      {"rotation", {"rotation"}},
      {"layer", {"layer"}},
      {"z", {"z"}},
      {"image", {"imageAssetId"}},
      {"character", {"characterId"}},
      {"currentHp", {"currentHp"}},
      {"maxHp", {"maxHp"}},
      {"ac", {"ac"}},
      {"visibility", {"visibility"}},
      {"owners", {"ownerIds"}},
      {"conditions", {"conditions"}},
      {"hpVisibility", {"hpVisibility"}},
      {"monster", {"monsterId"}},
      {"vision", {"vision"}},
      {"light", {"light"}},
      {"dead", {"dead"}}};
  return keys;
}

// A token without a visibility counts as shown. Snapshots, events and drags all ask this function,
// so the rule for hiding a token has one home.
bool hiddenToken(const base::Json& token) { return token.contains("visibility") && token["visibility"] == "GM_ONLY"; }

// Drawings are hidden by "GMS", tokens by "GM_ONLY"; the two words are not interchangeable.
bool hiddenDrawing(const base::Json& drawing) { return drawing.contains("visibility") && drawing["visibility"] == "GMS"; }

// Records under `key` without the hidden ones; their ids go to `hidden`.
base::Json tableShown(const base::Json& records, bool (*hidden)(const base::Json&), base::Json* hiddenIds = nullptr) {
  base::Json shown = base::Json::array();
  // A value that is not a list gives an empty list, so a player's copy of an event still has a
  // list under that key.
  if (!records.is_array()) return shown;
  for (const base::Json& record : records) {
    if (!hidden(record)) {
      shown.push_back(record);
    } else if (hiddenIds) {
      hiddenIds->push_back(record["id"]);
    }
  }
  return shown;
}

// A player's copy of an event: the GM's hidden tokens and drawings left out, and a token that was just
// hidden taken off the player's table through the view.
std::optional<base::Json> forPlayers(const base::Json& envelope) {
  // Frames that are not events, or that have no payload, pass unchanged. Event types without a
  // branch below also go out in full, so a new event that carries GM secrets needs its own branch
  // here.
  if (envelope.value("kind", std::string()) != "event" || !envelope.contains("payload")) return envelope;
  const std::string type = envelope.value("type", std::string());
  // The filter works on a copy, because the same envelope is handed on to the other seats, the
  // GMs' included.
  base::Json copy = envelope;
  base::Json& payload = copy["payload"];
  if (type == "TOKEN_CREATED" || type == "TOKEN_MOVED" || type == "TOKEN_UPDATED") {
    base::Json hidden = base::Json::array();
    payload["tokens"] = tableShown(payload["tokens"], hiddenToken, &hidden);
    // With tokens a (shown) and b (GM_ONLY) in the event, the player gets tokens [a] and a view
    // that removes b. The same happens when b was never on the player's table.
    if (!hidden.empty()) copy["view"] = {{"tokens", {{"remove", hidden}}}};
  } else if (type == "ENCOUNTER_STARTED" || type == "ENCOUNTER_CHANGED" || type == "TURN_CHANGED") {
    // The encounter has its own masking, the same function that tableSnapshot uses, so a player
    // who reconnects and one who stayed get it through one rule.
    payload["encounter"] = localEncounterForPlayers(payload["encounter"]);
  } else if (type == "DRAWING_CREATED") {
    payload["drawings"] = tableShown(payload["drawings"], hiddenDrawing);
  } else if (type == "DRAWING_UPDATED") {
    // What the player held before leaves when it is now hidden; what was hidden before stays unknown.
    payload["drawings"] = tableShown(payload["drawings"], hiddenDrawing);
    // The old and the new state are judged each by its own visibility. A drawing that goes from
    // shown to hidden arrives as drawings [] and before [d]; one that goes from hidden to shown
    // arrives as drawings [d] and before [].
    payload["before"] = tableShown(payload["before"], hiddenDrawing);
  }
  // No branch drops the event: even with all its records hidden, the player still gets the
  // envelope with its sequence number.
  return copy;
}

// A player's copy of a drag: the poses of hidden tokens, and a ruler that follows one, left out.
std::optional<base::Json> forPlayersDragging(const base::Json& envelope, const std::set<std::string>& hidden) {
  // Indexes the payload as an object, which relayTransient has made sure of before it broadcasts.
  base::Json copy = envelope;
  base::Json& payload = copy["payload"];
  // An id that is absent or not text counts as not hidden, and its pose is passed on as it came.
  const auto hides = [&](const base::Json& id) { return id.is_string() && hidden.contains(id.get<std::string>()); };
  if (payload.contains("tokens") && payload["tokens"].is_array()) {
    // Poses of h (hidden) and v become [v]. A drag of h alone gives no frame at all, while a drag
    // that came with an empty list is still sent on.
    base::Json shown = base::Json::array();
    for (const base::Json& pose : payload["tokens"]) {
      if (!pose.is_object() || !hides(pose.value("id", base::Json()))) shown.push_back(pose);
    }
    // A drag of hidden tokens only says nothing to a player.
    if (shown.empty() && !payload["tokens"].empty()) return std::nullopt;
    payload["tokens"] = std::move(shown);
  }
  if (payload.contains("ruler") && payload["ruler"].is_object() && hides(payload["ruler"].value("tokenId", base::Json())))
    payload.erase("ruler");
  return copy;
}

// The whole table of a campaign as one viewer's snapshot payload.
base::Json tableSnapshot(const std::map<std::string, LocalTableScene>& scenes, bool gm) {
  // All nine sections are there from the start, so a campaign whose table has no scenes yet still
  // sends each of them as an empty object.
  base::Json payload = {{"tokens", base::Json::object()},     {"walls", base::Json::object()},
                        {"lights", base::Json::object()},     {"drawings", base::Json::object()},
                        {"spawnAreas", base::Json::object()}, {"fog", base::Json::object()},
                        {"sceneVision", base::Json::object()}, {"encounters", base::Json::object()},
                        {"mapView", base::Json::object()}};
  for (const auto& [id, scene] : scenes) {
    // Players get the same filtering here as forPlayers applies to live events. The two must stay
    // in step, or a reconnect would show what the events held back.
    payload["tokens"][id] = gm ? base::Json(scene.tokens) : tableShown(base::Json(scene.tokens), hiddenToken);
    payload["walls"][id] = scene.walls;
    payload["lights"][id] = scene.lights;
    payload["drawings"][id] = gm ? base::Json(scene.drawings) : tableShown(base::Json(scene.drawings), hiddenDrawing);
    payload["spawnAreas"][id] = scene.spawnAreas;
    payload["fog"][id] = {{"enabled", scene.fogEnabled}, {"regions", scene.fogRegions}};
    // Vision, map view and encounter get an entry only when the scene has one. The sections above
    // have an entry for each scene, even when its list is empty.
    if (!scene.vision.is_null()) payload["sceneVision"][id] = scene.vision;
    if (scene.mapView.is_object()) payload["mapView"][id] = scene.mapView;
    if (scene.encounter.is_object()) payload["encounters"][id] = gm ? scene.encounter : localEncounterForPlayers(scene.encounter);
  }
  return payload;
}

// Who may send which command: the GM anything, a player only these (each further checked below).
bool playerCommand(const std::string& type) {
  // The first gate only. Ownership of a token, authorship of a drawing and the state of a door are
  // checked in the handlers, so a name added here needs such a check there as well.
  static const std::set<std::string> allowed = {"TOKEN_MOVE",      "TOKEN_UPDATE",   "TOKEN_DELETE",
                                                "TOKEN_PLACE",     "DOOR_SET",       "DRAWING_CREATE",
                                                "DRAWING_UPDATE",  "DRAWING_DELETE"};
  return allowed.contains(type);
}

struct TableSender {
  // Taken from the member's role when the command arrives, so a change of role counts from the
  // next command on.
  bool gm;
  QString userId;
  // The campaign's character of that id (a service record), or null.
  std::function<const base::Json*(const std::string&)> characterOf;
};

// Each branch checks its whole input before it changes the scene, so a refusal part way through
// leaves every token as it was. Keep that order when adding a branch, since answerCommand sends no
// event after a refusal.
TableOutcome tokenCommand(LocalTableScene& scene, const std::string& type, const base::Json& payload,
                          const TableSender& sender) {
  std::string problem;
  if (type == "TOKEN_CREATE") {
    const auto tokens = tableRecords(payload, "tokens", tokenProblem, problem);
    if (!tokens) return tableInvalid(problem);
    // A token whose id is already on the scene is replaced in its place rather than added a second
    // time.
    tablePut(scene.tokens, *tokens);
    return tableEvent("TOKEN_CREATED", {{"tokens", *tokens}});
  }
  if (type == "TOKEN_DUPLICATE") {
    if (!payload.contains("copies") || !payload["copies"].is_array()) return tableInvalid("The payload needs \"copies\".");
    // Copies wait in their own list until all are checked. The sources are looked up in the scene,
    // so a copy cannot be the source of another copy in the same command.
    std::vector<base::Json> copies;
    for (const base::Json& copy : payload["copies"]) {
      if (!copy.is_object() || !tableText(copy, "sourceId") || !tableText(copy, "newId") || !tableNumbers(copy, {"x", "y"}))
        return tableInvalid("A copy needs sourceId, newId, x and y.");
      const auto source = tableFind(scene.tokens, copy["sourceId"]);
      if (source == scene.tokens.end()) return tableRefused("NOT_FOUND", "No such token.");
      // The copy keeps everything else of its source, owners, hit points and conditions included;
      // only id, x and y are new.
      base::Json token = *source;
      token["id"] = copy["newId"];
      token["x"] = copy["x"];
      token["y"] = copy["y"];
      copies.push_back(std::move(token));
    }
    tablePut(scene.tokens, copies);
    return tableEvent("TOKEN_CREATED", {{"tokens", copies}});
  }
  if (type == "TOKEN_PLACE") {
    if (!tableText(payload, "characterId") || !tableNumbers(payload, {"x", "y"}))
      return tableInvalid("A placement needs characterId, x and y.");
    // Null for an unknown id and for a character of another campaign alike, and both get the same
    // NOT_FOUND.
    const base::Json* character = sender.characterOf(payload["characterId"].get<std::string>());
    if (!character) return tableRefused("NOT_FOUND", "No such character in this campaign.");
    // The token goes to the character's owner, not to the sender: when a GM places a player's
    // character, that player can move it.
    const std::string owner = character->value("ownerId", std::string());
    if (!sender.gm && owner != sender.userId.toStdString()) return tableForbidden();
    // The service makes the id, so the sender learns it from the TOKEN_CREATED event. With three
    // tokens on the scene the new one gets z 3. An ac that is absent or not a whole number is
    // stored as null.
    base::Json token = {{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                        {"name", character->value("name", std::string("Character"))},
                        {"x", payload["x"]},
                        {"y", payload["y"]},
                        {"width", 1.0},
                        {"height", 1.0},
                        {"rotation", 0.0},
                        {"layer", "TOKEN"},
                        {"z", static_cast<std::int64_t>(scene.tokens.size())},
                        {"imageAssetId", (*character)["tokenImageId"]},
                        {"characterId", payload["characterId"]},
                        {"currentHp", nullptr},
                        {"maxHp", nullptr},
                        {"ac", payload.contains("ac") && payload["ac"].is_number_integer() ? payload["ac"] : base::Json()},
                        {"visibility", "VISIBLE"},
                        {"ownerIds", base::Json::array({owner})},
                        {"conditions", base::Json::array()},
                        {"hpVisibility", "DESCRIPTIVE"},
                        // Its player sees through it in dynamic vision; the GM may turn that off.
                        {"vision", localEyeVision()}};
    // A companion's token clears its own characterId and names the character inside "companion"
    // instead, so it is not taken for the character's token. It keeps the character's owner and
    // picture.
    if (tableText(payload, "companionId")) {
      token["characterId"] = nullptr;
      token["name"] = "Companion";
      token["companion"] = {{"characterId", payload["characterId"]}, {"companionId", payload["companionId"]}};
    }
    // Pushed without a search for the id, since the id was made a moment ago.
    scene.tokens.push_back(token);
    return tableEvent("TOKEN_CREATED", {{"tokens", base::Json::array({token})}});
  }
  if (type == "TOKEN_MOVE") {
    if (!payload.contains("moves") || !payload["moves"].is_array()) return tableInvalid("The payload needs \"moves\".");
    // Holds iterators into the scene and pointers into the payload. Both stay good because neither
    // list changes size before the loop below has used them.
    std::vector<std::pair<std::vector<base::Json>::iterator, const base::Json*>> moves;
    for (const base::Json& move : payload["moves"]) {
      if (!move.is_object() || !tableText(move, "id") || !tableNumbers(move, {"x", "y"}))
        return tableInvalid("A move needs id, x and y.");
      const auto token = tableFind(scene.tokens, move["id"]);
      if (token == scene.tokens.end()) return tableRefused("NOT_FOUND", "No such token.");
      if (!sender.gm && !tableOwns(*token, sender.userId)) return tableForbidden();
      moves.emplace_back(token, &move);
    }
    // Runs only when every move has passed. If a command names a token twice, the moves apply in
    // order and the last position stays.
    base::Json moved = base::Json::array();
    for (auto& [token, move] : moves) {
      (*token)["x"] = (*move)["x"];
      (*token)["y"] = (*move)["y"];
      moved.push_back(*token);
    }
    // The event carries whole tokens, not only positions, so forPlayers can read each token's
    // visibility.
    return tableEvent("TOKEN_MOVED", {{"tokens", moved}});
  }
  if (type == "TOKEN_UPDATE") {
    if (!payload.contains("updates") || !payload["updates"].is_array())
      return tableInvalid("The payload needs \"updates\".");
    std::vector<std::pair<std::vector<base::Json>::iterator, base::Json>> changed;
    for (const base::Json& update : payload["updates"]) {
      if (!update.is_object() || !update.contains("token") || !update["token"].is_object() || !update.contains("fields") ||
          !update["fields"].is_array())
        return tableInvalid("An update needs token and fields.");
      const base::Json& record = update["token"];
      // The record must be a complete, valid token even when only one field is named, because any
      // of its values may be copied into the stored one.
      if (std::string why = tokenProblem(record); !why.empty()) return tableInvalid(why);
      const auto token = tableFind(scene.tokens, record["id"]);
      if (token == scene.tokens.end()) return tableRefused("NOT_FOUND", "No such token.");
      if (!sender.gm && !tableOwns(*token, sender.userId)) return tableForbidden();
      // Only the fields named change, so concurrent edits of other fields are kept.
      base::Json after = *token;
      for (const base::Json& field : update["fields"]) {
        // A field that is not text is given the end iterator, so it falls into the same refusal as
        // an unknown name.
        const auto keys = field.is_string() ? tokenFieldKeys().find(field.get<std::string>()) : tokenFieldKeys().end();
        if (keys == tokenFieldKeys().end()) return tableInvalid("Unknown token field: " + field.dump());
        for (const char* key : keys->second) {
          // A named field whose key is missing from the record is removed from the token. With
          // fields ["image"] and no imageAssetId in the record, the token loses its image; a key
          // that no field names stays as it was.
          if (record.contains(key)) {
            after[key] = record[key];
          } else {
            after.erase(key);
          }
        }
      }
      changed.emplace_back(token, std::move(after));
    }
    // The event is built from the stored tokens after the merge, so tables also get the fields
    // that the sender did not name.
    base::Json tokens = base::Json::array();
    for (auto& [token, after] : changed) {
      *token = std::move(after);
      tokens.push_back(*token);
    }
    return tableEvent("TOKEN_UPDATED", {{"tokens", tokens}});
  }
  if (type == "TOKEN_DELETE") {
    const auto ids = tableIds(payload, problem);
    if (!ids) return tableInvalid(problem);
    if (!sender.gm) {
      // All ids are checked before the first is removed. Ids no longer on the scene pass, so
      // deleting a token that someone else has just deleted is no error; the event then leaves it
      // out.
      for (const std::string& id : *ids) {
        const auto token = tableFind(scene.tokens, id);
        if (token != scene.tokens.end() && !tableOwns(*token, sender.userId)) return tableForbidden();
      }
    }
    return tableEvent("TOKEN_DELETED", {{"ids", tableRemove(scene.tokens, *ids)}});
  }
  return tableRefused("UNKNOWN_COMMAND", "Unknown command: " + type);
}

// The three list commands of one domain: add, update (records held are replaced) and remove.
TableOutcome listCommand(std::vector<base::Json>& list, const char* key, TableCheck check, const std::string& type,
                         const base::Json& payload, const char* added, const char* updated, const char* removed) {
  std::string problem;
  // The end of the name picks the action, and anything but _REMOVE and _ADD is treated as an
  // update. That holds because tableCommand passes only names with one of the three endings.
  if (type.ends_with("_REMOVE")) {
    const auto ids = tableIds(payload, problem);
    if (!ids) return tableInvalid(problem);
    return tableEvent(removed, {{"ids", tableRemove(list, *ids)}});
  }
  // Updates go through the same check as additions, so an update must bring whole records, not
  // single changed keys.
  const auto records = tableRecords(payload, key, check, problem);
  if (!records) return tableInvalid(problem);
  if (type.ends_with("_ADD")) {
    tablePut(list, *records);
    return tableEvent(added, {{key, *records}});
  }
  // Records that are not held are left out of the event. If none was held, the command still
  // succeeds and its event carries an empty list.
  return tableEvent(updated, {{key, tableReplace(list, *records)}});
}

TableOutcome drawingCommand(LocalTableScene& scene, const std::string& type, const base::Json& payload,
                            const TableSender& sender) {
  std::string problem;
  // A drawing without an author gives an empty text, which matches no user's id, so it is left to
  // the GMs.
  const auto mine = [&](const base::Json& drawing) {
    return sender.gm || drawing.value("authorId", std::string()) == sender.userId.toStdString();
  };
  if (type == "DRAWING_CREATE") {
    auto drawings = tableRecords(payload, "drawings", drawingProblem, problem);
    if (!drawings) return tableInvalid(problem);
    // Whatever author the sender wrote is overwritten, so later ownership checks can rely on
    // authorId.
    for (base::Json& drawing : *drawings) drawing["authorId"] = sender.userId.toStdString();
    tablePut(scene.drawings, *drawings);
    return tableEvent("DRAWING_CREATED", {{"drawings", *drawings}});
  }
  if (type == "DRAWING_UPDATE") {
    if (!payload.contains("drawings") || !payload["drawings"].is_array())
      return tableInvalid("The payload needs a list \"drawings\".");
    // The two lists are filled together, so entry n of `before` is the old state of entry n of
    // `after`.
    base::Json after = base::Json::array();
    base::Json before = base::Json::array();
    for (const base::Json& change : payload["drawings"]) {
      if (!change.is_object() || !tableText(change, "id")) return tableInvalid("A drawing update needs an id.");
      const auto held = tableFind(scene.drawings, change["id"]);
      // A drawing that is gone by now is skipped and the rest of the update goes on, unlike
      // TOKEN_UPDATE, which refuses the whole command.
      if (held == scene.drawings.end()) continue;
      if (!mine(*held)) return tableForbidden();
      // An update never changes the kind or the author.
      base::Json next = change;
      next["kind"] = (*held)["kind"];
      if (held->contains("authorId")) next["authorId"] = (*held)["authorId"];
      // Checked after the kind is put back, so a change may leave out the kind and still pass.
      if (std::string why = drawingProblem(next); !why.empty()) return tableInvalid(why);
      before.push_back(*held);
      after.push_back(std::move(next));
    }
    // Applied only after every change has passed. The search cannot miss here: `after` holds only
    // ids that were found above, and nothing has been removed since.
    for (const base::Json& drawing : after) *tableFind(scene.drawings, drawing["id"]) = drawing;
    return tableEvent("DRAWING_UPDATED", {{"drawings", after}, {"before", before}});
  }
  if (type == "DRAWING_DELETE") {
    const auto ids = tableIds(payload, problem);
    if (!ids) return tableInvalid(problem);
    // Authorship is checked for the whole list before anything is removed, so a player's command
    // that names one drawing of somebody else removes none.
    for (const std::string& id : *ids) {
      const auto held = tableFind(scene.drawings, id);
      if (held != scene.drawings.end() && !mine(*held)) return tableForbidden();
    }
    return tableEvent("DRAWING_DELETED", {{"ids", tableRemove(scene.drawings, *ids)}});
  }
  // No check of authorship is needed, because DRAWING_CLEAR is not among the commands that players
  // may send.
  if (type == "DRAWING_CLEAR") {
    scene.drawings.clear();
    return tableEvent("DRAWING_CLEARED", base::Json::object());
  }
  return tableRefused("UNKNOWN_COMMAND", "Unknown command: " + type);
}

// Takes no sender: tableCommand turns players away before this point, since no fog command is in
// playerCommand's list.
TableOutcome fogCommand(LocalTableScene& scene, const std::string& type, const base::Json& payload) {
  std::string problem;
  if (type == "FOG_ADD") {
    const auto regions = tableRecords(payload, "regions", regionProblem, problem);
    if (!regions) return tableInvalid(problem);
    tablePut(scene.fogRegions, *regions);
    return tableEvent("FOG_ADDED", {{"regions", *regions}});
  }
  if (type == "FOG_REMOVE") {
    const auto ids = tableIds(payload, problem);
    if (!ids) return tableInvalid(problem);
    return tableEvent("FOG_REMOVED", {{"ids", tableRemove(scene.fogRegions, *ids)}});
  }
  if (type == "FOG_CLEAR") {
    // Empties the regions only; whether fog is on stays as it was, and FOG_ENABLE in turn leaves
    // the regions alone.
    scene.fogRegions.clear();
    return tableEvent("FOG_CLEARED", base::Json::object());
  }
  if (type == "FOG_ENABLE") {
    if (!payload.contains("enabled") || !payload["enabled"].is_boolean())
      return tableInvalid("The payload needs \"enabled\", true or false.");
    scene.fogEnabled = payload["enabled"].get<bool>();
    return tableEvent("FOG_ENABLED", {{"enabled", scene.fogEnabled}});
  }
  return tableRefused("UNKNOWN_COMMAND", "Unknown command: " + type);
}

TableOutcome doorCommand(LocalTableScene& scene, const base::Json& payload, const TableSender& sender) {
  if (!tableText(payload, "id") || !tableOneOf(payload, "state", {"CLOSED", "OPEN", "LOCKED"}))
    return tableInvalid("A door needs id and a state of CLOSED, OPEN or LOCKED.");
  const auto wall = tableFind(scene.walls, payload["id"]);
  // A wall whose door is NONE is answered like an unknown id. Reading the door without testing for
  // it relies on wallProblem having demanded it.
  if (wall == scene.walls.end() || (*wall)["door"] == "NONE") return tableRefused("NOT_FOUND", "No such door.");
  // Players open and close the doors they can see; only a GM locks, unlocks or works a secret door.
  if (!sender.gm && ((*wall)["door"] == "SECRET" || (*wall)["doorState"] == "LOCKED" || payload["state"] == "LOCKED"))
    return tableForbidden();
  (*wall)["doorState"] = payload["state"];
  // Sends the whole wall as the same event that WALL_UPDATE gives, so a table needs no separate
  // handling for doors.
  return tableEvent("WALLS_UPDATED", {{"walls", base::Json::array({*wall})}});
}

// Picks the handler by the command's name. The test for players stands first and covers each
// branch below, so handlers without a sender, such as fogCommand and listCommand, must be reached
// only from here.
TableOutcome tableCommand(LocalTableScene& scene, const std::string& type, const base::Json& payload,
                          const TableSender& sender) {
  if (!sender.gm && !playerCommand(type)) return tableForbidden();
  if (type.starts_with("TOKEN_")) return tokenCommand(scene, type, payload, sender);
  if (type.starts_with("DRAWING_")) return drawingCommand(scene, type, payload, sender);
  if (type.starts_with("FOG_")) return fogCommand(scene, type, payload);
  if (type == "DOOR_SET") return doorCommand(scene, payload, sender);
  if (type == "WALL_ADD" || type == "WALL_UPDATE" || type == "WALL_REMOVE")
    return listCommand(scene.walls, "walls", wallProblem, type, payload, "WALLS_ADDED", "WALLS_UPDATED", "WALLS_REMOVED");
  if (type == "LIGHT_ADD" || type == "LIGHT_UPDATE" || type == "LIGHT_REMOVE")
    return listCommand(scene.lights, "lights", lightProblem, type, payload, "LIGHTS_ADDED", "LIGHTS_UPDATED",
                       "LIGHTS_REMOVED");
  if (type == "SPAWN_AREA_ADD" || type == "SPAWN_AREA_UPDATE" || type == "SPAWN_AREA_REMOVE")
    return listCommand(scene.spawnAreas, "areas", spawnProblem, type, payload, "SPAWN_AREAS_ADDED",
                       "SPAWN_AREAS_UPDATED", "SPAWN_AREAS_REMOVED");
  if (type == "SCENE_VISION_SET") {
    // The light is tested for absence and null by hand, because tableOneOf accepts only a text
    // from its list.
    if (!tableOneOf(payload, "mode", {"MANUAL", "DYNAMIC"}) || !tableOptional(payload, "partyVision", &base::Json::is_boolean) ||
        !tableOptional(payload, "exploration", &base::Json::is_boolean) ||
        (payload.contains("light") && !payload["light"].is_null() && !tableOneOf(payload, "light", {"BRIGHT", "DIM", "DARK"})))
      return tableInvalid("Not scene vision: " + payload.dump());
    // The payload is kept whole, so the snapshot later sends just what the event sent, extra keys
    // included.
    scene.vision = payload;
    return tableEvent("SCENE_VISION_CHANGED", payload);
  }
  // Changes nothing in the scene; the event alone tells the tables to act.
  if (type == "EXPLORED_RESET") return tableEvent("EXPLORED_CLEARED", base::Json::object());
  return tableRefused("UNKNOWN_COMMAND", "Unknown command: " + type);
}

}  // namespace

// ---- Tickets and connections

Reply LocalService::answerTicket(const RecordedRequest& request) {
  // Tickets are handed out over the signed-in request and used up by seatOpened, which knows the
  // user from the ticket alone.
  const std::optional<User> user = caller(request);
  if (!user) return Reply::problem(401, QStringLiteral("UNAUTHORIZED"), QStringLiteral("Sign in first."));
  base::Json body;
  // Reading the body as JSON can throw; every failure becomes the same 400 answer.
  try {
    body = request.json();
  } catch (...) {
    return Reply::problem(400, QStringLiteral("BAD_REQUEST"), QStringLiteral("The body is not JSON."));
  }
  if (!body.is_object() || !tableText(body, "campaignId"))
    return Reply::problem(400, QStringLiteral("VALIDATION_FAILED"), QStringLiteral("A ticket needs a campaignId."));
  const QString campaignId = QString::fromStdString(body["campaignId"].get<std::string>());
  const Member* self = memberOf(campaignId, user->id);
  // memberOf gives null both for an unknown campaign and for one the caller is not in, so an
  // outsider cannot tell the two apart.
  if (!self) return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such campaign."));
  User seated = *user;
  if (body.contains("as") && !body["as"].is_null()) {
    // Only a GM acts as someone else, and only as a test player of the same campaign.
    const Member* as = tableText(body, "as") ? memberOf(campaignId, QString::fromStdString(body["as"].get<std::string>()))
                                             : nullptr;
    // One answer covers a caller who is no GM, an id that is not text or not a member, and a
    // member who is not a test player. The order matters: `as` is tested for null before its flag
    // is read.
    if (self->role != "GM" || !as || !as->test)
      return Reply::problem(403, QStringLiteral("FORBIDDEN"),
                            QStringLiteral("Only a GM may join as one of the campaign's test players."));
    seated = as->user;
  }
  const base::Timestamp now = base::Timestamp::now();
  // Old tickets are cleared whenever a new one is made, so unused ones do not pile up and no timer
  // is needed. The test mirrors seatOpened's: a ticket made at second 10 is good until just before
  // second 70.
  std::erase_if(_tickets, [&](const auto& entry) { return entry.second.expires <= now; });
  const QString ticket = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // Stores the seated user, who may be a test player rather than the caller; the connection then
  // gets that user's role and view.
  _tickets[ticket] = Ticket{seated, campaignId, now.plusMicros(kTicketLifeMicros)};
  return Reply::json({{"ticket", ticket.toStdString()}});
}

// Turns a ticket into a seat and brings the client up to date in a fixed order: snapshot, synced,
// session, then the notice to others and the talk. The snapshot comes first because synced refers
// to the same sequence number.
void LocalService::seatOpened(const RealtimeConnection& connection) {
  const std::optional<QString> ticket = connection.queryValue(QStringLiteral("ticket"));
  const auto found = ticket ? _tickets.find(*ticket) : _tickets.end();
  // Membership is asked again, because the user may have been removed since the ticket was made.
  // The first test guards the ones after it, which read through the iterator.
  const bool valid = found != _tickets.end() && base::Timestamp::now() < found->second.expires &&
                     memberOf(found->second.campaignId, found->second.user.id);
  if (!valid) {
    // A ticket that was found but failed is dropped too, so it cannot be tried again.
    if (found != _tickets.end()) _tickets.erase(found);
    _realtime->sendTo(connection, Realtime::error("INVALID_TICKET", "The ticket is unknown, used or expired."));
    _realtime->close(connection);
    return;
  }
  // Copied before the erase below, which makes the iterator unusable.
  const Seat seat{found->second.campaignId, found->second.user, &connection};
  _tickets.erase(found);  // each ticket opens one connection
  // Must be worked out before the new seat is stored, or the search would find the seat itself and
  // nobody would ever count as first.
  const bool firstOfUser = std::none_of(_seats.begin(), _seats.end(), [&](const auto& entry) {
    return entry.second.campaignId == seat.campaignId && entry.second.user.id == seat.user.id;
  });
  _seats[&connection] = seat;

  Table& table = tableOf(seat.campaignId);
  // The pointer needs no test here, since the ticket was accepted only after memberOf had found
  // this user.
  const bool gm = memberOf(seat.campaignId, seat.user.id)->role == "GM";
  base::Json snapshot = tableSnapshot(table.scenes, gm);
  addShowsTo(seat.campaignId, snapshot);
  _realtime->sendTo(connection, Realtime::snapshot(table.seq, std::move(snapshot)));
  // The commands of this user whose events the connection may have missed, so it can settle them.
  std::optional<std::vector<std::string>> committed;
  // Both this and the list stay unset when the client sends no lastSeq, which sets a first visit
  // apart from a reconnect that missed nothing.
  std::optional<bool> complete;
  bool known = false;
  // A missing or unreadable number leaves `known` false, and the client is then treated as new.
  const std::int64_t lastSeq = connection.queryValue(QStringLiteral("lastSeq")).value_or(QString()).toLongLong(&known);
  if (known) {
    committed.emplace();
    // The event numbered lastSeq has already been received, so only higher ones count: with
    // lastSeq 40 and this user's commands at 40, 41 and 42, the list names the last two.
    for (const Applied& applied : table.applied) {
      if (applied.seq > lastSeq && applied.userId == seat.user.id) committed->push_back(applied.cmdId);
    }
    // Tells whether the log reaches back far enough. With lastSeq 40, a log that starts at 41 is
    // complete; one that starts at 43 is not, since 42 may have been dropped. An empty log has
    // dropped nothing.
    complete = table.applied.empty() || table.applied.front().seq <= lastSeq + 1;
  }
  _realtime->sendTo(connection, Realtime::synced(table.seq, table.epoch.toStdString(), committed, complete));
  _realtime->sendTo(connection, Realtime::direct("SESSION", sessionFor(*findCampaign(seat.campaignId), seat)));
  // A second window of the same user is not announced, and the filter keeps the notice from the
  // user's own connection. seatClosed mirrors this when the last one goes.
  if (firstOfUser) {
    const base::Json joined = Realtime::direct("PLAYER_CONNECTED", {{"userId", seat.user.id.toStdString()}});
    broadcast(seat.campaignId, joined, [&](const Seat& other, bool, const base::Json& envelope) {
      return other.user.id == seat.user.id ? std::nullopt : std::optional(envelope);
    });
  }
  talkJoined(seat);
}

void LocalService::setHeartbeatInterval(std::optional<std::chrono::milliseconds> interval) {
  // The timer is made on the first call and kept, so its signal is connected just once however
  // often the interval changes.
  if (!_heartbeat) {
    _heartbeat = std::make_unique<QTimer>();
    QObject::connect(_heartbeat.get(), &QTimer::timeout, [this] { sendHeartbeats(); });
  }
  // Stopping first makes an empty interval mean no heartbeats at all.
  _heartbeat->stop();
  if (interval) _heartbeat->start(*interval);
}

void LocalService::sendHeartbeats() {
  // A send can close a connection, so the seats are taken first.
  std::vector<const RealtimeConnection*> seats;
  for (const auto& [connection, seat] : _seats) seats.push_back(connection);
  for (const RealtimeConnection* connection : seats) _realtime->sendTo(*connection, Realtime::heartbeat());
}

void LocalService::seatClosed(const RealtimeConnection& connection) {
  const auto found = _seats.find(&connection);
  // A connection that was refused its ticket never had a seat, so its closing ends here without a
  // notice.
  if (found == _seats.end()) return;
  // Copied first because the erase destroys the entry. The search below must come after the erase,
  // so that it sees only the user's other connections.
  const Seat seat = found->second;
  _seats.erase(found);
  const bool lastOfUser = std::none_of(_seats.begin(), _seats.end(), [&](const auto& entry) {
    return entry.second.campaignId == seat.campaignId && entry.second.user.id == seat.user.id;
  });
  // The campaign may be gone already when its seats close; then there is nobody to tell.
  if (lastOfUser && findCampaign(seat.campaignId))
    notice(seat.campaignId, "PLAYER_DISCONNECTED", {{"userId", seat.user.id.toStdString()}});
}

// ---- Commands and transients

void LocalService::answerCommand(const RealtimeConnection& connection, const base::Json& frame) {
  const auto found = _seats.find(&connection);
  if (found == _seats.end() || !frame.is_object()) return;
  // A copy, so that the seat's data stays usable even if a send below closes the connection and
  // its entry goes.
  const Seat seat = found->second;
  const Member* member = memberOf(seat.campaignId, seat.user.id);
  // A reject has to name the command it answers, so this test stands before every refusal below,
  // the one for lost membership included.
  if (!tableText(frame, "cmdId")) return;  // nothing to answer to
  const std::string cmdId = frame["cmdId"].get<std::string>();
  const auto refuse = [&](const char* code, const std::string& detail) {
    _realtime->sendTo(connection, Realtime::reject(cmdId, code, detail));
  };
  if (!member) return refuse("FORBIDDEN", "You are no longer a member of this campaign.");
  if (!tableText(frame, "type")) return refuse("VALIDATION_FAILED", "A command needs a type.");
  if (frame.contains("payload") && !frame["payload"].is_null() && !frame["payload"].is_object())
    return refuse("VALIDATION_FAILED", "A command's payload is an object.");
  // Talk and shows are tried before the scene is asked for, so their commands need no sceneId.
  // True means that the command was taken there and the table must not handle it too.
  if (answerTalk(connection, seat, cmdId, frame["type"].get<std::string>(),
                 frame.contains("payload") && frame["payload"].is_object() ? frame["payload"] : base::Json::object()))
    return;
  if (answerShows(connection, seat, cmdId, frame["type"].get<std::string>(),
                  frame.contains("payload") && frame["payload"].is_object() ? frame["payload"] : base::Json::object()))
    return;
  if (!tableText(frame, "sceneId")) return refuse("VALIDATION_FAILED", "A table command needs a sceneId.");
  const std::string sceneId = frame["sceneId"].get<std::string>();
  const std::vector<base::Json>& scenes = _scenes[seat.campaignId];
  // Has to come before table.scenes is indexed below, because that would add an empty scene under
  // an unknown id and later snapshots would carry it.
  if (std::none_of(scenes.begin(), scenes.end(), [&](const base::Json& s) { return s["id"] == sceneId; }))
    return refuse("NOT_FOUND", "No such scene.");

  const base::Json payload = frame.contains("payload") && frame["payload"].is_object() ? frame["payload"] : base::Json::object();
  const QString campaignId = seat.campaignId;
  const TableSender sender{member->role == "GM", seat.user.id, [&](const std::string& id) -> const base::Json* {
                             for (const base::Json& character : _characters) {
                               // The campaign is compared as well as the id, so a command cannot
                               // reach a character of another campaign.
                               if (character["id"] == id && character["campaignId"] == campaignId.toStdString())
                                 return &character;
                             }
                             return nullptr;
                           }};
  Table& table = tableOf(campaignId);
  const std::string type = frame["type"].get<std::string>();
  TableOutcome outcome;
  // The encounter code gets each scene command first. An empty result means that it is not an
  // encounter command, and tableCommand then decides. Player rights within encounters therefore
  // rest on the GM flag and the ownership test passed here, not on playerCommand.
  if (auto encounter = localEncounterCommand(table.scenes[sceneId], sceneId, type, payload, sender.gm,
                                             [&](const base::Json& token) { return tableOwns(token, sender.userId); })) {
    outcome = {encounter->type, encounter->payload, {}};
    if (encounter->refused) outcome.refused = TableRefusal{encounter->refused->first, encounter->refused->second};
  } else {
    outcome = tableCommand(table.scenes[sceneId], type, payload, sender);
  }
  // Leaves before the counter moves, so a refused command uses no sequence number and is not
  // logged.
  if (outcome.refused) return refuse(outcome.refused->code.c_str(), outcome.refused->detail);

  const std::int64_t seq = ++table.seq;
  // Entries go in by rising number, so the front is the oldest; seatOpened relies on that to judge
  // whether the log is complete.
  table.applied.push_back({seq, cmdId, seat.user.id});
  if (table.applied.size() > kAppliedKept) table.applied.pop_front();
  countApplied(cmdId, seat.user.id);
  // The sender gets the ack before the event, and the event bears the same cmdId, so the client
  // can match both to its command. When the ack is held back the command still stands, and the
  // synced list can settle it after a reconnect.
  if (!tableAckLost(connection, seat)) _realtime->sendTo(connection, Realtime::ack(cmdId, seq));
  broadcast(campaignId, Realtime::event(seq, outcome.type, outcome.payload, cmdId, sceneId),
            [this](const Seat& to, bool gm, const base::Json& envelope) {
              // The role decides first whether the envelope is cut down for players; eventCopyFor
              // then has the last word for each seat, GMs included.
              return eventCopyFor(to, gm ? std::optional(envelope) : forPlayers(envelope));
            });
  // What the fog now lets the players see of the map joins their copy.
  if (type.starts_with("FOG_")) seeSceneMap(campaignId, sceneId);
}

// Passes a passing frame such as a drag on to the other seats. Nothing is stored, numbered or
// acknowledged, so a frame that does not fit is dropped without an answer.
void LocalService::relayTransient(const RealtimeConnection& connection, base::Json frame) {
  const auto found = _seats.find(&connection);
  if (found == _seats.end() || !frame.is_object() || !tableText(frame, "type")) return;
  const Seat seat = found->second;
  // A missing payload becomes an empty object, because the user's id is written into it next and
  // forPlayersDragging indexes it.
  if (!frame.contains("payload") || !frame["payload"].is_object()) frame["payload"] = base::Json::object();
  frame["payload"]["userId"] = seat.user.id.toStdString();  // the service says who did it, never the sender
  // A GM's drag of hidden tokens shows only to the GMs.
  std::set<std::string> hidden;
  const Table& table = tableOf(seat.campaignId);
  const auto scene = tableText(frame, "sceneId") ? table.scenes.find(frame["sceneId"].get<std::string>()) : table.scenes.end();
  if (scene != table.scenes.end()) {
    // The hidden ids are gathered once for the frame, not again for each seat.
    for (const base::Json& token : scene->second.tokens) {
      if (hiddenToken(token)) hidden.insert(token["id"].get<std::string>());
    }
  }
  broadcast(seat.campaignId, frame, [&](const Seat& other, bool gm, const base::Json& envelope) -> std::optional<base::Json> {
    // The sender gets no echo, though the same user's other connections do. Of the types relayed,
    // only TOKEN_DRAGGING is cut down for players; the others go out as they came.
    if (other.connection == &connection) return std::nullopt;
    if (gm || hidden.empty() || envelope["type"] != "TOKEN_DRAGGING") return envelope;
    return forPlayersDragging(envelope, hidden);
  });
}

// ---- Notices and presence

std::size_t LocalService::broadcast(const QString& campaignId, const base::Json& envelope, const SeatFilter& filter) {
  // Counts frames that were really sent: a seat whose filter returns nothing, or whose send fails,
  // does not count.
  std::size_t reached = 0;
  // A send can close a connection, so the seats are taken first.
  std::vector<std::pair<const RealtimeConnection*, Seat>> seats;
  for (const auto& [connection, seat] : _seats) {
    if (seat.campaignId == campaignId) seats.emplace_back(connection, seat);
  }
  for (const auto& [connection, seat] : seats) {
    // The role is looked up at the moment of sending. Someone with a seat who is no longer a
    // member is treated as a player, so GM content does not reach them.
    const Member* member = memberOf(campaignId, seat.user.id);
    // Without a filter everyone in the campaign gets the same envelope; with one, an empty result
    // skips that seat.
    const std::optional<base::Json> copy = filter ? filter(seat, member && member->role == "GM", envelope) : envelope;
    if (copy && _realtime->sendTo(*connection, *copy)) ++reached;
  }
  return reached;
}

// Goes to every seat of the campaign unfiltered, players included, so the payload must hold
// nothing meant for GMs only. It takes no sequence number and a reconnecting client does not get
// it again.
void LocalService::notice(const QString& campaignId, const char* type, base::Json payload) {
  broadcast(campaignId, Realtime::direct(type, std::move(payload)));
}

void LocalService::membersChanged(const QString& campaignId) {
  // Sent before anyone is disconnected, so that those just removed hear of it too.
  notice(campaignId, "MEMBERS_CHANGED");
  const Campaign* campaign = findCampaign(campaignId);
  // Closing is left until after the loop, since it can remove entries from the seats being walked.
  std::vector<const RealtimeConnection*> gone;
  for (const auto& [connection, seat] : _seats) {
    if (seat.campaignId != campaignId) continue;
    if (!campaign || !memberOf(campaignId, seat.user.id)) {
      gone.push_back(connection);
    } else {
      // Each seat gets a session of its own, because the role in it differs from member to member.
      _realtime->sendTo(*connection, Realtime::direct("SESSION", sessionFor(*campaign, seat)));
    }
  }
  for (const RealtimeConnection* connection : gone) _realtime->close(*connection);
}

void LocalService::closeSeats(const QString& campaignId) {
  // Collected first for the same reason as in membersChanged: a close may change the map of seats.
  std::vector<const RealtimeConnection*> seats;
  for (const auto& [connection, seat] : _seats) {
    if (seat.campaignId == campaignId) seats.push_back(connection);
  }
  for (const RealtimeConnection* connection : seats) _realtime->close(*connection);
}

// Makes the table on first use, so callers never test for a missing one. Go through here rather
// than the map itself, or a table could lack its epoch.
LocalService::Table& LocalService::tableOf(const QString& campaignId) {
  Table& table = _tables[campaignId];
  // Set once and kept as long as the table lives. A table built anew gets another value, by which
  // a client can tell that its old sequence numbers no longer apply.
  if (table.epoch.isEmpty()) table.epoch = QUuid::createUuid().toString(QUuid::WithoutBraces);
  return table;
}

base::Json LocalService::sessionFor(const Campaign& campaign, const Seat& seat) const {
  const auto member = std::find_if(campaign.members.begin(), campaign.members.end(),
                                   [&](const Member& m) { return m.user.id == seat.user.id; });
  // A seat whose user is no longer a member is described as a player, the role with fewer rights.
  return {{"role", member == campaign.members.end() ? "PLAYER" : member->role.toStdString()},
          {"activeSceneId", campaign.activeSceneId},
          {"online", onlineIn(campaign.id)}};
}

std::vector<std::string> LocalService::onlineIn(const QString& campaignId) const {
  // The set leaves each user once, however many windows are open, and gives the ids in sorted
  // order.
  std::set<std::string> online;
  for (const auto& [connection, seat] : _seats) {
    if (seat.campaignId == campaignId) online.insert(seat.user.id.toStdString());
  }
  return {online.begin(), online.end()};
}

// True only if someone seated has the role PLAYER in this campaign; a GM alone at the table gives
// false.
bool LocalService::playersOnline(const Campaign& campaign) const {
  return std::any_of(_seats.begin(), _seats.end(), [&](const auto& entry) {
    if (entry.second.campaignId != campaign.id) return false;
    return std::any_of(campaign.members.begin(), campaign.members.end(), [&](const Member& m) {
      return m.user.id == entry.second.user.id && m.role == "PLAYER";
    });
  });
}

// Null means either no such campaign or not a member. The pointer leads into the campaign's own
// list of members, so do not keep it past a change of that list.
const LocalService::Member* LocalService::memberOf(const QString& campaignId, const QString& userId) {
  const Campaign* campaign = findCampaign(campaignId);
  if (!campaign) return nullptr;
  const auto found = std::find_if(campaign->members.begin(), campaign->members.end(),
                                  [&](const Member& m) { return m.user.id == userId; });
  return found == campaign->members.end() ? nullptr : &*found;
}

std::size_t LocalService::openTableConnections() const { return _seats.size(); }

// Counts connections, not people: a user with two windows on the campaign gives 2.
std::size_t LocalService::openTableConnectionsOf(const QString& campaignId, const QString& userId) const {
  return std::size_t(std::ranges::count_if(
      _seats, [&](const auto& seat) { return seat.second.campaignId == campaignId && seat.second.user.id == userId; }));
}

// Builds the payload the way seatOpened does, but without a connection. A user who is not a member
// gets the players' view, and a table that does not exist yet is made.
base::Json LocalService::tableSnapshotOf(const QString& campaignId, const QString& userId) {
  const Member* member = memberOf(campaignId, userId);
  base::Json snapshot = tableSnapshot(tableOf(campaignId).scenes, member && member->role == "GM");
  addShowsTo(campaignId, snapshot);
  return snapshot;
}

}  // namespace server
