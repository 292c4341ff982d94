// The local service's Adventure Packs, held in memory per user: declared with their length and SHA-256,
// sent to an address the service signs on itself ("api/pack-files/<id>?method=...&signature=..."), which
// checks both against the declaration, completed into a check job that runs `_packCheckTime` with progress
// and ends with the pack ready and previewed or failed, saved as copies from a signed GET, and deleted.
// One pack job per user at a time ("PACK_BUSY").
//
// The local pack format is its own, not the service's: a zip archive (local_pack_archive.h) of the JSON
// document {"formatVersion", "scenes", "sceneData", "entries", "handouts", "tables", "tableImages", "book",
// "bookData", "assets"} and the pictures' files; or, as the first packs were, the zip signature "PK\3\4",
// then the document, then anything (NUL padding), without pictures. Nothing in the app reads it.
#include <QCryptographicHash>
#include <QUrlQuery>
#include <QUuid>
#include <algorithm>

#include "base/timestamp.h"
#include "server/local_pack_archive.h"
#include "server/local_pack_document_check.h"
#include "server/local_service.h"
#include "server/sample_content.h"

namespace server {

namespace {

Reply packProblem(int status, const char* code, const QString& detail) {
  return Reply::problem(status, QString::fromLatin1(code), detail);
}

// Hashes secret, method and Pack id, joined by newlines, into lower-case hex. Because the method
// and id are part of the text, an address made for PUT does not match a GET, nor another Pack.
// Addresses are made and checked through this one function, so a change to the text changes both
// sides.
QString packAddressSignature(const std::string& secret, const QByteArray& method, const QString& id) {
  const QByteArray text = QByteArray::fromStdString(secret) + '\n' + method + '\n' + id.toUtf8();
  return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

// The number of labels is also the job's progress total, and packJobRunning picks the label by the
// number of steps done, so adding one here changes how the time is split.
const char* const packCheckSteps[] = {"Reading the file", "Checking the scenes", "Checking the pictures",
                                      "Making the preview"};
const char* const packCreateSteps[] = {"Copying the scenes", "Copying the monsters", "Copying the handouts and tables",
                                       "Copying the book and pictures"};
// The fixed array size makes an extra label a compile error, but a missing one would leave a null
// pointer for packJobRunning to put in the progress.
const char* const packExportSteps[localPackWorkSteps] = {"Gathering the scenes", "Packing the monsters", "Packing the book, handouts and tables",
                                       "Writing the Pack"};
const char* const packImportSteps[localPackWorkSteps] = {"Reading the Pack", "Bringing in the scenes", "Bringing in the stat blocks",
                                       "Bringing in the handouts and tables"};

// What the check finds: none and a preview, or the problem's code and detail.
struct PackCheck {
  std::optional<std::pair<std::string, std::string>> problem;
  // Stays null when there is a problem, since each failed check returns before it is filled.
  base::Json preview;
};

// The checks go from cheap to detailed and the first failure wins: size, archive, format version,
// fields. A preview is built after all of them pass. Both addReadyPack and the check job in
// packJobNow use the result.
PackCheck checkLocalPack(const QByteArray& file) {
  PackCheck check;
  // Tested before the archive is opened, so no work is spent on unpacking a file that is too
  // large.
  if (file.size() > LocalService::packLimit) {
    check.problem = {"PACK_TOO_LARGE", "The Pack is over 512 MB."};
    return check;
  }
  LocalPackProblem problem;
  const std::optional<LocalPackContents> contents = localPackContents(file, problem);
  if (!contents) {
    check.problem = {problem.code, problem.detail};
    return check;
  }
  const base::Json& document = contents->document;
  // The version must be a JSON integer: "1" as a string or 1.0 is answered with PACK_FORMAT, not
  // with the version problem below.
  if (!document.is_object() || !document.contains("formatVersion") || !document["formatVersion"].is_number_integer()) {
    check.problem = {"PACK_FORMAT", "The archive holds no pack document."};
    return check;
  }
  if (document["formatVersion"].get<std::int64_t>() > 1) {
    check.problem = {"PACK_UNSUPPORTED_VERSION", "The Pack's format is newer than this service's."};
    return check;
  }
  // Runs before the preview is built, because `value()` there throws when a field has another type
  // than its default.
  if (std::optional<LocalPackProblem> fields = localPackDocumentProblem(*contents)) {
    check.problem = {fields->code, fields->detail};
    return check;
  }
  const auto listOf = [&document](const char* key) {
    return document.contains(key) && document[key].is_array() ? document[key] : base::Json::array();
  };
  base::Json scenes = base::Json::array();
  // A scene that isn't a string is shown as its JSON text, so 7 becomes "7". localPackScene names
  // the campaign's scene by the same rule, which keeps preview and campaign alike.
  for (const base::Json& scene : listOf("scenes")) scenes.push_back(scene.is_string() ? scene : base::Json(scene.dump()));
  const bool book = document.contains("book") && document["book"].is_object();
  const auto number = [&document](const char* key) -> std::int64_t {
    return document.contains(key) && document[key].is_number_integer() ? document[key].get<std::int64_t>() : 0;
  };
  // Scenes, monsters, handouts and tables are counted from their lists, while walls, doors and
  // lights are taken from numbers in the document and are 0 when absent. The sample adventure
  // gives 3 scenes, 4 monsters, 46 walls, 5 doors, 7 lights, 2 handouts and 1 table.
  base::Json counts = {{"scenes", scenes.size()},
                       {"monsters", listOf("entries").size()},
                       {"walls", number("walls")},
                       {"doors", number("doors")},
                       {"lights", number("lights")},
                       {"handouts", listOf("handouts").size()},
                       {"tables", listOf("tables").size()}};
  // A Pack without a book has no "chapters" or "sections" in its counts, rather than zeros. For
  // the sample's book they are 2 and 2 + 1 = 3.
  if (book) {
    const base::Json& chapters = document["book"].value("chapters", base::Json::array());
    std::size_t sections = 0;
    for (const base::Json& chapter : chapters)
      if (chapter.is_object() && chapter.contains("sections") && chapter["sections"].is_array())
        sections += chapter["sections"].size();
    counts["chapters"] = chapters.is_array() ? chapters.size() : 0;
    counts["sections"] = sections;
  }
  // The entries not from the SRD, and the SRD entries changed since, as the pack names them.
  const auto entries = [&listOf](const char* key) {
    base::Json list = base::Json::array();
    // Entries are cut down to kind and name, with an empty string for a missing one; other fields
    // stay out of the preview.
    for (const base::Json& entry : listOf(key))
      if (entry.is_object()) list.push_back({{"kind", entry.value("kind", std::string())}, {"name", entry.value("name", std::string())}});
    return list;
  };
  check.preview = {{"summary", document.value("summary", std::string())},
                   {"verified", document.value("verified", false)},
                   {"scenes", scenes},
                   {"book", book},
                   {"counts", counts},
                   {"nonSrd", entries("nonSrd")},
                   {"changedSrd", entries("changedSrd")}};
  return check;
}

}  // namespace

// Builds a Pack of the first form without padding, so localPackContents reads the document to the
// end of the file. A `formatVersion` of 2 gives a file that checkLocalPack refuses with
// PACK_UNSUPPORTED_VERSION.
QByteArray LocalService::samplePackFile(int formatVersion, const QStringList& scenes) {
  base::Json list = base::Json::array();
  for (const QString& scene : scenes) list.push_back(scene.toStdString());
  const base::Json document = {{"formatVersion", formatVersion}, {"scenes", list}, {"entries", base::Json::array()},
                               {"handouts", base::Json::array()}, {"tables", base::Json::array()}};
  return QByteArray("PK\x03\x04", 4) + QByteArray::fromStdString(document.dump());
}

// Builds a first-form Pack that fills each part of the preview. It has neither "assets" nor
// "bookData", so a campaign made from it takes the fallback paths of campaignFromPack: the sample
// map on the first scene and the book of writePackBook.
QByteArray LocalService::sampleAdventurePackFile() {
  const auto entry = [](const char* kind, const char* name) { return base::Json{{"kind", kind}, {"name", name}}; };
  // Which scenes (by index) use a monster.
  const auto used = [](base::Json made, std::vector<int> scenes) {
    // The numbers are positions in "scenes": {0, 1} stands for "Mill yard" and "Grain loft".
    made["usedBy"] = scenes;
    return made;
  };
  base::Json hobb = entry("MONSTER", "Miller Hobb");
  hobb["assets"] = {"old-mill-hobb-token"};
  const base::Json document = {
      {"formatVersion", 1},
      {"summary", "Goblins have taken the old mill above Brindle Ford. Three scenes, a short book and everything "
                  "the party meets on the way."},
      {"verified", true},
      {"scenes", {"Mill yard", "Grain loft", "Flooded cellar"}},
      {"sceneData",
       {{{"assets", {"old-mill-yard-map", "old-mill-hobb-token"}}}, {{"assets", {"old-mill-loft-map"}}},
        {{"assets", {"old-mill-cellar-map"}}}}},
      {"entries", {used(entry("MONSTER", "Goblin"), {0, 1}), used(entry("MONSTER", "Goblin Boss"), {1}),
                   used(entry("MONSTER", "Wolf"), {0}), hobb}},
      {"walls", 46},
      {"doors", 5},
      {"lights", 7},
      {"handouts",
       {{{"title", "The miller's letter"}, {"body", "Come quickly. They are in the loft and the wheel won't turn."}},
        {{"title", "Map of the ford"}, {"body", "A rough map of Brindle Ford and the mill road."}}}},
      {"tables",
       {{{"name", "What the goblins carry"}, {"rows", {{{"weight", 2}, {"text", "3 copper"}}, {{"weight", 1}, {"text", "A bent key"}}}}}}},
      {"book",
       {{"chapters",
         {{{"title", "The Old Mill"}, {"sections", {"Mill yard", "Grain loft"}}},
          {{"title", "Below the wheel"}, {"sections", {"Flooded cellar"}}}}}}},
      {"nonSrd",
       {entry("MONSTER", "Miller Hobb"), entry("MONSTER", "Goblin Boss of the Ford"), entry("content", "Millstone trap"),
        entry("CONDITION", "Soaked"), entry("MONSTER", "Grain Swarm"), entry("content", "Rotten floorboards"),
        entry("MONSTER", "Wheel Spirit"), entry("handout", "The miller's letter"), entry("content", "Ford crossing")}},
      {"changedSrd", {entry("MONSTER", "Goblin"), entry("CONDITION", "Prone")}}};
  // The padding does not disturb the reading: localPackContents stops at the first NUL, and JSON
  // text holds no raw NUL because the dump writes one as an escape.
  return QByteArray("PK\x03\x04", 4) + QByteArray::fromStdString(document.dump()) + QByteArray(2048, '\0');
}

// Stores a Pack that is already past upload and check, without a job. The file still goes through
// checkLocalPack, so a bad one is stored as FAILED with its error, and `shareBlocked` then has no
// effect.
QString LocalService::addReadyPack(const QString& userId, const QString& name, const QByteArray& file, bool shareBlocked) {
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  StoredPack pack;
  pack.owner = userId;
  pack.sha256 = QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex().toStdString();
  pack.signature = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  pack.file = file;
  const PackCheck check = checkLocalPack(file);
  // The creation time is set three days back: 3 * 86400 * 1000000 = 259,200,000,000 microseconds.
  // The LL suffix keeps that product in 64 bits, as it would overflow a 32-bit int.
  pack.record = {{"id", id.toStdString()},
                 {"name", name.toStdString()},
                 {"bytes", file.size()},
                 {"state", check.problem ? "FAILED" : "READY"},
                 {"version", 2},
                 {"createdAt", base::Timestamp::fromMicros(base::Timestamp::now().micros() - 3LL * 86400 * 1000000).toIso8601()}};
  if (check.problem) {
    pack.record["error"] = {{"code", check.problem->first}, {"detail", check.problem->second}};
  } else {
    pack.record["preview"] = check.preview;
    // With this mark the Pack can still be read and downloaded, but the request for a campaign is
    // answered with PACK_SHARE_BLOCKED.
    if (shareBlocked) pack.record["shareBlocked"] = true;
  }
  _packs.emplace_back(id, std::move(pack));
  return id;
}

void LocalService::addSamplePacks(const QString& userId) {
  addReadyPack(userId, QStringLiteral("The Old Mill"), sampleAdventurePackFile());
  // These bytes lack the zip signature, so the user also gets a FAILED Pack with the code
  // PACK_FORMAT.
  addReadyPack(userId, QStringLiteral("Holiday photos"), QByteArray("not a pack at all"));
}

// Reads either form of a Pack. `problem` is filled in advance with the error that would apply
// next, so it holds text even after a success; callers must look at the returned optional, not at
// `problem`.
std::optional<LocalPackContents> localPackContents(const QByteArray& file, LocalPackProblem& problem) {
  problem = {"PACK_FORMAT", "The file is not a zip archive."};
  if (!file.startsWith("PK\x03\x04")) return std::nullopt;
  // The byte after the signature tells the forms apart. In a zip it is the low byte of the version
  // needed to extract, commonly 10 or 20, while the first form has the document's '{' there, which
  // is 123.
  if (file.size() > 4 && file[4] != '{') return readLocalPackArchive(file, problem);
  // The first form: the document right after the signature, no pictures.
  const qsizetype end = file.indexOf('\0', 4);
  // Takes the text between the signature and the first NUL: with a NUL at 100 that is 96 bytes
  // from position 4, and without one the length -1 means up to the end. Parsing is told not to
  // throw, so broken JSON comes back as a discarded value, which is tested below.
  LocalPackContents contents{base::Json::parse(file.mid(4, end < 0 ? -1 : end - 4).toStdString(), nullptr, false), {}};
  problem = {"PACK_FORMAT", "The archive holds no pack document."};
  if (contents.document.is_discarded()) return std::nullopt;
  return contents;
}

// For callers that don't need the reason: an unreadable file gives a null document, so test
// `is_object()` before reading fields.
base::Json localPackDocument(const QByteArray& file) {
  LocalPackProblem problem;
  const std::optional<LocalPackContents> contents = localPackContents(file, problem);
  return contents ? contents->document : base::Json(nullptr);
}

// Makes a scene with default settings, which localPackSceneSettings may replace afterwards. 2800
// by 2100 with cells of 70 is 40 by 30 cells, or 200 by 150 ft at 5 ft a cell. A name that isn't a
// string becomes its JSON text.
base::Json localPackScene(const std::string& id, const QString& campaignId, const base::Json& name, std::int64_t sortOrder) {
  return {{"id", id},
          {"campaignId", campaignId.toStdString()},
          {"name", name.is_string() ? name : base::Json(name.dump())},
          {"mapAssetId", nullptr},
          {"width", 2800.0},
          {"height", 2100.0},
          {"grid",
           {{"type", "SQUARE"}, {"cellSize", 70.0}, {"originX", 0.0}, {"originY", 0.0}, {"diagonalRule", "EQUAL"},
            {"distancePerCell", 5.0}, {"unit", "ft"}, {"visible", true}, {"snap", true}}},
          {"sortOrder", sortOrder}};
}

// One fixed stat block that campaignFromPack gives to each monster it makes, whatever the Pack's
// entry says.
base::Json localPackMonsterData() {
  return {{"type", "Humanoid"}, {"sizes", {"MEDIUM"}}, {"challengeRating", "1"},
          {"hitPoints", 11},    {"armorClass", 13},    {"speeds", {{"WALK", 30}}}};
}

// Makes the whole campaign in one call and returns its id. Scenes come first, because the
// campaign's record needs the id of the first one; content, handouts, tables, pictures and the
// book follow. `job.campaignName` must be set, as it is read without a test. An unreadable file
// gives a campaign without scenes or content, not an error.
QString LocalService::campaignFromPack(const StoredPackJob& job, const QByteArray& file) {
  LocalPackProblem problem;
  const std::optional<LocalPackContents> contents = localPackContents(file, problem);
  const base::Json document = contents ? contents->document : base::Json(nullptr);
  const auto listOf = [&document](const char* key) {
    return document.is_object() && document.contains(key) && document[key].is_array() ? document[key] : base::Json::array();
  };
  const base::Timestamp now = base::Timestamp::now();
  const QString campaignId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const User owner{job.owner, job.ownerName};
  // Shared by all uses of `picture` below, so a picture that serves both a scene and a handout
  // becomes one asset in the campaign.
  std::map<std::string, std::string> copied;
  const auto picture = [&](const base::Json& packAssetId) {
    return contents ? copyPackPicture(campaignId, packAssetId, *contents, copied, owner.id) : base::Json(nullptr);
  };
  const base::Json sceneData = listOf("sceneData");
  std::vector<base::Json>& scenes = _scenes[campaignId];
  for (const base::Json& name : listOf("scenes")) {
    base::Json record = localPackScene(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(), campaignId, name,
                                       static_cast<std::int64_t>(scenes.size()));
    // Before the push, the number of scenes is the index of the current one, so names and
    // "sceneData" are matched by position. If there are 3 names and 2 data items, the third scene
    // keeps the defaults.
    if (scenes.size() < sceneData.size()) localPackSceneSettings(record, sceneData[scenes.size()], picture);
    scenes.push_back(std::move(record));
  }
  const base::Json firstScene = scenes.empty() ? base::Json(nullptr) : scenes.front()["id"];
  // The user who started the job becomes the owner and the one member, with the role GM.
  _campaigns.push_back(Campaign{campaignId, *job.campaignName, owner.id, firstScene, now, now, nullptr, nullptr, nullptr,
                                {Member{owner, QStringLiteral("GM"), now, false}}, {}});
  int index = 0;
  for (const base::Json& entry : listOf("entries")) {
    if (!entry.is_object()) continue;
    const std::string name = entry.value("name", std::string("Monster"));
    // The index counts the entries that are kept, so skipped ones leave no gap: the first is
    // "pack-monster-1". The campaign id is added to the entry's id below, so that two campaigns
    // made from one Pack don't share ids.
    const std::string slug = "pack-monster-" + std::to_string(++index);
    // Only the name comes from the Pack; an entry of another kind would also become a MONSTER
    // here.
    base::Json made = sampleContentEntry("MONSTER", slug.c_str(), name.c_str(), localPackMonsterData());
    made["id"] = slug + "-" + campaignId.toStdString();
    made["source"] = "CUSTOM";
    made["campaignId"] = campaignId.toStdString();
    made["authorId"] = owner.id.toStdString();
    addCampaignEntry(campaignId, std::move(made));
  }
  // Handouts start hidden, as every handout does until the GM shows it.
  for (const base::Json& handout : listOf("handouts")) {
    if (!handout.is_object()) continue;
    // A handout whose picture is missing or can't be copied is still added, without an image.
    const base::Json image = picture(handout.value("imageAssetId", base::Json(nullptr)));
    addHandout(campaignId, QString::fromStdString(handout.value("title", std::string())),
               QString::fromStdString(handout.value("body", std::string())),
               image.is_string() ? std::optional(QString::fromStdString(image.get<std::string>())) : std::nullopt);
  }
  for (const base::Json& table : listOf("tables")) {
    if (!table.is_object()) continue;
    std::vector<std::pair<int, QString>> rows;
    // Rows that aren't objects are dropped, and a row without a weight counts as 1.
    for (const base::Json& row : table.value("rows", base::Json::array()))
      if (row.is_object()) rows.emplace_back(row.value("weight", 1), QString::fromStdString(row.value("text", std::string())));
    addRollTable(campaignId, QString::fromStdString(table.value("name", std::string())), rows);
  }
  for (const base::Json& image : listOf("tableImages")) {
    const base::Json copy = image.is_object() ? picture(image.value("assetId", base::Json(nullptr))) : base::Json(nullptr);
    // Unlike a handout, a table picture has nothing left to show without its copy, so it is
    // skipped.
    if (copy.is_string())
      addTableImage(campaignId, QString::fromStdString(image.value("name", std::string())), QString::fromStdString(copy.get<std::string>()));
  }
  // A Pack of the first form carries no pictures: its first scene gets the sample's village.
  const bool pictures = document.is_object() && document.contains("assets");
  // The presence of the "assets" key decides, not its content: a Pack with an empty list counts as
  // one with pictures and gets no sample map.
  if (!pictures && !scenes.empty()) addSampleMap(campaignId, scenes.front()["id"].get<std::string>());
  for (const base::Json& scene : scenes)
    if (pictures) seeSceneMap(campaignId, scene["id"].get<std::string>());
  // The full book in "bookData" comes first. writePackBook is used when that is absent but the
  // document has a "book" outline, as in the sample adventure; with neither, no book is written
  // here.
  if (!bookFromPack(campaignId, document, picture) && document.is_object() && document.contains("book") &&
      document["book"].is_object())
    writePackBook(campaignId);
  return campaignId;
}

// Counts the user's Packs in any state, those still uploading or failed included.
std::size_t LocalService::packCountOf(const QString& userId) const {
  return static_cast<std::size_t>(
      std::count_if(_packs.begin(), _packs.end(), [&](const auto& pack) { return pack.second.owner == userId; }));
}

// Works out a job's progress from the clock alone. A returned record is the answer to give now,
// either still running or failed because the Pack is gone; nullopt means that the time is up and
// the caller must do the job's work and fill in the final record.
std::optional<base::Json> LocalService::packJobRunning(StoredPackJob& job, const char* const* steps, std::int64_t count,
                                                       std::chrono::milliseconds time, bool packGone, bool queuedFirst) {
  const std::int64_t ran = base::Timestamp::now().millis() - job.started.millis();
  if (!packGone && ran < time.count()) {
    // Integer division rounds down to the finished steps: with 4 steps over 1000 ms, 600 ms gives
    // 600 * 4 / 1000 = 2, so the third label is shown. The cap at `count - 1` keeps the index
    // inside `steps`, and the 1 prevents a division by zero.
    const std::int64_t done = std::min<std::int64_t>(count - 1, ran * count / std::max<std::int64_t>(1, time.count()));
    // With `queuedFirst`, the first step's share of the time is reported as QUEUED, though its
    // label is already there.
    job.record["state"] = queuedFirst && done == 0 ? "QUEUED" : "RUNNING";
    job.record["progress"] = {{"done", done}, {"total", count}, {"label", steps[done]}};
    return job.record;
  }
  // Set before the caller does the work, so packJobNow returns the stored record from then on and
  // the campaign or check is not made twice.
  job.ended = true;
  job.record.erase("progress");
  if (packGone) {
    job.record["state"] = "FAILED";
    job.record["error"] = {{"code", "NOT_FOUND"}, {"detail", "The Pack was deleted."}};
    return job.record;
  }
  return std::nullopt;
}

// Tells whether a new job must be refused with PACK_BUSY. Asking can itself finish a job whose
// time is up, with its effects, such as creating the campaign.
bool LocalService::packJobRunningFor(const QString& userId) {
  for (auto& [jobId, job] : _packJobs) {
    if (job.owner != userId) continue;
    // Jobs move on when they are read, so without this call a job nobody asked about would keep
    // the user busy for good.
    packJobNow(job);
    if (!job.ended) return true;
  }
  return false;
}

// Brings a job up to date and returns its record. Nothing runs in the background: the work of a
// job is done inside the first call after its time has passed. An ended job returns its stored
// record unchanged.
base::Json LocalService::packJobNow(StoredPackJob& job) {
  if (job.ended) return job.record;
  const auto pack = std::find_if(_packs.begin(), _packs.end(), [&](const auto& each) { return each.first == job.packId; });
  const bool gone = pack == _packs.end();
  switch (job.kind) {
    case PackJobKind::exportPack:
      // An export does not depend on a stored Pack, so `gone` is not passed on; it would end the
      // job as "The Pack was deleted."
      if (auto running = packJobRunning(job, packExportSteps, std::size(packExportSteps), _packWorkTime, false, false))
        return *running;
      return finishPackExport(job);
    case PackJobKind::importPack:
      if (auto running = packJobRunning(job, packImportSteps, std::size(packImportSteps), _packWorkTime, gone, false))
        return *running;
      return finishPackImport(job);
    case PackJobKind::create: {
      const std::int64_t count = std::size(packCreateSteps);
      if (auto running = packJobRunning(job, packCreateSteps, count, _packCreateTime, gone, false)) return *running;
      job.record["state"] = "SUCCEEDED";
      job.record["progress"] = {{"done", count}, {"total", count}};
      // `pack` can be used here because packJobRunning has already answered for a Pack that is
      // gone.
      job.record["campaignId"] = campaignFromPack(job, pack->second.file).toStdString();
      return job.record;
    }
    case PackJobKind::check:
      break;
  }
  const std::int64_t steps = std::size(packCheckSteps);
  if (auto running = packJobRunning(job, packCheckSteps, steps, _packCheckTime, gone, true)) return *running;
  StoredPack& stored = pack->second;
  // The result is written to both the Pack and the job, so that a client reading either one sees
  // the same outcome.
  const PackCheck check = checkLocalPack(stored.file);
  if (check.problem) {
    const base::Json error = {{"code", check.problem->first}, {"detail", check.problem->second}};
    stored.record["state"] = "FAILED";
    stored.record["error"] = error;
    job.record["state"] = "FAILED";
    job.record["error"] = error;
  } else {
    stored.record["state"] = "READY";
    stored.record["version"] = 1;
    stored.record["preview"] = check.preview;
    job.record["state"] = "SUCCEEDED";
    job.record["progress"] = {{"done", steps}, {"total", steps}};
  }
  job.record["packId"] = pack->first.toStdString();
  return job.record;
}

// Answers the signed addresses for upload and download; nullopt means that the path is not one of
// them. No user is known here: the signature stands in for the login, and the Pack's state then
// decides what may be done.
std::optional<Reply> LocalService::answerPackFile(const RecordedRequest& request, const QStringList& segments) {
  if (segments.size() != 3 || segments[0] != "api" || segments[1] != "pack-files") return std::nullopt;
  const QString id = segments[2];
  const auto found = std::find_if(_packs.begin(), _packs.end(), [&](const auto& pack) { return pack.first == id; });
  if (found == _packs.end()) return packProblem(404, "NOT_FOUND", QStringLiteral("No such Pack."));
  StoredPack& pack = found->second;
  const QUrlQuery query(request.query);
  const auto refused = [](const char* why) { return packProblem(403, "FORBIDDEN", QString::fromLatin1(why)); };
  if (request.header("Authorization")) return refused("A signed address takes no Authorization header.");
  // The signature is worked out again with the method of this request, so the address given for
  // the upload can't be used to fetch the file.
  if (query.queryItemValue(QStringLiteral("signature")) != packAddressSignature(pack.signature, request.method, id))
    return refused("The signature does not match.");
  if (request.method == "PUT") {
    if (pack.record["state"] != "UPLOADING") return refused("The Pack is not waiting for its file.");
    const std::int64_t declared = pack.record["bytes"].get<std::int64_t>();
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(request.body, QCryptographicHash::Sha256).toHex());
    // Both length and digest must match the declaration. A mismatch ends the Pack as FAILED, after
    // which another PUT is refused because the state is no longer UPLOADING.
    if (request.body.size() != declared || digest.toStdString() != pack.sha256) {
      pack.record["state"] = "FAILED";
      pack.record["error"] = {{"code", "PACK_FORMAT"}, {"detail", "The file is not the declared one."}};
      return packProblem(400, "PACK_FORMAT", QStringLiteral("The file is not the declared one."));
    }
    // The state stays UPLOADING until "complete" is called, so the same file may be sent again
    // before that.
    pack.file = request.body;
    return Reply::empty(200);
  }
  // Any other method with a matching signature ends here too, with the same answer as a file that
  // isn't ready.
  if (request.method != "GET" || pack.record["state"] != "READY")
    return packProblem(404, "NOT_FOUND", QStringLiteral("No such file."));
  return Reply::text(200, pack.file, "application/zip");
}

// Routes the signed-in requests on "pack-jobs" and on Packs, and returns nullopt for a combination
// it doesn't handle. `segments` must have at least two items. Packs and jobs of other users are
// answered with the same 404 as missing ones, so the reply doesn't tell that they exist.
std::optional<Reply> LocalService::answerPacks(const RecordedRequest& request, const User& user,
                                               const QStringList& segments) {
  if (segments[1] == "pack-jobs") {
    if (segments.size() != 3 || request.method != "GET") return std::nullopt;
    const auto job = _packJobs.find(segments[2]);
    if (job == _packJobs.end() || job->second.owner != user.id)
      return packProblem(404, "NOT_FOUND", QStringLiteral("No such job."));
    return Reply::json(packJobNow(job->second));
  }
  const QStringList rest = segments.mid(2);
  if (rest.isEmpty() && request.method == "GET") {
    base::Json list = base::Json::array();
    // Listing does not move jobs on: a Pack under check is shown as CHECKING until its job is
    // read.
    for (const auto& [id, pack] : _packs)
      if (pack.owner == user.id) list.push_back(pack.record);
    return Reply::json(list);
  }
  if (rest.isEmpty() && request.method == "POST") {
    base::Json body;
    try {
      body = request.json();
    } catch (const std::exception&) {
      // A body that can't be parsed is treated as null and gets the same VALIDATION answer as one
      // with missing fields.
      body = nullptr;
    }
    if (!body.is_object() || !body.contains("name") || !body["name"].is_string() || !body.contains("bytes") ||
        !body["bytes"].is_number_integer() || !body.contains("sha256") || !body["sha256"].is_string())
      return packProblem(400, "VALIDATION", QStringLiteral("A Pack needs a name, its bytes and its sha256."));
    const std::string sha = body["sha256"].get<std::string>();
    // Upper-case digits are refused because the digest is later compared as text with the
    // lower-case output of `toHex()`.
    const bool hex = sha.size() == 64 && std::all_of(sha.begin(), sha.end(), [](char c) {
                       return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                     });
    if (!hex) return packProblem(400, "VALIDATION", QStringLiteral("The sha256 must be 64 lower-case hex digits."));
    // Refuses by the declared size before anything is sent; the upload must then have exactly that
    // length.
    if (body["bytes"].get<std::int64_t>() > packLimit)
      return packProblem(413, "PACK_TOO_LARGE", QStringLiteral("The Pack is over 512 MB."));
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    StoredPack pack;
    pack.owner = user.id;
    pack.sha256 = sha;
    // Kept beside the record and not in it, since the record is sent to the client as it stands.
    pack.signature = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    pack.record = {{"id", id.toStdString()},
                   {"name", body["name"]},
                   {"bytes", body["bytes"]},
                   {"state", "UPLOADING"},
                   {"createdAt", base::Timestamp::now().toIso8601()}};
    const base::Json answer = pack.record;
    _packs.emplace_back(id, std::move(pack));
    QUrl address = url().resolved(QUrl(QStringLiteral("api/pack-files/") + id));
    // `pack` has been moved from by now, so the secret is read from the stored entry.
    address.setQuery(QStringLiteral("signature=") + packAddressSignature(_packs.back().second.signature, "PUT", id));
    return Reply::json({{"pack", answer},
                        {"method", "PUT"},
                        {"url", address.toString().toStdString()},
                        {"headers", {{"Content-Type", "application/zip"}}}},
                       201);
  }
  const auto found = std::find_if(_packs.begin(), _packs.end(), [&](const auto& pack) {
    // The test for an empty `rest` must come first, as it keeps `rest[0]` from being read when the
    // path names no Pack.
    return !rest.isEmpty() && pack.first == rest[0] && pack.second.owner == user.id;
  });
  if (found == _packs.end()) return packProblem(404, "NOT_FOUND", QStringLiteral("No such Pack."));
  StoredPack& pack = found->second;
  const QString id = found->first;
  if (rest.size() == 1 && request.method == "GET") {
    // A copy, because "into" depends on the campaign and user asked for and must not stay in the
    // stored Pack.
    base::Json record = pack.record;
    // Read for a campaign, a ready pack says how it lands there.
    const QUrlQuery query(request.query);
    if (query.hasQueryItem(QStringLiteral("campaign")) && record.contains("preview")) {
      record["preview"]["into"] =
          packIntoView(id, record, pack.file, query.queryItemValue(QStringLiteral("campaign"), QUrl::FullyDecoded), user.id);
    }
    return Reply::json(record);
  }
  if (rest.size() == 1 && request.method == "DELETE") {
    // A job still running on this Pack is not removed; it finds the Pack gone at its next reading
    // and ends as FAILED with NOT_FOUND.
    _packs.erase(found);
    return Reply::empty(204);
  }
  if (rest.size() == 2 && rest[1] == "complete" && request.method == "POST") {
    if (pack.record["state"] != "UPLOADING" || pack.file.isEmpty())
      return packProblem(409, "CONFLICT", QStringLiteral("The Pack's file has not arrived."));
    if (packJobRunningFor(user.id))
      return packProblem(409, "PACK_BUSY", QStringLiteral("Another Pack job is still running."));
    // Comes after the PACK_BUSY test, so a refused call leaves the Pack UPLOADING and can be
    // repeated later. From here on the signed address takes no more uploads.
    pack.record["state"] = "CHECKING";
    const QString jobId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    StoredPackJob job{.owner = user.id, .packId = id, .started = base::Timestamp::now(), .ended = false,
                      .record = {{"id", jobId.toStdString()}, {"state", "QUEUED"}}};
    // packJobNow must work on the job inside the map; changes to a copy would be lost at the next
    // reading.
    auto& stored = _packJobs.insert_or_assign(jobId, std::move(job)).first->second;
    return Reply::json(packJobNow(stored), 202);
  }
  if (rest.size() == 2 && rest[1] == "campaigns" && request.method == "POST") {
    base::Json body;
    try {
      body = request.json();
    } catch (const std::exception&) {
      body = nullptr;
    }
    if (!body.is_object() || !body.contains("name") || !body["name"].is_string())
      return packProblem(400, "VALIDATION", QStringLiteral("A campaign needs a name."));
    // The tests run from the Pack's state through the user's rights to the busy check, so a
    // request that could not succeed anyway does not move other jobs on.
    if (pack.record["state"] != "READY") return packProblem(409, "CONFLICT", QStringLiteral("The Pack isn't ready."));
    if (!mayCreateCampaigns(user.id))
      return packProblem(403, "EARLY_ACCESS", QStringLiteral("Creating campaigns needs early access."));
    if (pack.record.value("shareBlocked", false))
      return packProblem(403, "PACK_SHARE_BLOCKED", QStringLiteral("Only the account that exported it can use it."));
    if (packJobRunningFor(user.id))
      return packProblem(409, "PACK_BUSY", QStringLiteral("Another Pack job is still running."));
    QString name = QString::fromStdString(body["name"].get<std::string>()).trimmed();
    // A name of spaces alone is empty after trimming, and the campaign then takes the Pack's name.
    if (name.isEmpty()) name = QString::fromStdString(pack.record["name"].get<std::string>());
    const QString jobId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The user's name and the campaign's name are stored in the job because campaignFromPack runs
    // in a later reading, when this request is over.
    StoredPackJob job{.owner = user.id, .packId = id, .ownerName = user.displayName, .campaignName = name,
                      .started = base::Timestamp::now(), .ended = false,
                      .record = {{"id", jobId.toStdString()}, {"state", "QUEUED"}}, .kind = PackJobKind::create};
    auto& stored = _packJobs.insert_or_assign(jobId, std::move(job)).first->second;
    return Reply::json(packJobNow(stored), 202);
  }
  if (rest.size() == 2 && rest[1] == "download" && request.method == "GET") {
    // The state is tested here and again when the address is used, since the Pack may have changed
    // or been deleted in between.
    if (pack.record["state"] != "READY") return packProblem(409, "CONFLICT", QStringLiteral("The Pack isn't ready."));
    QUrl address = url().resolved(QUrl(QStringLiteral("api/pack-files/") + id));
    address.setQuery(QStringLiteral("signature=") + packAddressSignature(pack.signature, "GET", id));
    return Reply::json({{"url", address.toString().toStdString()}});
  }
  return std::nullopt;
}

}  // namespace server
