// The local service's records kept in its data folder: every record as rows of the store (server/store.h),
// the bytes of pictures, maps, photos and pack files as files beside it. After each change only the rows whose
// body changed are written, and the gone ones deleted, in one transaction; a failed write reads everything
// back, so what is in memory is always what is on disk.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <functional>
#include <stdexcept>

#include "server/local_service.h"
#include "server/store.h"

namespace server {

namespace {

// Keys with a number in them sort in that number's order.
std::string storageIndex(std::size_t index) {
  // Twelve digits with leading zeros make the text order of keys equal to their number order: 7
  // becomes 000000000007 and sorts before 000000000010, where a bare "7" would sort after "10".
  // loadRows rebuilds lists by appending in key order, so it depends on this. The buffer has room
  // for the twenty digits of the largest 64-bit number and the closing zero.
  char digits[24];
  std::snprintf(digits, sizeof digits, "%012zu", index);
  return digits;
}

base::Json storageText(const QString& text) { return text.toStdString(); }

// An absent key and a value that is no string both give a null QString, without an error. Where
// absent has a meaning of its own, as for a pack job's campaignName, the caller tests the value
// first.
QString storageQText(const base::Json& record, const char* key) {
  return record.contains(key) && record[key].is_string() ? QString::fromStdString(record[key].get<std::string>())
                                                         : QString();
}

// Only whole JSON numbers count; a fraction, a string or an absent key reads as 0.
std::int64_t storageNumber(const base::Json& record, const char* key) {
  return record.contains(key) && record[key].is_number_integer() ? record[key].get<std::int64_t>() : 0;
}

// An absent time becomes the timestamp of 0 microseconds, so an optional time such as an invite's
// expiresAt must be tested before it is read through this.
base::Timestamp storageTime(const base::Json& record, const char* key) {
  return base::Timestamp::fromMicros(storageNumber(record, key));
}

// Returns a copy, with null for an absent key, so fields that are kept as plain JSON come back as
// null rather than throw.
base::Json storageValue(const base::Json& record, const char* key) {
  return record.contains(key) ? record[key] : base::Json(nullptr);
}

// A member object, or an empty one when absent: a reference, so that iterating its items outlives no copy.
const base::Json& storageObject(const base::Json& record, const char* key) {
  // The shared empty object is static so that the returned reference stays valid after the call.
  // When the member exists, the reference points into the record, which must outlive the loop over
  // it.
  static const base::Json empty = base::Json::object();
  return record.contains(key) && record[key].is_object() ? record[key] : empty;
}

// Anything but an array reads as an empty list, with no problem reported. The lists of a table
// scene are read more strictly in loadRows, where a wrong shape throws.
std::vector<base::Json> storageList(const base::Json& record, const char* key) {
  std::vector<base::Json> list;
  if (record.contains(key) && record[key].is_array()) {
    for (const base::Json& each : record[key]) list.push_back(each);
  }
  return list;
}

base::Json storageArray(const std::vector<base::Json>& list) {
  base::Json array = base::Json::array();
  for (const base::Json& each : list) array.push_back(each);
  return array;
}

// A folder name from one of the service's ids: the id itself when it is made of letters, digits, "-" and "_"
// only, else its hash, so no id can lead out of the data folder.
QString storageFolderName(const QString& id) {
  // The ranges are spelled out because QChar::isLetter would also accept letters outside ASCII. An
  // empty id, or one longer than 80 characters, takes the hash as well; 40 hex digits of it are
  // kept.
  const bool plain = !id.isEmpty() && id.size() <= 80 && std::all_of(id.begin(), id.end(), [](QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('_');
  });
  if (plain) return id;
  return QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex().left(40));
}

constexpr const char* kStoreFile = "brindle.db";
// The top folders that openStore sweeps for files no row names. They are the groups collectRows
// passes to storedFile; a new group has to be added here too, or its leftovers stay on disk.
const QStringList& storageFileGroups() {
  static const QStringList groups{QStringLiteral("assets"), QStringLiteral("packs"), QStringLiteral("photos")};
  return groups;
}

}  // namespace

// What one pass of collectRows gathers for a write: row bodies, keys to delete and files to save
// first. commitChanges compares the bodies with _written and stores the difference; storedRows
// uses the bodies alone.
struct LocalService::StoreRows {
  bool whole = false;  // every row serialised, none taken as written
  // A key can occur twice here, since each pass for a campaign puts the counters again.
  // commitChanges keeps the first.
  std::vector<std::pair<std::string, std::string>> bodies;  // serialised now
  // The rows of the kinds only ever added to ("applied", "chat", "roll") are put only when new; those that
  // went are named here.
  std::vector<std::string> gone;
  // The key is the one used in _storedFiles, not a path; commitChanges looks the file's name up
  // there.
  std::vector<std::pair<std::string, QByteArray>> files;  // the stored files not yet on disk, by key

  void put(std::string key, const base::Json& body) { bodies.emplace_back(std::move(key), body.dump()); }
  // A list written as the JSON array of its records, without copying them into one first.
  void putList(std::string key, const std::vector<base::Json>& list) {
    // A length of 1 means only the bracket is there, so no comma goes before the first record. An
    // empty list gives "[]", which loadRows reads back as an empty array.
    std::string text = "[";
    for (const base::Json& each : list) {
      if (text.size() > 1) text += ',';
      text += each.dump();
    }
    bodies.emplace_back(std::move(key), text + ']');
  }
};

