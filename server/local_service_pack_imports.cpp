// The local service's Pack exports and imports. An export makes a ready Pack of the user's from chosen
// scenes of a campaign (their walls, doors, lights, fog, notes and monsters; player characters never) and
// always the campaign's own entries, handouts and tables. A Pack read for a campaign says how it would land
// there, part by part, with the ids "scene-<n>", "entry-<n>", "handout-<n>" and "table-<n>" (by position in
// the local pack document); an import brings new copies of the chosen parts or updates an earlier import,
// and records an edition of what it brought, so a later read can tell what the GM changed since.
#include <QUuid>
#include <algorithm>
#include <set>

#include "base/timestamp.h"
#include "server/local_pack_archive.h"
#include "server/local_pack_document_check.h"
#include "server/local_service.h"
#include "server/sample_content.h"

namespace server {

namespace {

Reply packWorkProblem(int status, const char* code, const char* detail) {
  return Reply::problem(status, QString::fromLatin1(code), QString::fromUtf8(detail));
}

// Names are compared in this form when packIntoView looks for clashes, so "  Goblin Boss " and
// "goblin boss" count as the same name. Only spaces at the ends go; inner spaces and tabs stay. A
// text of spaces alone becomes empty.
std::string packLower(std::string text) {
  // std::tolower is undefined for a negative char, so each byte is taken as unsigned first; a name
  // may hold UTF-8 bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto first = text.find_first_not_of(' ');
  const auto last = text.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::string packText(const base::Json& object, const char* key) {
  return object.is_object() && object.contains(key) && object[key].is_string() ? object[key].get<std::string>()
                                                                               : std::string();
}

// Returns a reference into the object, or to one shared empty array when the key is missing or
// holds no array, so callers can loop over the result without checking. The object must outlive
// that reference.
const base::Json& packList(const base::Json& object, const char* key) {
  static const base::Json empty = base::Json::array();
  return object.is_object() && object.contains(key) && object[key].is_array() ? object[key] : empty;
}

// One part of a local pack document, as the "into" view names it.
struct LocalPackPart {
  std::string id = {};
  std::string type = {};  // "scene", "content", "handout", "table"
  std::string kind = {};  // a content entry's kind
  std::string name = {};
  // Ids of the scene parts whose tokens stand for this entry, such as "scene-1". Only content
  // parts fill it; an import brings such an entry along with any of these scenes.
  std::vector<std::string> usedBy = {};
  // Picture ids as the Pack names them, not the ids the campaign's copies get. An import adds them
  // to its edition's assets.
  std::vector<std::string> assets = {};
  // The entry, handout or table exactly as the document holds it. Null for a scene, whose data is
  // in sceneData instead.
  base::Json source = {};
  base::Json sceneData = {};  // a scene's table
};

// Flattens the document into one list: scenes first, then entries, handouts and tables. The ids
// rest on position alone, and an edition stores them, so a change in how they are counted would
// break the match between earlier imports and the Pack.
std::vector<LocalPackPart> localPackParts(const base::Json& document) {
  std::vector<LocalPackPart> parts;
  const base::Json& sceneData = packList(document, "sceneData");
  int index = 0;
  for (const base::Json& scene : packList(document, "scenes")) {
    LocalPackPart part{.id = "scene-" + std::to_string(index + 1), .type = "scene",
                       .name = scene.is_string() ? scene.get<std::string>() : scene.dump()};
    // "scenes" and "sceneData" run in parallel, so a scene's data is found by the same index. A
    // scene without an object there still becomes a part, with its name only.
    if (index < static_cast<int>(sceneData.size()) && sceneData[index].is_object()) {
      part.sceneData = sceneData[index];
      for (const base::Json& asset : packList(part.sceneData, "assets"))
        if (asset.is_string()) part.assets.push_back(asset.get<std::string>());
    }
    parts.push_back(std::move(part));
    ++index;
  }
  index = 0;
  for (const base::Json& entry : packList(document, "entries")) {
    // Counted before the check for an object, so a skipped element still uses up its number: in
    // [entry, 5, entry] the parts are "entry-1" and "entry-3". Handouts and tables are counted the
    // same way.
    ++index;
    if (!entry.is_object()) continue;
    LocalPackPart part{.id = "entry-" + std::to_string(index), .type = "content",
                       .kind = entry.value("kind", std::string("MONSTER")), .name = packText(entry, "name"),
                       .source = entry};
    // The document holds scene indexes from 0 while part ids count from 1: usedBy [0, 2] becomes
    // "scene-1" and "scene-3".
    for (const base::Json& scene : packList(entry, "usedBy"))
      if (scene.is_number_integer()) part.usedBy.push_back("scene-" + std::to_string(scene.get<int>() + 1));
    for (const base::Json& asset : packList(entry, "assets"))
      if (asset.is_string()) part.assets.push_back(asset.get<std::string>());
    parts.push_back(std::move(part));
  }
  index = 0;
  for (const base::Json& handout : packList(document, "handouts")) {
    ++index;
    if (!handout.is_object()) continue;
    LocalPackPart part{.id = "handout-" + std::to_string(index), .type = "handout", .name = packText(handout, "title"),
                       .source = handout};
    if (const std::string picture = packText(handout, "imageAssetId"); !picture.empty()) part.assets.push_back(picture);
    parts.push_back(std::move(part));
  }
  index = 0;
  for (const base::Json& table : packList(document, "tables")) {
    ++index;
    if (!table.is_object()) continue;
    parts.push_back(LocalPackPart{.id = "table-" + std::to_string(index), .type = "table",
                                  .name = packText(table, "name"), .source = table});
  }
  return parts;
}

// The record type an imported part is kept under: "scene", "handout", "table" or the content kind.
std::string localPackRecordType(const LocalPackPart& part) { return part.type == "content" ? part.kind : part.type; }

// Asked only when a part is brought in. The "into" view lists an entry of another kind like the
// rest, and the import then reports it as refused.
bool localPackKnownKind(const std::string& kind) {
  static const char* const kinds[] = {"MONSTER", "SPELL", "ITEM", "FEAT", "CLASS", "SUBCLASS",
                                      "SPECIES", "BACKGROUND", "CONDITION"};
  return std::any_of(std::begin(kinds), std::end(kinds), [&kind](const char* each) { return kind == each; });
}

}  // namespace

std::size_t LocalService::packImportCountOf(const QString& campaignId) const {
  // Looked up with find, since this method is const and indexing the map would add an empty list
  // for a campaign without imports.
  const auto found = _packImports.find(campaignId);
  return found == _packImports.end() ? 0 : found->second.size();
}

// The text by which a record is compared with what an import left there: the same text means the
// GM has not changed it. Empty stands for a record that is gone. Entries, handouts and tables hold
// a line break between name and content, so theirs is not empty while the record exists. The type
// is the one localPackRecordType gives; whatever is not a scene, handout or table is looked up
// among the campaign's entries.
std::string LocalService::packPartPrint(const QString& campaignId, const std::string& type, const std::string& recordId) {
  const auto findIn = [&recordId](const std::vector<base::Json>& records) -> const base::Json* {
    for (const base::Json& record : records)
      if (record.value("id", std::string()) == recordId) return &record;
    return nullptr;
  };
  if (type == "scene") {
    // A scene is compared by name alone, so moved tokens or new walls don't count as a change.
    // This goes with the update in finishPackImport, which writes only the name of a scene already
    // there.
    const base::Json* scene = findIn(_scenes[campaignId]);
    return scene ? packText(*scene, "name") : std::string();
  }
  if (type == "handout") {
    const base::Json* handout = findIn(_shows[campaignId].handouts);
    return handout ? packText(*handout, "title") + "\n" + packText(*handout, "body") : std::string();
  }
  if (type == "table") {
    const base::Json* table = findIn(_shows[campaignId].tables);
    return table ? packText(*table, "name") + "\n" + packList(*table, "rows").dump() : std::string();
  }
  const base::Json* entry = findIn(ownContent(&campaignId, {}));
  return entry ? packText(*entry, "name") + "\n" + entry->value("data", base::Json::object()).dump() : std::string();
}

// Builds the answer in two passes over the same parts: first the lists and name clashes, then one
// edition for each earlier import of this Pack into the campaign. finishPackImport calls it too
// and takes its conflicts, so what the GM was shown and what the import acts on follow the same
// rule.
base::Json LocalService::packIntoView(const QString& packId, const base::Json& record, const QByteArray& file,
                                      const QString& campaignId, const QString& userId) {
  const std::vector<LocalPackPart> parts = localPackParts(localPackDocument(file));
  const std::int64_t version = record.value("version", std::int64_t{1});
  base::Json scenes = base::Json::array();
  base::Json extras = base::Json::array();
  base::Json conflicts = base::Json::array();
  const std::vector<base::Json>& campaignOwn = ownContent(&campaignId, userId);
  const std::vector<base::Json>& homebrew = ownContent(nullptr, userId);
  const std::vector<base::Json> srd = sampleContent();
  for (const LocalPackPart& part : parts) {
    base::Json view = {{"id", part.id}, {"type", part.type}, {"name", part.name}, {"usedBy", part.usedBy},
                       {"assets", part.assets}};
    if (part.type == "scene") {
      scenes.push_back(std::move(view));
      continue;
    }
    if (part.type == "content") view["kind"] = part.kind;
    extras.push_back(std::move(view));
    if (part.type != "content") continue;
    // The first clash by name: the campaign's own entries, then the user's homebrew, then the SRD.
    const std::string wanted = packLower(part.name);
    // The order is the rule: the loop stops at the first list with a match, so a part gives at
    // most one conflict. A "Goblin Boss" found both in the campaign and in the homebrew is
    // reported as "CAMPAIGN".
    const std::pair<const std::vector<base::Json>*, const char*> sources[] = {
        {&campaignOwn, "CAMPAIGN"}, {&homebrew, "HOMEBREW"}, {&srd, "SRD"}};
    for (const auto& [entries, from] : sources) {
      const auto clash = std::find_if(entries->begin(), entries->end(), [&](const base::Json& entry) {
        return packLower(packText(entry, "name")) == wanted;
      });
      if (clash == entries->end()) continue;
      conflicts.push_back({{"id", part.id}, {"name", part.name}, {"existing", packText(*clash, "name")},
                           {"existingFrom", from}, {"usedBy", part.usedBy}});
      break;
    }
  }
  std::set<std::string> existing;
  base::Json editions = base::Json::array();
  for (const PackImportRecord& earlier : _packImports[campaignId]) {
    if (earlier.packId != packId) continue;
    // Gathered over every earlier import of this Pack; the set keeps an asset that two imports
    // share from being listed twice.
    existing.insert(earlier.assets.begin(), earlier.assets.end());
    const bool same = earlier.version == version;
    std::int64_t updated = 0;
    std::int64_t added = 0;
    base::Json edited = base::Json::array();
    base::Json dropped = base::Json::array();
    for (const LocalPackPart& part : parts) {
      const auto kept = std::find_if(earlier.parts.begin(), earlier.parts.end(),
                                     [&part](const PackImportedPart& each) { return each.partId == part.id; });
      // Empty in two cases that are treated alike: the earlier import did not bring this part, or
      // its record has been deleted since. Both count as added, because an update would bring the
      // part in anew.
      const std::string now = kept == earlier.parts.end() ? std::string() : packPartPrint(campaignId, kept->type, kept->recordId);
      if (now.empty()) {
        ++added;
      } else if (now != kept->print) {
        edited.push_back({{"id", part.id}, {"type", kept->type}, {"name", kept->name}});
      } else if (!same) {
        // An untouched part counts as updated only when the versions differ. With the same version
        // it is counted nowhere, since the Pack has nothing newer for it.
        ++updated;
      }
    }
    // The other direction: parts the earlier import brought that the Pack no longer has. If an
    // edition holds "entry-4" and "entry-9" and the Pack now ends at "entry-5", "entry-9" is
    // listed as dropped.
    for (const PackImportedPart& kept : earlier.parts) {
      const bool inPack = std::any_of(parts.begin(), parts.end(), [&kept](const LocalPackPart& part) { return part.id == kept.partId; });
      if (!inPack) dropped.push_back({{"kind", kept.type}, {"name", kept.name}});
    }
    editions.push_back({{"importId", earlier.importId},
                        {"version", earlier.version},
                        {"importedAt", earlier.importedAt.toIso8601()},
                        {"downgrade", version < earlier.version},
                        {"same", same},
                        {"updated", updated},
                        {"added", added},
                        {"edited", edited},
                        {"dropped", dropped}});
  }
  return {{"scenes", scenes}, {"extras", extras}, {"conflicts", conflicts},
          {"existingAssets", std::vector<std::string>(existing.begin(), existing.end())}, {"editions", editions}};
}

// Checks the request and stores a queued job; the work is done by finishPackExport and
// finishPackImport, which read the stored body again. They take ids out as strings without
// checking their type, so the checks here must stay at least as strict as what they read. Any job
// name other than "pack-export" is handled as an import.
Reply LocalService::answerPackCampaignJob(const RecordedRequest& request, const User& user, const QString& campaignId,
                                          const QString& what) {
  if (request.method != "POST") return packWorkProblem(405, "METHOD_NOT_ALLOWED", "Only POST starts a Pack job.");
  const Member* member = memberOf(campaignId, user.id);
  if (!member) return packWorkProblem(404, "NOT_FOUND", "No such campaign.");
  if (member->role != "GM") return packWorkProblem(403, "FORBIDDEN", "Only a GM of the campaign may do that.");
  base::Json body;
  try {
    body = request.json();
  } catch (...) {
    // A body that cannot be parsed becomes null and fails the object check below, so the caller
    // gets a 400 and no exception leaves the method.
    body = nullptr;
  }
  if (!body.is_object()) return packWorkProblem(400, "VALIDATION", "The body is not a JSON object.");
  // True for a missing key as well as for a list of strings, because most of these lists are
  // optional. A key that is required needs its own contains check, as "sceneIds" has.
  const auto strings = [&body](const char* key) {
    if (!body.contains(key)) return true;
    return body[key].is_array() && std::all_of(body[key].begin(), body[key].end(), [](const base::Json& each) { return each.is_string(); });
  };
  StoredPackJob job{.owner = user.id, .ownerName = user.displayName, .started = base::Timestamp::now(), .ended = false,
                    .record = base::Json::object(), .campaignId = campaignId, .body = body};
  if (what == "pack-export") {
    if (!body.contains("name") || !body["name"].is_string())
      return packWorkProblem(400, "VALIDATION", "A Pack needs a name.");
    const QString name = QString::fromStdString(body["name"].get<std::string>()).trimmed();
    // Measured after trimming, so a name of spaces alone is refused. QString counts UTF-16 units,
    // so a character outside the basic plane, such as most emoji, counts as two.
    if (name.isEmpty() || name.size() > 200)
      return packWorkProblem(400, "VALIDATION", "A Pack's name is 1 to 200 characters.");
    if (!body.contains("sceneIds") || !strings("sceneIds") || body["sceneIds"].empty())
      return packWorkProblem(400, "VALIDATION", "Pick at least one scene.");
    // One unknown id refuses the whole export, rather than making a Pack with fewer scenes than
    // were asked for.
    for (const base::Json& id : body["sceneIds"]) {
      const std::vector<base::Json>& scenes = _scenes[campaignId];
      if (std::none_of(scenes.begin(), scenes.end(), [&id](const base::Json& scene) { return scene["id"] == id; }))
        return packWorkProblem(400, "VALIDATION", "A scene of the export is not in this campaign.");
    }
    job.kind = PackJobKind::exportPack;
  } else {
    if (!body.contains("packId") || !body["packId"].is_string())
      return packWorkProblem(400, "VALIDATION", "An import names its Pack.");
    const QString packId = QString::fromStdString(body["packId"].get<std::string>());
    // The owner is part of the search, so another user's Pack gets the same 404 as one that does
    // not exist.
    const auto pack = std::find_if(_packs.begin(), _packs.end(), [&](const auto& each) {
      return each.first == packId && each.second.owner == user.id;
    });
    if (pack == _packs.end()) return packWorkProblem(404, "NOT_FOUND", "No such Pack.");
    if (pack->second.record["state"] != "READY") return packWorkProblem(409, "CONFLICT", "The Pack isn't ready.");
    if (pack->second.record.value("shareBlocked", false))
      return packWorkProblem(403, "PACK_SHARE_BLOCKED", "Only the account that exported it can use it.");
    if (!strings("scenes") || !strings("extras") || !strings("take"))
      return packWorkProblem(400, "VALIDATION", "Scenes, extras and take are lists of ids.");
    if (body.contains("conflicts")) {
      if (!body["conflicts"].is_object()) return packWorkProblem(400, "VALIDATION", "Conflicts map ids to choices.");
      for (const auto& [id, choice] : body["conflicts"].items()) {
        // A choice that is not a string is unequal to all three texts and is refused here too. In
        // the import, KEEP_CAMPAIGN and SKIP have the same effect: the Pack's entry stays out.
        if (choice != "KEEP_CAMPAIGN" && choice != "IMPORT_NEW" && choice != "SKIP")
          return packWorkProblem(400, "VALIDATION", "A conflict's choice is KEEP_CAMPAIGN, IMPORT_NEW or SKIP.");
      }
    }
    // "again" missing or null means a first import; a string means the update of the import with
    // that id.
    const bool update = body.contains("again") && !body["again"].is_null();
    if (update) {
      if (!body["again"].is_string()) return packWorkProblem(400, "VALIDATION", "\"again\" names an earlier import.");
      const std::vector<PackImportRecord>& earlier = _packImports[campaignId];
      // The import must belong to this very Pack. finishPackImport later searches by import id
      // alone, so this is the check that keeps one Pack's parts from being matched against
      // another's edition.
      if (std::none_of(earlier.begin(), earlier.end(), [&](const PackImportRecord& each) {
            return each.importId == body["again"].get<std::string>() && each.packId == packId;
          }))
        return packWorkProblem(409, "CONFLICT", "This campaign has no such import of the Pack.");
    } else if (packList(body, "scenes").empty() && packList(body, "extras").empty()) {
      // Asked of a first import only. An update goes through all the Pack's parts and reads
      // neither "scenes" nor "extras".
      return packWorkProblem(400, "VALIDATION", "Pick at least one scene or entry.");
    }
    job.packId = packId;
    job.kind = PackJobKind::importPack;
  }
  // Checked last, so a faulty request is told its own error even while another job runs. Nothing
  // has been stored up to here.
  if (packJobRunningFor(user.id))
    return packWorkProblem(409, "PACK_BUSY", "Another Pack job is still running.");
  const QString jobId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  job.record = {{"id", jobId.toStdString()}, {"state", "QUEUED"}};
  // The job is moved into the map and must not be used afterwards; the answer is built from the
  // stored one, so any change packJobNow makes to it is kept.
  auto& stored = _packJobs.insert_or_assign(jobId, std::move(job)).first->second;
  return Reply::json(packJobNow(stored), 202);
}

// Gathers the chosen scenes first, because their tokens decide which reference monsters go in,
// then the campaign's entries, handouts, tables, table pictures and book. Each step adds the
// pictures it names to one list. Only when that list is complete are the pictures packed, the
// document cleared of those that could not be, and the archive made.
base::Json LocalService::finishPackExport(StoredPackJob& job) {
  const QString campaignId = job.campaignId;
  const std::vector<base::Json>& campaignScenes = _scenes[campaignId];
  base::Json names = base::Json::array();
  base::Json sceneData = base::Json::array();
  std::vector<std::string> pictures;  // the assets the Pack carries
  std::map<std::string, std::vector<int>> usedBy;  // monster id → scene indexes
  int index = 0;
  for (const base::Json& id : packList(job.body, "sceneIds")) {
    const auto scene = std::find_if(campaignScenes.begin(), campaignScenes.end(),
                                    [&id](const base::Json& each) { return each["id"] == id; });
    // A scene deleted since the job was queued is skipped before anything is added, and the index
    // does not move on. So the names, the scene data and the indexes in usedBy stay in step.
    if (scene == campaignScenes.end()) continue;
    names.push_back((*scene)["name"]);
    const LocalTableScene& table = tableOf(campaignId).scenes[id.get<std::string>()];
    base::Json tokens = base::Json::array();
    base::Json assets = base::Json::array();
    if (scene->contains("mapAssetId") && (*scene)["mapAssetId"].is_string()) assets.push_back((*scene)["mapAssetId"]);
    for (const base::Json& token : table.tokens) {
      // Player characters never go in.
      const bool character = token.contains("characterId") && !token["characterId"].is_null();
      // A token that lists anyone under "ownerIds" or "owners" is left out as well, even without a
      // character id.
      const bool owned = !packList(token, "ownerIds").empty() || !packList(token, "owners").empty();
      if (character || owned) continue;
      tokens.push_back(token);
      // Notes which scene of the Pack, counted from 0, needs this monster. The map later picks the
      // reference entries to carry and fills their usedBy.
      if (const std::string monster = packText(token, "monsterId"); !monster.empty()) usedBy[monster].push_back(index);
      if (token.contains("imageAssetId") && token["imageAssetId"].is_string()) assets.push_back(token["imageAssetId"]);
    }
    for (const base::Json& asset : assets) pictures.push_back(asset.get<std::string>());
    sceneData.push_back({{"walls", table.walls}, {"lights", table.lights}, {"drawings", table.drawings},
                         {"fogRegions", table.fogRegions}, {"fogEnabled", table.fogEnabled}, {"tokens", tokens},
                         {"assets", assets},
                         {"scene", {{"width", scene->value("width", base::Json(nullptr))},
                                    {"height", scene->value("height", base::Json(nullptr))},
                                    {"grid", scene->value("grid", base::Json(nullptr))},
                                    {"mapAssetId", scene->value("mapAssetId", base::Json(nullptr))}}}});
    ++index;
  }
  // The campaign's own entries, then the reference monsters the scenes' tokens stand for.
  base::Json entries = base::Json::array();
  // Names what the Pack holds of the campaign's own entries, as against the reference entries
  // added further down.
  base::Json nonSrd = base::Json::array();
  std::int64_t walls = 0;
  std::int64_t doors = 0;
  std::int64_t lights = 0;
  for (const base::Json& data : sceneData) {
    // A wall with a door object counts as a door and not as a wall: five walls of which two have
    // doors give 3 walls and 2 doors.
    for (const base::Json& wall : data["walls"]) (wall.value("door", base::Json()).is_object() ? doors : walls) += 1;
    lights += static_cast<std::int64_t>(data["lights"].size());
  }
  // Keeps only kind, name and data. The entry's id is used to find its scenes but is not written,
  // so in the Pack an entry is known by its position, and an import gives it a new id.
  const auto entryOf = [&usedBy](const base::Json& entry) {
    base::Json made = {{"kind", entry.value("kind", std::string("MONSTER"))},
                       {"name", entry.value("name", std::string())},
                       {"data", entry.value("data", base::Json::object())}};
    if (const auto found = usedBy.find(packText(entry, "id")); found != usedBy.end()) made["usedBy"] = found->second;
    return made;
  };
  for (const base::Json& entry : ownContent(&campaignId, job.owner)) {
    entries.push_back(entryOf(entry));
    nonSrd.push_back({{"kind", entry.value("kind", std::string("MONSTER"))}, {"name", entry.value("name", std::string())}});
  }
  // Reference entries go in only when an exported token stands for them; otherwise each Pack would
  // carry the whole list.
  for (const base::Json& entry : sampleContent()) {
    if (usedBy.count(packText(entry, "id"))) entries.push_back(entryOf(entry));
  }
  base::Json handouts = base::Json::array();
  for (const base::Json& handout : _shows[campaignId].handouts) {
    const base::Json picture = handout.value("imageAssetId", base::Json(nullptr));
    if (picture.is_string()) pictures.push_back(picture.get<std::string>());
    handouts.push_back({{"title", handout.value("title", std::string())},
                        {"body", handout.value("body", std::string())},
                        {"imageAssetId", picture}});
  }
  base::Json tables = base::Json::array();
  for (const base::Json& table : _shows[campaignId].tables)
    tables.push_back({{"name", table.value("name", std::string())}, {"rows", packList(table, "rows")}});
  base::Json tableImages = base::Json::array();
  for (const base::Json& image : _shows[campaignId].images) {
    // A table picture is nothing without its asset, so one that has none is left out. A handout in
    // the same state still goes in, with a null picture.
    if (!image.value("assetId", base::Json()).is_string()) continue;
    pictures.push_back(image["assetId"].get<std::string>());
    tableImages.push_back({{"name", image.value("name", std::string())}, {"assetId", image["assetId"]}});
  }
  base::Json document = {{"formatVersion", 1}, {"scenes", names},     {"sceneData", sceneData}, {"entries", entries},
                         {"walls", walls},     {"doors", doors},      {"lights", lights},       {"handouts", handouts},
                         {"tables", tables},   {"nonSrd", nonSrd},    {"changedSrd", base::Json::array()},
                         {"tableImages", tableImages}};
  if (const auto book = _books.find(campaignId); book != _books.end() && book->second.value("exists", false)) {
    base::Json chapters = base::Json::array();
    // Top-level nodes, those without a parent, make the chapter list, with titles only. The full
    // tree of nodes travels in bookData.
    for (const base::Json& node : packList(book->second, "nodes"))
      if (node.value("parentId", base::Json()).is_null()) chapters.push_back({{"title", packText(node, "title")}, {"sections", base::Json::array()}});
    document["book"] = {{"chapters", chapters}};
    // The book itself, without its pins: they stand on this campaign's scenes.
    document["bookData"] = {{"nodes", packList(book->second, "nodes")}, {"blocks", packList(book->second, "blocks")}};
    // Pictures in the book's blocks have to join the list before packPictures runs, or the Pack
    // would name them without holding them.
    for (const base::Json& block : packList(book->second, "blocks")) {
      const base::Json body = block.value("body", base::Json::object());
      if (body.is_object() && body.value("assetId", base::Json()).is_string()) pictures.push_back(body["assetId"].get<std::string>());
    }
  }
  base::Json records = base::Json::array();
  std::map<QString, QByteArray> files;
  packPictures(pictures, records, files);
  // A picture that could not be packed (an upload never finished) is named nowhere, so the Pack holds
  // every picture it names.
  std::set<std::string> packed;
  for (const base::Json& record : records) packed.insert(record["id"].get<std::string>());
  // Changes the document in place through the reference it is given, so this has to run before
  // localPackArchive writes the document out.
  forEachNamedPicture(document, [&packed](base::Json& id) {
    if (!id.is_string() || !packed.count(id.get<std::string>())) id = nullptr;
  });
  document["assets"] = records;
  const QByteArray file = localPackArchive(document, files);
  const QString name = QString::fromStdString(job.body["name"].get<std::string>()).trimmed();
  const QString packId = addReadyPack(job.owner, name, file);
  // addReadyPack returns only the id, so the new Pack is found again to set its version and
  // creation time. Each export makes a Pack of its own, starting at version 1.
  for (auto& [id, pack] : _packs) {
    if (id != packId) continue;
    pack.record["version"] = 1;
    pack.record["createdAt"] = base::Timestamp::now().toIso8601();
  }
  const std::int64_t count = localPackWorkSteps;
  job.record["state"] = "SUCCEEDED";
  job.record["progress"] = {{"done", count}, {"total", count}};
  job.record["packId"] = packId.toStdString();
  return job.record;
}

// An update (the body has "again") goes through all parts and either renews, keeps or brings each
// one; a first import brings only the chosen ones. Both work through the two helpers, bring and
// renew, and both leave an edition behind with a print of each part, which later reads and updates
// compare against. The tables are told at the end, once for each sort of change.
base::Json LocalService::finishPackImport(StoredPackJob& job) {
  const QString campaignId = job.campaignId;
  const auto pack = std::find_if(_packs.begin(), _packs.end(), [&](const auto& each) { return each.first == job.packId; });
  LocalPackProblem problem;
  const std::optional<LocalPackContents> contents = localPackContents(pack->second.file, problem);
  // A file that cannot be read fails the job here, before anything in the campaign has been
  // touched.
  if (!contents) {
    job.ended = true;
    job.record["state"] = "FAILED";
    job.record["error"] = {{"code", problem.code}, {"detail", problem.detail}};
    return job.record;
  }
  const std::vector<LocalPackPart> parts = localPackParts(contents->document);
  // The Pack's pictures this import has copied into the campaign, by the Pack's id.
  std::map<std::string, std::string> copied;
  const auto picture = [&](const base::Json& packAssetId) {
    return copyPackPicture(campaignId, packAssetId, *contents, copied, job.owner);
  };
  std::vector<std::string> broughtScenes;
  const std::int64_t version = pack->second.record.value("version", std::int64_t{1});
  const User owner{job.owner, job.ownerName};
  base::Json refused = base::Json::array();
  base::Json dropped = base::Json::array();
  bool scenesChanged = false;
  bool contentChanged = false;
  bool shownChanged = false;

  // Brings one part in as a new record of the campaign; none when it can't come in.
  const auto bring = [&](const LocalPackPart& part) -> std::optional<PackImportedPart> {
    std::string recordId;
    if (part.type == "scene") {
      std::vector<base::Json>& scenes = _scenes[campaignId];
      std::int64_t sortOrder = 0;
      // Puts the new scene after all others: orders 0, 1 and 4 give 5, and a campaign without
      // scenes gives 0.
      for (const base::Json& scene : scenes) sortOrder = std::max(sortOrder, scene.value("sortOrder", std::int64_t{0}) + 1);
      recordId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
      base::Json record = localPackScene(recordId, campaignId, part.name, sortOrder);
      // Has to come before the record is moved into the campaign's list, since the local record is
      // empty after that.
      localPackSceneSettings(record, part.sceneData, picture);
      scenes.push_back(std::move(record));
      broughtScenes.push_back(recordId);
      LocalTableScene& table = tableOf(campaignId).scenes[recordId];
      // Hides the outer map of the same name: here it is a helper that copies one list of the
      // scene's data. Each object gets a new id, so bringing the same scene in twice never gives
      // two walls or tokens the same id.
      const auto copied = [&part](const char* key) {
        std::vector<base::Json> list;
        for (base::Json item : packList(part.sceneData, key)) {
          if (item.is_object()) item["id"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
          list.push_back(std::move(item));
        }
        return list;
      };
      table.walls = copied("walls");
      table.lights = copied("lights");
      table.drawings = copied("drawings");
      table.fogRegions = copied("fogRegions");
      table.tokens = copied("tokens");
      // Everything new starts hidden from the players.
      for (base::Json& token : table.tokens) {
        token["visibility"] = "GM_ONLY";
        // The token still names the Pack's picture; it has to be swapped for the id of the
        // campaign's own copy.
        if (token.contains("imageAssetId") && token["imageAssetId"].is_string()) token["imageAssetId"] = picture(token["imageAssetId"]);
      }
      table.fogEnabled = part.sceneData.value("fogEnabled", false);
      scenesChanged = true;
    } else if (part.type == "content") {
      // Only this part is left out. The others still come in, and the job's result names the
      // refused one.
      if (!localPackKnownKind(part.kind)) {
        refused.push_back({{"name", part.name}, {"detail", "This kind of entry can't be brought into a campaign."}});
        return std::nullopt;
      }
      // The name makes the id readable and the UUID makes it unique: "Goblin Boss" becomes
      // "pack-goblin-boss-" and a UUID. The spaces inside the name are turned into hyphens on the
      // next line.
      recordId = "pack-" + packLower(part.name) + "-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
      std::replace(recordId.begin(), recordId.end(), ' ', '-');
      const base::Json data = part.source.value("data", base::Json::object());
      base::Json made = sampleContentEntry(part.kind.c_str(), recordId.c_str(), part.name.c_str(),
                                           data.empty() ? localPackMonsterData() : data);
      made["source"] = "CUSTOM";
      made["campaignId"] = campaignId.toStdString();
      made["authorId"] = owner.id.toStdString();
      addCampaignEntry(campaignId, std::move(made));
      contentChanged = true;
    } else if (part.type == "handout") {
      // A handout whose picture is missing or could not be copied still comes in, without a
      // picture.
      const base::Json image = picture(part.source.value("imageAssetId", base::Json(nullptr)));
      recordId = addHandout(campaignId, QString::fromStdString(part.name), QString::fromStdString(packText(part.source, "body")),
                            image.is_string() ? std::optional(QString::fromStdString(image.get<std::string>())) : std::nullopt)
                     .toStdString();
      shownChanged = true;
    } else {
      std::vector<std::pair<int, QString>> rows;
      // A row without a weight counts as weight 1; anything that is not an object is passed over.
      for (const base::Json& row : packList(part.source, "rows"))
        if (row.is_object()) rows.emplace_back(row.value("weight", 1), QString::fromStdString(packText(row, "text")));
      recordId = addRollTable(campaignId, QString::fromStdString(part.name), rows).toStdString();
      shownChanged = true;
    }
    const std::string type = localPackRecordType(part);
    // The print is taken from the record as the campaign now holds it, not from the Pack's text.
    // Any change made while storing it is therefore part of the baseline and does not look like an
    // edit by the GM.
    return PackImportedPart{part.id, type, part.name, recordId, packPartPrint(campaignId, type, recordId)};
  };
  // Puts the Pack's copy of a part into the record an earlier import made.
  const auto renew = [&](const LocalPackPart& part, PackImportedPart& kept) {
    // The pointer leads into the campaign's own list, so writing through it changes the record
    // where it stands and keeps its id. It holds only as long as nothing is added to or removed
    // from that list, which renew does not do.
    const auto findIn = [&kept](std::vector<base::Json>& records) -> base::Json* {
      for (base::Json& record : records)
        if (record.value("id", std::string()) == kept.recordId) return &record;
      return nullptr;
    };
    if (part.type == "scene") {
      // Only the name is renewed. Walls, lights, fog and tokens stay as they are in the campaign.
      if (base::Json* scene = findIn(_scenes[campaignId])) (*scene)["name"] = part.name;
      scenesChanged = true;
    } else if (part.type == "content") {
      if (base::Json* entry = findIn(ownContent(&campaignId, {}))) {
        (*entry)["name"] = part.name;
        // Empty data is filled in the same way as when the entry is brought in, so both ways give
        // the same content.
        const base::Json data = part.source.value("data", base::Json::object());
        (*entry)["data"] = data.empty() ? localPackMonsterData() : data;
        (*entry)["updatedAt"] = base::Timestamp::now().toIso8601();
      }
      contentChanged = true;
    } else if (part.type == "handout") {
      // Title and text are renewed; the handout keeps the picture it has.
      if (base::Json* handout = findIn(_shows[campaignId].handouts)) {
        (*handout)["title"] = part.name;
        (*handout)["body"] = packText(part.source, "body");
      }
      shownChanged = true;
    } else {
      if (base::Json* table = findIn(_shows[campaignId].tables)) {
        (*table)["name"] = part.name;
        (*table)["rows"] = packList(part.source, "rows");
      }
      shownChanged = true;
    }
    kept.name = part.name;
    // Taken again after the change. With the old print, the Pack's own new text would look like an
    // edit by the GM at the next read.
    kept.print = packPartPrint(campaignId, kept.type, kept.recordId);
  };

  std::vector<PackImportRecord>& imports = _packImports[campaignId];
  const bool update = job.body.contains("again") && job.body["again"].is_string();
  if (update) {
    const std::string importId = job.body["again"].get<std::string>();
    auto earlier = std::find_if(imports.begin(), imports.end(), [&](const PackImportRecord& each) { return each.importId == importId; });
    if (earlier == imports.end()) {
      job.record["state"] = "FAILED";
      job.record["error"] = {{"code", "CONFLICT"}, {"detail", "This campaign has no such import of the Pack."}};
      return job.record;
    }
    std::set<std::string> take;
    for (const base::Json& id : packList(job.body, "take")) take.insert(id.get<std::string>());
    std::vector<PackImportedPart> keptParts;
    // Every part of the Pack is gone through, so one the GM did not pick at the first import comes
    // in now as a new part. The choices about conflicts play no role in an update.
    for (const LocalPackPart& part : parts) {
      const auto kept = std::find_if(earlier->parts.begin(), earlier->parts.end(),
                                     [&part](const PackImportedPart& each) { return each.partId == part.id; });
      const std::string now = kept == earlier->parts.end() ? std::string() : packPartPrint(campaignId, kept->type, kept->recordId);
      // No record to renew: the part is new to this edition, or its record was deleted in the
      // campaign. Either way a new copy is brought in, under a new record id.
      if (now.empty()) {
        if (std::optional<PackImportedPart> made = bring(part)) keptParts.push_back(std::move(*made));
        continue;
      }
      // Starts as a copy of the old part. If the GM changed the record and does not take the
      // Pack's copy, the old print stays with it, so the next read still reports it as edited.
      PackImportedPart same = *kept;
      // What the GM changed stays, unless the GM takes the Pack's copy.
      if (now == kept->print || take.count(part.id)) renew(part, same);
      keptParts.push_back(std::move(same));
    }
    // Parts the Pack no longer has are reported and leave the edition, but their records stay in
    // the campaign. This reads the edition's old parts, so it must come before they are replaced
    // below.
    for (const PackImportedPart& kept : earlier->parts) {
      const bool inPack = std::any_of(parts.begin(), parts.end(), [&kept](const LocalPackPart& part) { return part.id == kept.partId; });
      if (!inPack) dropped.push_back({{"kind", kept.type}, {"name", kept.name}});
    }
    // The edition is rewritten in place: it keeps its import id, and no second edition is added
    // for the same import.
    earlier->parts = std::move(keptParts);
    earlier->version = version;
    earlier->importedAt = base::Timestamp::now();
    for (const LocalPackPart& part : parts) earlier->assets.insert(part.assets.begin(), part.assets.end());
  } else {
    std::set<std::string> scenes;
    std::set<std::string> extras;
    for (const base::Json& id : packList(job.body, "scenes")) scenes.insert(id.get<std::string>());
    for (const base::Json& id : packList(job.body, "extras")) extras.insert(id.get<std::string>());
    // Clashes are worked out before anything is brought in. Done later, a part just added would
    // clash with the next part of the same name.
    const base::Json into = packIntoView(job.packId, pack->second.record, pack->second.file, campaignId, job.owner);
    std::set<std::string> clashes;
    for (const base::Json& conflict : into["conflicts"]) clashes.insert(conflict["id"].get<std::string>());
    const base::Json choices = job.body.value("conflicts", base::Json::object());
    PackImportRecord record{.importId = "import-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(),
                            .packId = job.packId, .version = version, .importedAt = base::Timestamp::now()};
    for (const LocalPackPart& part : parts) {
      const bool withScene = std::any_of(part.usedBy.begin(), part.usedBy.end(), [&](const std::string& id) { return scenes.count(id) > 0; });
      // A scene must be picked itself. An entry comes when it is picked or when a picked scene
      // uses it: with usedBy ["scene-1"] and "scene-1" chosen, it comes without being in extras.
      // Handouts and tables have no usedBy, so they come only when picked.
      const bool chosen = part.type == "scene" ? scenes.count(part.id) > 0 : withScene || extras.count(part.id) > 0;
      if (!chosen) continue;
      if (clashes.count(part.id)) {
        // The campaign keeps its own unless the GM asked for the Pack's too.
        if (choices.value(part.id, std::string("KEEP_CAMPAIGN")) != "IMPORT_NEW") continue;
      }
      // A refused part gets no place in the edition, so later reads count it as added and not as
      // imported.
      if (std::optional<PackImportedPart> made = bring(part)) {
        record.parts.push_back(std::move(*made));
        record.assets.insert(part.assets.begin(), part.assets.end());
      }
    }
    imports.push_back(std::move(record));
    // The table pictures and the book come with a first import, the book only into a campaign without one.
    for (const base::Json& image : packList(contents->document, "tableImages")) {
      const base::Json copy = picture(image.value("assetId", base::Json(nullptr)));
      if (!copy.is_string()) continue;
      addTableImage(campaignId, QString::fromStdString(packText(image, "name")), QString::fromStdString(copy.get<std::string>()));
      tableImagesChanged(campaignId);
    }
    // The book is copied only when the campaign has none, so a GM's own book is never overwritten.
    // bookFromPack is not called at all otherwise.
    if (!storedBook(campaignId).value("exists", false) && bookFromPack(campaignId, contents->document, picture))
      shownChanged = true;
  }
  for (const std::string& sceneId : broughtScenes) seeSceneMap(campaignId, sceneId);
  // The flags gather the changes of all parts, so a Pack with ten monsters sends one notice and
  // not ten.
  if (scenesChanged) notice(campaignId, "SCENES_CHANGED");
  if (contentChanged) notice(campaignId, "CONTENT_CHANGED");
  if (shownChanged) bookChangedBy(campaignId, owner);
  const std::int64_t count = localPackWorkSteps;
  job.record["state"] = "SUCCEEDED";
  job.record["progress"] = {{"done", count}, {"total", count}};
  job.record["campaignId"] = campaignId.toStdString();
  // "refused" can be filled by either kind of import, "dropped" only by an update.
  job.record["result"] = {{"refused", refused}, {"dropped", dropped}};
  return job.record;
}

// Sets up an example of an earlier import for the user's Pack "The Old Mill", so that a read of
// the Pack has a name clash, an edition, an edited part and a dropped one to show. Without that
// Pack it does nothing.
void LocalService::addSamplePackImport(const QString& campaignId, const QString& userId) {
  const auto pack = std::find_if(_packs.begin(), _packs.end(), [&](const auto& each) {
    return each.second.owner == userId && each.second.record.value("name", std::string()) == "The Old Mill";
  });
  if (pack == _packs.end()) return;
  // A homebrew monster of the GM's that the Pack's own clashes with.
  base::Json boss = sampleContentEntry("MONSTER", "goblin-boss", "Goblin Boss",
                                       {{"type", "Humanoid"}, {"sizes", {"SMALL"}}, {"challengeRating", "1"},
                                        {"hitPoints", 21}, {"armorClass", 17}, {"speeds", {{"WALK", 30}}}});
  // The user's id is part of the entry's id, so the samples of two users don't share one.
  boss["id"] = "goblin-boss-" + userId.toStdString();
  boss["source"] = "CUSTOM";
  boss["ownerId"] = userId.toStdString();
  boss["ownerName"] = "Game Master";
  addHomebrewEntry(userId, std::move(boss));
  // An import of version 1 two days ago: Miller Hobb, changed since, and a ghost version 2 no longer has.
  const auto entry = [&](const char* slug, const char* name) {
    base::Json made = sampleContentEntry("MONSTER", slug, name, localPackMonsterData());
    made["id"] = std::string(slug) + "-" + campaignId.toStdString();
    made["source"] = "CUSTOM";
    made["campaignId"] = campaignId.toStdString();
    made["authorId"] = userId.toStdString();
    std::string id = made["id"].get<std::string>();
    addCampaignEntry(campaignId, std::move(made));
    return id;
  };
  const std::string hobb = entry("miller-hobb", "Miller Hobb");
  const std::string ghost = entry("old-mill-ghost", "Old Mill Ghost");
  // The time is in microseconds: 2 x 86400 x 1000000 is 172800000000. That does not fit a 32-bit
  // int, so the sum starts from a long long.
  PackImportRecord record{.importId = "import-old-mill-1", .packId = pack->first, .version = 1,
                          .importedAt = base::Timestamp::fromMicros(base::Timestamp::now().micros() - 2LL * 86400 * 1000000)};
  // The print is written by hand with empty data, while the entry was made with
  // localPackMonsterData(). The two differ as long as that data is not empty, and that is what
  // makes this part read as edited.
  record.parts.push_back({"entry-4", "MONSTER", "Miller Hobb", hobb, "Miller Hobb\n{}"});
  // Its print is taken from the record itself, so it reads as unchanged. It shows up as dropped as
  // long as the Pack has no ninth entry.
  record.parts.push_back({"entry-9", "MONSTER", "Old Mill Ghost", ghost, packPartPrint(campaignId, "MONSTER", ghost)});
  record.assets.insert("old-mill-hobb-token");
  _packImports[campaignId].push_back(std::move(record));
}

}  // namespace server