// Gives the name a row stores in place of the bytes, and queues the bytes in rows.files while they
// are not on disk. Nothing is written here: commitChanges saves the queued files before it writes
// the rows.
QString LocalService::storedFile(StoreRows& rows, const QString& group, const QString& id, const QString& part,
                                 const QByteArray& bytes) {
  // readStoredFile must build the same key, or loaded files would not be recognised. Photos and
  // packs have no part, so their keys end in a slash, as in "photos/p1/".
  const std::string key = (group + QLatin1Char('/') + id + QLatin1Char('/') + part).toStdString();
  StoredFileName& known = _storedFiles[key];
  // Bytes are shared when copied, so unchanged ones are known without hashing them again.
  if (known.name.isEmpty() || known.bytes.constData() != bytes.constData() || known.bytes.size() != bytes.size()) {
    // Keeping a share of the bytes is what makes the pointer test above sound: the buffer cannot
    // be freed and its address reused for other content, and a change to the record's own array
    // detaches it to a new address.
    known.bytes = bytes;
    known.onDisk = false;
    // The name follows from the content, so changed bytes get a new file and the old one stays
    // whole for the row that still names it. Two parts of one asset with equal bytes share one
    // file.
    known.name = group + QLatin1Char('/') + storageFolderName(id) + QLatin1Char('/') +
                 QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
  }
  // Queued again on each pass until commitChanges sets onDisk, so a pass that ends without a
  // write, such as storedRows, loses nothing.
  if (!known.onDisk) rows.files.emplace_back(key, bytes);
  return known.name;
}

// Reads the file a row names and records it in _storedFiles as already on disk. A file that cannot
// be read gives empty bytes and an entry in _storeProblems, which makes openStore refuse the
// folder.
QByteArray LocalService::readStoredFile(const QString& group, const QString& id, const QString& part,
                                        const QString& name) {
  QFile file(_dataFolder + QLatin1Char('/') + name);
  // The name comes out of a row, so it is held to its own group's folder before anything is
  // opened.
  const bool inside = name.startsWith(group + QLatin1Char('/')) && !name.contains(QStringLiteral(".."));
  if (!inside || !file.open(QIODevice::ReadOnly)) {
    _storeProblems.push_back(QStringLiteral("missing file %1 of %2 %3").arg(name, group, id));
    return {};
  }
  QByteArray bytes = file.readAll();
  const std::string key = (group + QLatin1Char('/') + id + QLatin1Char('/') + part).toStdString();
  // The entry shares its buffer with the returned bytes. The next storedFile call for the same
  // record therefore finds the same address and size, and neither hashes nor writes the file
  // again.
  _storedFiles[key] = {bytes, name, true};
  return bytes;
}

// ---- Records as rows

void LocalService::collectRows(StoreRows& rows, const QString* only) {
  // userOf in loadRows reads these two keys back; the two must change together.
  const auto userJson = [](const User& user) { return base::Json{{"id", storageText(user.id)}, {"name", storageText(user.displayName)}}; };
  // The rows of one campaign's table, talk and shows. These are the parts that can be written for
  // a single campaign; its other records are collected further down, in a full pass only.
  const auto campaignRows = [&](const QString& campaignId) {
    const std::string c = campaignId.toStdString();
    if (const auto table = _tables.find(campaignId); table != _tables.end()) {
      rows.put("table/" + c, {{"seq", table->second.seq}, {"epoch", storageText(table->second.epoch)}});
      for (const auto& [sceneId, scene] : table->second.scenes) {
        // Each list a row of its own, so a move writes its tokens again and not a map's hundreds of walls.
        const std::string at = "table-scene/" + c + "/" + sceneId + "/";
        rows.putList(at + "tokens", scene.tokens);
        rows.putList(at + "walls", scene.walls);
        rows.putList(at + "lights", scene.lights);
        rows.putList(at + "drawings", scene.drawings);
        rows.putList(at + "spawnAreas", scene.spawnAreas);
        rows.putList(at + "fogRegions", scene.fogRegions);
        // What is left of the scene after its lists. loadRows tells the rows apart by the word
        // after the last slash, so a new list needs a branch there as well as a line here.
        rows.put(at + "state", {{"fogEnabled", scene.fogEnabled}, {"vision", scene.vision}, {"encounter", scene.encounter},
                                {"encounterReordered", scene.encounterReordered}, {"mapView", scene.mapView}});
      }
      // What was applied is never changed afterwards, only added at the back and dropped from the front, so
      // a write looks only at the ends (a command's write must not grow with the table's history).
      const std::deque<Applied>& applied = table->second.applied;
      const std::string prefix = "applied/" + c + "/";
      for (auto each = applied.rbegin(); each != applied.rend(); ++each) {
        // Goes from the newest back and stops at the first key already written. With 1 to 100
        // written and 3 to 102 in memory, it puts 102 and 101, stops at 100, and the loop below
        // then names 1 and 2 as gone.
        std::string key = prefix + storageIndex(static_cast<std::size_t>(each->seq));
        if (!rows.whole && _written.contains(key)) break;
        rows.put(std::move(key), {{"seq", each->seq}, {"cmdId", each->cmdId}, {"userId", storageText(each->userId)}});
      }
      // "~" sorts after the digits, so with nothing left in the list the front lies behind all
      // keys of this prefix and they all go.
      const std::string front = applied.empty() ? prefix + "~" : prefix + storageIndex(static_cast<std::size_t>(applied.front().seq));
      // Skipped in a whole pass, which lists what is there and deletes nothing.
      for (auto at = _written.lower_bound(prefix); !rows.whole && at != _written.end() && at->first < front; ++at)
        rows.gone.push_back(at->first);
    }
    if (const auto talk = _talk.find(campaignId); talk != _talk.end()) {
      // Messages and rolls are only ever added: those after the last one written are new.
      const auto appended = [&](const char* kind, const std::vector<base::Json>& list) {
        // Counts down without letting the unsigned index fall below zero. With messages 0 to 4
        // written and seven in memory, it puts 6 and 5 and stops at 4. A change to an older
        // message would not be noticed here.
        for (std::size_t i = list.size(); i-- > 0;) {
          std::string key = std::string(kind) + "/" + c + "/" + storageIndex(i);
          if (!rows.whole && _written.contains(key)) break;
          rows.put(std::move(key), list[i]);
        }
      };
      appended("chat", talk->second.messages);
      appended("roll", talk->second.rolls);
      // Unlike messages, the set of joined users is written as one row and replaced whole when it
      // changes.
      base::Json joined = base::Json::array();
      for (const QString& user : talk->second.joined) joined.push_back(storageText(user));
      rows.put("joined/" + c, joined);
    }
    if (const auto shows = _shows.find(campaignId); shows != _shows.end()) {
      const Shows& s = shows->second;
      base::Json blocks = base::Json::object(), pins = base::Json::object();
      for (const auto& [id, block] : s.blocks) blocks[id] = block;
      for (const auto& [id, pin] : s.pins) pins[id] = pin;
      rows.put("shows/" + c, {{"handouts", storageArray(s.handouts)}, {"tables", storageArray(s.tables)},
                              {"images", storageArray(s.images)}, {"shown", s.shown}, {"onTable", s.onTable},
                              {"revealed", s.revealed}, {"blocks", blocks}, {"pins", pins}});
    }
  };
  // Collected before the early return below, so a write limited to some campaigns also stores the
  // counters that moved with it.
  rows.put("counters/all", {{"issued", _issued}, {"testPlayers", _testPlayers}, {"feedbackIssued", _feedbackIssued},
                            {"lastTalkMicros", _lastTalkMicros}});
  // A pass for one campaign ends here. Changes to the records below, such as members, characters,
  // assets or packs, reach the disk only through a commitChanges call without a campaign set.
  if (only) return campaignRows(*only);

  // A campaign may have an entry in only one of the three maps, so their ids are merged first; the
  // set visits each id once.
  std::set<QString> campaignIds;
  for (const auto& [id, table] : _tables) campaignIds.insert(id);
  for (const auto& [id, talk] : _talk) campaignIds.insert(id);
  for (const auto& [id, shows] : _shows) campaignIds.insert(id);
  for (const QString& id : campaignIds) campaignRows(id);

  for (const auto& [token, user] : _refreshTokens) rows.put("refresh-token/" + token.toStdString(), userJson(user));
  for (const auto& [token, user] : _accessTokens) rows.put("access-token/" + token.toStdString(), userJson(user));
  // The key holds the position, not the id, which is how the order survives a restart. Removing
  // the second of four campaigns rewrites the rows at 1 and 2 with their new contents and deletes
  // the row at 3. Characters, feedback, assets and packs work the same way.
  for (std::size_t i = 0; i < _campaigns.size(); ++i) {
    const Campaign& campaign = _campaigns[i];
    base::Json members = base::Json::array(), invites = base::Json::array();
    for (const Member& member : campaign.members) {
      members.push_back({{"user", userJson(member.user)}, {"role", storageText(member.role)},
                         {"joinedAt", member.joinedAt.micros()}, {"test", member.test}});
    }
    // An unset expiry or use limit is stored as null, and loadRows leaves the optional empty for
    // it; 0 would come back as a real limit.
    for (const Invite& invite : campaign.invites) {
      invites.push_back({{"id", storageText(invite.id)}, {"code", storageText(invite.code)},
                         {"createdAt", invite.createdAt.micros()},
                         {"expiresAt", invite.expiresAt ? base::Json(invite.expiresAt->micros()) : base::Json(nullptr)},
                         {"maxUses", invite.maxUses ? base::Json(*invite.maxUses) : base::Json(nullptr)},
                         {"uses", invite.uses}});
    }
    rows.put("campaign/" + storageIndex(i),
             {{"id", storageText(campaign.id)}, {"name", storageText(campaign.name)}, {"ownerId", storageText(campaign.ownerId)},
              {"activeSceneId", campaign.activeSceneId}, {"createdAt", campaign.createdAt.micros()},
              {"updatedAt", campaign.updatedAt.micros()}, {"nextSessionAt", campaign.nextSessionAt},
              {"coverAssetId", campaign.coverAssetId}, {"tableRules", campaign.tableRules}, {"members", members},
              {"invites", invites}});
  }
  for (std::size_t i = 0; i < _characters.size(); ++i) rows.put("character/" + storageIndex(i), _characters[i]);
  // The key alone is the record; the empty body is ignored on loading.
  for (const QString& user : _seeded) rows.put("seeded/" + user.toStdString(), base::Json::object());
  for (const auto& [owner, copies] : _sampleCopies) rows.putList("sample-copies/" + owner.toStdString(), copies);
  for (const auto& [home, entries] : _ownContent) {
    for (std::size_t i = 0; i < entries.size(); ++i) rows.put("content/" + home.toStdString() + "/" + storageIndex(i), entries[i]);
  }
  for (const auto& [campaign, scenes] : _scenes) {
    // An empty list gets no row, so the full write deletes the one it had, and after loading the
    // campaign has no entry in _scenes at all.
    if (!scenes.empty()) rows.putList("scenes/" + campaign.toStdString(), scenes);
  }
  for (const auto& [campaign, book] : _books) rows.put("book/" + campaign.toStdString(), book);
  for (const auto& [campaign, links] : _homebrewLinks) {
    base::Json list = base::Json::array();
    for (const HomebrewLinkRecord& link : links) list.push_back({{"owner", userJson(link.owner)}, {"linkedAt", link.linkedAt.micros()}});
    if (!links.empty()) rows.put("homebrew-links/" + campaign.toStdString(), list);
  }
  for (const auto& [user, request] : _accessRequests) rows.put("access-request/" + user.toStdString(), request);
  for (std::size_t i = 0; i < _feedback.size(); ++i) rows.put("feedback/" + storageIndex(i), _feedback[i]);
  for (const auto& [user, sent] : _feedbackSent) {
    base::Json times = base::Json::array();
    for (const base::Timestamp& at : sent) times.push_back(at.micros());
    rows.put("feedback-sent/" + user.toStdString(), times);
  }
  {
    // Written even when the set is empty. Without the row, loading would fall back to the default
    // administrator that clearRecords puts in.
    base::Json admins = base::Json::array();
    for (const QString& admin : _administrators) admins.push_back(storageText(admin));
    rows.put("administrators/all", admins);
  }
  for (const auto& [user, profile] : _profiles) {
    rows.put("profile/" + user.toStdString(),
             {{"providerName", storageText(profile.providerName)}, {"displayName", storageText(profile.displayName)},
              {"nameCustom", profile.nameCustom}, {"photoId", storageText(profile.photoId)}, {"tableColor", profile.tableColor}});
  }
  for (const auto& [id, png] : _photos) {
    // The row holds just the file's name. Because the name contains the hash of the bytes, a new
    // picture under the same id changes the row and so gets it written.
    rows.put("photo/" + id.toStdString(), {{"file", storageText(storedFile(rows, QStringLiteral("photos"), id, {}, png))}});
  }
  for (const auto& [user, grants] : _grants) rows.putList("grants/" + user.toStdString(), grants);
  for (std::size_t i = 0; i < _assets.size(); ++i) {
    const auto& [id, asset] = _assets[i];
    // "declared" keeps the type and size stated for each path, "files" the stored name of each
    // path whose bytes are held. The two can differ while an asset is not complete.
    base::Json declared = base::Json::object(), files = base::Json::object();
    for (const auto& [path, type] : asset.declared) declared[path.toStdString()] = {{"type", type.first}, {"bytes", type.second}};
    for (const auto& [path, bytes] : asset.files)
      files[path.toStdString()] = storageText(storedFile(rows, QStringLiteral("assets"), id, path, bytes));
    rows.put("asset/" + storageIndex(i),
             {{"id", storageText(id)}, {"scope", storageText(asset.scope)}, {"kind", asset.kind}, {"name", asset.name},
              {"width", asset.width}, {"height", asset.height}, {"declared", declared}, {"files", files},
              {"signature", storageText(asset.signature)}, {"complete", asset.complete}, {"uploader", storageText(asset.uploader)}});
  }
  // A pack without bytes stores null as its file, and loadRows then reads no file for it.
  for (std::size_t i = 0; i < _packs.size(); ++i) {
    const auto& [id, pack] = _packs[i];
    rows.put("pack/" + storageIndex(i),
             {{"id", storageText(id)}, {"owner", storageText(pack.owner)}, {"record", pack.record}, {"sha256", pack.sha256},
              {"file", pack.file.isEmpty() ? base::Json(nullptr)
                                           : storageText(storedFile(rows, QStringLiteral("packs"), id, {}, pack.file))},
              {"signature", pack.signature}});
  }
  for (const auto& [id, job] : _packJobs) {
    // The job's kind is stored as its number, so the order of PackJobKind's values is part of the
    // stored format.
    rows.put("pack-job/" + id.toStdString(),
             {{"owner", storageText(job.owner)}, {"packId", storageText(job.packId)}, {"ownerName", storageText(job.ownerName)},
              {"campaignName", job.campaignName ? storageText(*job.campaignName) : base::Json(nullptr)},
              {"started", job.started.micros()}, {"ended", job.ended}, {"record", job.record},
              {"kind", static_cast<int>(job.kind)}, {"campaignId", storageText(job.campaignId)}, {"body", job.body}});
  }
  for (const auto& [campaign, imports] : _packImports) {
    base::Json list = base::Json::array();
    for (const PackImportRecord& record : imports) {
      base::Json parts = base::Json::array();
      for (const PackImportedPart& part : record.parts) {
        parts.push_back({{"partId", part.partId}, {"type", part.type}, {"name", part.name}, {"recordId", part.recordId},
                         {"print", part.print}});
      }
      list.push_back({{"importId", record.importId}, {"packId", storageText(record.packId)}, {"version", record.version},
                      {"importedAt", record.importedAt.micros()}, {"parts", parts}, {"assets", record.assets}});
    }
    if (!imports.empty()) rows.put("pack-imports/" + campaign.toStdString(), list);
  }
}

// Resets the records to those of a new service, but leaves _store, _storedFiles and _written
// alone. loadRows calls it first so that rows are not added to what was there, and sets _written
// itself at its end.
void LocalService::clearRecords() {
  _refreshTokens.clear();
  _accessTokens.clear();
  _campaigns.clear();
  _testPlayers = 0;
  _characters.clear();
  _seeded.clear();
  _sampleCopies.clear();
  _ownContent.clear();
  _scenes.clear();
  _books.clear();
  _homebrewLinks.clear();
  _accessRequests.clear();
  _issued = 0;
  _tables.clear();
  _talk.clear();
  _lastTalkMicros = 0;
  _feedback.clear();
  _feedbackSent.clear();
  _feedbackIssued = 0;
  // The one record with a default that is not empty; a stored administrators row replaces it.
  _administrators = {QStringLiteral("dev-admin")};
  _shows.clear();
  _assets.clear();
  _packs.clear();
  _packJobs.clear();
  _packImports.clear();
  _profiles.clear();
  _photos.clear();
  _grants.clear();
}

// Rebuilds the records from the stored rows, both at opening and after a failed write. A row that
// cannot be read does not stop it: the problem goes into _storeProblems, and openStore decides on
// it. The map's key order matters, since lists are restored by appending.
void LocalService::loadRows(const std::map<std::string, std::string>& stored) {
  clearRecords();
  _storeProblems.clear();
  const auto userOf = [](const base::Json& json) { return User{storageQText(json, "id"), storageQText(json, "name")}; };
  for (const auto& [key, text] : stored) {
    // Parsing without exceptions gives a discarded value for bad text, which is checked below.
    const base::Json body = base::Json::parse(text, nullptr, false);
    // For "table-scene/c1/s1/walls" the kind is "table-scene", rest is "c1/s1/walls" and first is
    // "c1". Without a second slash, first is the whole of rest.
    const std::size_t slash = key.find('/');
    const std::string kind = key.substr(0, slash);
    const std::string rest = slash == std::string::npos ? std::string() : key.substr(slash + 1);
    const std::size_t inner = rest.find('/');
    const QString first = QString::fromStdString(rest.substr(0, inner));
    if (body.is_discarded()) {
      _storeProblems.push_back(QStringLiteral("row %1 is not JSON").arg(QString::fromStdString(key)));
      continue;
    }
    // The try is inside the loop so that one bad row does not hide the others; openStore can then
    // report all problems together.
    try {
    if (kind == "counters") {
      _issued = static_cast<int>(storageNumber(body, "issued"));
      _testPlayers = static_cast<int>(storageNumber(body, "testPlayers"));
      _feedbackIssued = static_cast<int>(storageNumber(body, "feedbackIssued"));
      _lastTalkMicros = storageNumber(body, "lastTalkMicros");
    } else if (kind == "table") {
      // Rows arrive in key order, so "applied" and "table-scene" rows come before their "table"
      // row. Each branch therefore creates the table when it is not there yet.
      Table& table = _tables[first];
      table.seq = storageNumber(body, "seq");
      table.epoch = storageQText(body, "epoch");
    } else if (kind == "table-scene") {
      // Cut at the last slash: "s1/walls" gives the scene "s1" and the part "walls".
      const std::string sceneAndPart = rest.substr(inner + 1);
      const std::size_t cut = sceneAndPart.rfind('/');
      LocalTableScene& scene = _tables[first].scenes[sceneAndPart.substr(0, cut)];
      const std::string part = sceneAndPart.substr(cut + 1);
      const auto list = [&] {
        // Throws instead of reading an empty list, so a damaged row is reported and not taken for
        // a scene without tokens or walls.
        if (!body.is_array()) throw std::runtime_error("not a list");
        return std::vector<base::Json>(body.begin(), body.end());
      };
      if (part == "tokens") {
        scene.tokens = list();
      } else if (part == "walls") {
        scene.walls = list();
      } else if (part == "lights") {
        scene.lights = list();
      } else if (part == "drawings") {
        scene.drawings = list();
      } else if (part == "spawnAreas") {
        scene.spawnAreas = list();
      } else if (part == "fogRegions") {
        scene.fogRegions = list();
      } else if (part != "state") {
        throw std::runtime_error("no such part of a scene");
      }
      // The lists are done at this point; the fields below are in the state row alone.
      if (part != "state") continue;
      // Json's value() throws when the body is no object or the field has another type, and the
      // catch below reports the row. An absent field takes the default.
      scene.fogEnabled = body.value("fogEnabled", false);
      scene.vision = storageValue(body, "vision");
      scene.encounter = storageValue(body, "encounter");
      scene.encounterReordered = body.value("encounterReordered", false);
      scene.mapView = storageValue(body, "mapView");
    } else if (kind == "applied") {
      // Key order is seq order here, so the oldest ends up at the front, as collectRows expects
      // when it looks for dropped entries.
      _tables[first].applied.push_back({storageNumber(body, "seq"), body.value("cmdId", std::string()), storageQText(body, "userId")});
    } else if (kind == "chat") {
      // The number in the key is the message's position. Loading in key order keeps each message
      // at the position its row names, which collectRows relies on to tell new ones from written
      // ones.
      _talk[first].addMessage(body);
    } else if (kind == "roll") {
      _talk[first].addRoll(body);
    } else if (kind == "joined" && body.is_array()) {
      // A row of this kind that is no array misses this branch and ends in the last one, so it is
      // reported too. The other kinds that test for an array behave alike.
      for (const base::Json& user : body) _talk[first].joined.insert(QString::fromStdString(user.get<std::string>()));
    } else if (kind == "shows") {
      Shows& shows = _shows[first];
      shows.handouts = storageList(body, "handouts");
      shows.tables = storageList(body, "tables");
      shows.images = storageList(body, "images");
      for (const base::Json& id : storageList(body, "shown")) shows.shown.push_back(id.get<std::string>());
      shows.onTable = storageValue(body, "onTable");
      for (const base::Json& id : storageList(body, "revealed")) shows.revealed.push_back(id.get<std::string>());
      for (const auto& [id, block] : storageObject(body, "blocks").items()) shows.blocks[id] = block;
      for (const auto& [id, pin] : storageObject(body, "pins").items()) shows.pins[id] = pin;
    } else if (kind == "refresh-token") {
      // Takes all of rest, not first, so a token with a slash in it would come back whole.
      _refreshTokens[QString::fromStdString(rest)] = userOf(body);
    } else if (kind == "access-token") {
      _accessTokens[QString::fromStdString(rest)] = userOf(body);
    } else if (kind == "campaign") {
      Campaign campaign{storageQText(body, "id"), storageQText(body, "name"), storageQText(body, "ownerId"),
                        storageValue(body, "activeSceneId"), storageTime(body, "createdAt"), storageTime(body, "updatedAt"),
                        storageValue(body, "nextSessionAt"), storageValue(body, "coverAssetId"),
                        storageValue(body, "tableRules"), {}, {}};
      for (const base::Json& member : storageList(body, "members")) {
        campaign.members.push_back({userOf(storageValue(member, "user")), storageQText(member, "role"),
                                    storageTime(member, "joinedAt"), member.value("test", false)});
      }
      for (const base::Json& invite : storageList(body, "invites")) {
        Invite stored{storageQText(invite, "id"), storageQText(invite, "code"), storageTime(invite, "createdAt"),
                      std::nullopt, std::nullopt, storageNumber(invite, "uses")};
        // Tested for a number first, because storageTime would turn null into the timestamp 0 and
        // the invite would have an expiry it was not given.
        if (storageValue(invite, "expiresAt").is_number_integer()) stored.expiresAt = storageTime(invite, "expiresAt");
        if (storageValue(invite, "maxUses").is_number_integer()) stored.maxUses = storageNumber(invite, "maxUses");
        campaign.invites.push_back(std::move(stored));
      }
      _campaigns.push_back(std::move(campaign));
    } else if (kind == "character") {
      _characters.push_back(body);
    } else if (kind == "seeded") {
      _seeded.insert(first);
    } else if (kind == "sample-copies" && body.is_array()) {
      _sampleCopies[first] = std::vector<base::Json>(body.begin(), body.end());
    } else if (kind == "content") {
      // Cut at the last slash, before the index, so the part before it may contain slashes itself:
      // "a/b/000000000003" belongs to "a/b".
      _ownContent[QString::fromStdString(rest.substr(0, rest.rfind('/')))].push_back(body);
    } else if (kind == "scenes" && body.is_array()) {
      _scenes[first] = std::vector<base::Json>(body.begin(), body.end());
    } else if (kind == "book") {
      _books[first] = body;
    } else if (kind == "homebrew-links" && body.is_array()) {
      for (const base::Json& link : body) _homebrewLinks[first].push_back({userOf(storageValue(link, "owner")), storageTime(link, "linkedAt")});
    } else if (kind == "access-request") {
      _accessRequests[first] = body;
    } else if (kind == "feedback") {
      _feedback.push_back(body);
    } else if (kind == "feedback-sent" && body.is_array()) {
      for (const base::Json& at : body) _feedbackSent[first].push_back(base::Timestamp::fromMicros(at.get<std::int64_t>()));
    } else if (kind == "administrators" && body.is_array()) {
      // Drops the default from clearRecords, so the stored set is taken exactly, even when it is
      // empty.
      _administrators.clear();
      for (const base::Json& admin : body) _administrators.insert(QString::fromStdString(admin.get<std::string>()));
    } else if (kind == "profile") {
      _profiles[first] = {storageQText(body, "providerName"), storageQText(body, "displayName"), body.value("nameCustom", false),
                          storageQText(body, "photoId"), storageValue(body, "tableColor")};
    } else if (kind == "photo") {
      _photos[first] = readStoredFile(QStringLiteral("photos"), first, {}, storageQText(body, "file"));
    } else if (kind == "grants" && body.is_array()) {
      _grants[first] = std::vector<base::Json>(body.begin(), body.end());
    } else if (kind == "asset") {
      const QString id = storageQText(body, "id");
      StoredAsset asset;
      asset.scope = storageQText(body, "scope");
      asset.kind = body.value("kind", std::string());
      asset.name = storageValue(body, "name");
      asset.width = storageValue(body, "width");
      asset.height = storageValue(body, "height");
      for (const auto& [path, type] : storageObject(body, "declared").items())
        asset.declared[QString::fromStdString(path)] = {type.value("type", std::string()), storageNumber(type, "bytes")};
      for (const auto& [path, name] : storageObject(body, "files").items()) {
        const QString part = QString::fromStdString(path);
        // Read under the same group, id and path that collectRows passes to storedFile, so the
        // next write finds the file known and leaves it.
        asset.files[part] = readStoredFile(QStringLiteral("assets"), id, part, QString::fromStdString(name.get<std::string>()));
      }
      asset.signature = storageQText(body, "signature");
      asset.complete = body.value("complete", false);
      asset.uploader = storageQText(body, "uploader");
      _assets.emplace_back(id, std::move(asset));
    } else if (kind == "pack") {
      const QString id = storageQText(body, "id");
      StoredPack pack{storageQText(body, "owner"), storageValue(body, "record"), body.value("sha256", std::string()), {},
                      body.value("signature", std::string())};
      if (storageValue(body, "file").is_string()) pack.file = readStoredFile(QStringLiteral("packs"), id, {}, storageQText(body, "file"));
      _packs.emplace_back(id, std::move(pack));
    } else if (kind == "pack-job") {
      // The stored kind is held to 0 to 3 before the cast, so a 7 would become 3. Another value in
      // PackJobKind needs a higher bound here, or its jobs come back as the wrong kind.
      StoredPackJob job{storageQText(body, "owner"), storageQText(body, "packId"), storageQText(body, "ownerName"),
                        std::nullopt, storageTime(body, "started"), body.value("ended", false), storageValue(body, "record"),
                        static_cast<PackJobKind>(std::clamp<std::int64_t>(storageNumber(body, "kind"), 0, 3)),
                        storageQText(body, "campaignId"), storageValue(body, "body")};
      // Null stays an empty optional, while an empty string is kept as a name that is set.
      if (storageValue(body, "campaignName").is_string()) job.campaignName = storageQText(body, "campaignName");
      _packJobs[QString::fromStdString(rest)] = std::move(job);
    } else if (kind == "pack-imports" && body.is_array()) {
      for (const base::Json& record : body) {
        PackImportRecord stored{record.value("importId", std::string()), storageQText(record, "packId"),
                                storageNumber(record, "version"), storageTime(record, "importedAt"), {}, {}};
        for (const base::Json& part : storageList(record, "parts")) {
          stored.parts.push_back({part.value("partId", std::string()), part.value("type", std::string()),
                                  part.value("name", std::string()), part.value("recordId", std::string()),
                                  part.value("print", std::string())});
        }
        for (const base::Json& asset : storageList(record, "assets")) stored.assets.insert(asset.get<std::string>());
        _packImports[first].push_back(std::move(stored));
      }
    } else {
      _storeProblems.push_back(QStringLiteral("row %1 is of no known kind").arg(QString::fromStdString(key)));
    }
    } catch (const std::exception& failure) {
      // A row of the right kind in a shape this program never writes.
      _storeProblems.push_back(QStringLiteral("row %1 cannot be read (%2)").arg(QString::fromStdString(key), QString::fromUtf8(failure.what())));
    }
  }
  // From here _written mirrors the store: the hash of each row's text as it was read. The hashes
  // are made anew on each load and are not stored, since std::hash need not give the same values
  // in another run.
  _written.clear();
  for (const auto& [key, text] : stored) _written[key] = std::hash<std::string>{}(text);
}

// ---- Opening and writing

bool LocalService::openStore(const QString& folder, QString* error) {
  // All failures in here, from the store, the rows or the check below, end as one message and a
  // false return.
  try {
    // Held in a local until its rows have been read, so a file that cannot be opened leaves the
    // members as they were.
    auto store = std::make_unique<server::Store>(folder + QLatin1Char('/') + QLatin1String(kStoreFile));
    const std::map<std::string, std::string> rows = store->readAll();
    // Must be set before loadRows, because readStoredFile builds its paths from it.
    _dataFolder = folder;
    _store = std::move(store);
    loadRows(rows);
    if (!_storeProblems.isEmpty()) {
      // Going on would write over what could not be read.
      const QString problems = _storeProblems.join(QStringLiteral("; "));
      // The store is dropped along with the records. Without one, commitChanges writes nothing, so
      // the emptied records cannot delete the rows still in the file.
      _store.reset();
      clearRecords();
      throw server::StoreError("The data file " + (folder + QLatin1Char('/') + QLatin1String(kStoreFile)).toStdString() +
                               " holds what this server cannot read: " + problems.toStdString() + ".");
    }
  } catch (const std::exception& failure) {
    if (error) *error = QString::fromUtf8(failure.what());
    return false;
  }
  // The files no row names are what a write left behind before it failed.
  std::set<QString> named;
  // loadRows has entered each file it read in _storedFiles. The sweep may only run after a load
  // without problems; before that, files still in use would count as unnamed and be removed.
  for (const auto& [key, file] : _storedFiles) named.insert(file.name);
  for (const QString& group : storageFileGroups()) {
    QDirIterator files(folder + QLatin1Char('/') + group, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      // Made relative to the data folder, the path has the form of a stored name,
      // "group/folder/hash", and can be compared with it directly.
      const QString path = files.next();
      if (!named.contains(QDir(folder).relativeFilePath(path))) QFile::remove(path);
    }
  }
  return true;
}

// All records as they would be stored, by key, taken from memory and without writing. Setting
// whole brings in the applied commands, messages and rolls that a normal pass leaves out as
// already written.
std::map<std::string, std::string> LocalService::storedRows() {
  StoreRows rows;
  rows.whole = true;
  collectRows(rows, nullptr);
  return {std::make_move_iterator(rows.bodies.begin()), std::make_move_iterator(rows.bodies.end())};
}

// Judges by the records in memory, and by campaigns, characters and access tokens only; other
// records may exist while this is true.
bool LocalService::storeIsEmpty() const { return _campaigns.empty() && _characters.empty() && _accessTokens.empty(); }

void LocalService::limitStorePages(std::int64_t pages) {
  if (_store) _store->limitPages(pages);
}

std::int64_t LocalService::storePageCount() const { return _store ? _store->pageCount() : 0; }

// Stores what changed since the last write. Without a set it covers all records; with one, only
// the tables, talk and shows of those campaigns, plus the counters. On failure it returns false,
// puts the reason in _lastStoreError and reloads the records, so pointers or references into them
// taken before the call are no longer valid.
bool LocalService::commitChanges(const std::set<QString>* campaigns) {
  // Without an open store the service lives in memory only, and that counts as success.
  if (!_store) return true;
  StoreRows rows;
  // The rows this write covers: all of them, or only those the campaigns' tables, chat and shows hold.
  std::vector<std::string> scopes;
  if (campaigns) {
    for (const QString& campaignId : *campaigns) {
      collectRows(rows, &campaignId);
      const std::string c = campaignId.toStdString();
      // A scope ending in a slash covers all keys that begin with it, the others one exact key.
      // Applied commands, messages and rolls are left out on purpose: a pass does not collect
      // their older rows, which would then look deleted.
      for (std::string scope : {"table/" + c, "table-scene/" + c + "/", "joined/" + c, "shows/" + c}) scopes.push_back(std::move(scope));
    }
    scopes.emplace_back("counters/all");
  } else {
    collectRows(rows, nullptr);
  }
  // Tells whether this write is limited to some campaigns; it holds no id.
  const bool campaignId = campaigns != nullptr;
  // Covers each collected row, changed or not. It serves to find the rows that are gone, and later
  // to update _written.
  std::map<std::string, std::size_t> hashes;
  std::vector<std::pair<std::string, std::string>> put;
  for (auto& [key, body] : rows.bodies) {
    if (hashes.contains(key)) continue;  // the counters, put with each campaign
    // A hash is kept in place of the text, so memory does not hold a second copy of every body. A
    // row whose hash equals the written one counts as unchanged.
    const std::size_t hash = std::hash<std::string>{}(body);
    hashes[key] = hash;
    const auto found = _written.find(key);
    if (found == _written.end() || found->second != hash) put.emplace_back(key, std::move(body));
  }
  std::vector<std::string> gone = std::move(rows.gone);
  const auto present = [&](const std::string& key) { return hashes.contains(key); };
  if (!campaignId) {
    // In a full write, what was written before but not collected now is gone, except for the kinds
    // handled below.
    for (const auto& [key, hash] : _written) {
      if (present(key)) continue;
      // A row of the kinds only added to goes only with its campaign's table or talk.
      const std::size_t slash = key.find('/');
      const std::string kind = key.substr(0, slash);
      if (kind == "applied" || kind == "chat" || kind == "roll") {
        // The id stands between the first and second slash: "chat/c1/000000000004" gives "c1".
        const QString owner = QString::fromStdString(key.substr(slash + 1, key.find('/', slash + 1) - slash - 1));
        // collectRows stops at the first row already written, so the older ones are missing from
        // hashes though they still exist. As long as the table or talk is there they are kept;
        // without this test each full write would delete them. Applied rows that were dropped are
        // already in gone.
        if (kind == "applied" ? _tables.contains(owner) : _talk.contains(owner)) continue;
      }
      gone.push_back(key);
    }
  } else {
    for (const std::string& scope : scopes) {
      const bool prefix = scope.ends_with('/');
      // An exact scope matches one key at most, so "table/c1" does not touch "table/c12". A prefix
      // runs on until the first key that does not begin with it.
      for (auto at = _written.lower_bound(scope); at != _written.end(); ++at) {
        if (prefix ? !at->first.starts_with(scope) : at->first != scope) break;
        if (!present(at->first)) gone.push_back(at->first);
      }
    }
  }
  if (put.empty() && gone.empty()) return true;
  try {
    // The files a row names are whole on disk before the row is.
    for (const auto& [key, bytes] : rows.files) {
      StoredFileName& known = _storedFiles[key];
      // The name ends in the hash of the content, so a file already at this path holds these bytes
      // and is not written again.
      const QString path = _dataFolder + QLatin1Char('/') + known.name;
      if (!QFile::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // QSaveFile writes to a temporary file and gives it its name on commit, so an interrupted
        // write leaves no partial file under a name the exists test would accept.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
          throw server::StoreError("The file " + path.toStdString() + " cannot be written: " + file.errorString().toStdString());
      }
      // Stays set even if the rows fail below, since the file itself is there.
      known.onDisk = true;
    }
    _store->write(put, gone);
  } catch (const std::exception& failure) {
    // Kept before the reload, which may fail as well and then adds its own message.
    _lastStoreError = QString::fromUtf8(failure.what());
    // What is in memory goes back to what the store holds, so nothing unstored is ever answered.
    try {
      // This also resets _written to what the store holds, so the next write compares against the
      // right rows.
      loadRows(_store->readAll());
    } catch (const std::exception& reread) {
      _lastStoreError += QLatin1Char(' ') + QString::fromUtf8(reread.what());
    }
    return false;
  }
  // Only after the store has taken the rows: updated earlier, a failed write would leave them
  // marked as written. The bodies were moved into put, but the hashes were kept.
  for (const auto& [key, body] : put) _written[key] = hashes[key];
  for (const std::string& key : gone) _written.erase(key);
  return true;
}

}  // namespace server
