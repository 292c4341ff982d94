// The local service's characters, in memory: per owner in the roster and per campaign.
#include <QUuid>
#include <algorithm>
#include <utility>

#include "server/local_service.h"
#include "server/sample_characters.h"

namespace server {

namespace {

// Answers character requests from one in-memory list of JSON records, _characters. A request comes
// in through answerCharacters, which works out the caller's role, finds the record and either
// answers directly or hands it to the move and row handlers; answerMyCharacters reads the same
// list for a single user. A record belongs to the roster while its campaignId is null and to a
// campaign otherwise. Creating and updating take their times from characterStamp, so those stamps
// keep rising across all characters.
Reply characterServiceProblem(int status, const char* code, const QString& detail) {
  return Reply::problem(status, QString::fromLatin1(code), detail);
}

Reply characterServiceNotFound() {
  return characterServiceProblem(404, "NOT_FOUND", QStringLiteral("No such character."));
}

Reply characterServiceForbidden() {
  return characterServiceProblem(403, "FORBIDDEN", QStringLiteral("Only its owner or a GM may change this character."));
}

Reply characterServiceInvalid(const QString& detail) {
  return characterServiceProblem(400, "VALIDATION_FAILED", detail);
}

// Reads a text field without throwing: a record that is not an object, a missing key and a value
// of another type each give an empty string. A null campaignId therefore reads as empty, which
// classNameOf takes to mean the roster.
QString characterServiceText(const base::Json& record, const char* key) {
  if (!record.is_object() || !record.contains(key) || !record[key].is_string()) return {};
  return QString::fromStdString(record[key].get<std::string>());
}

// Strictly later than every stamp before it, with microseconds, as the service's version stamps are.
base::Timestamp characterStamp() {
  // Shared by all calls, so stamps rise across characters and not just within one. If the clock
  // still shows the last stamp, say 5000000 microseconds, the new one becomes 5000001.
  static base::Timestamp last;
  base::Timestamp now = base::Timestamp::now();
  if (now <= last) now = last.plusMicros(1);
  last = now;
  return now;
}

base::Json newCharacterRecord(const QString& ownerId, const base::Json& campaignId, const QString& name,
                              base::Json build, bool draft) {
  // Taken once, so a new record's createdAt and updatedAt are equal.
  const std::string stamp = characterStamp().toIso8601();
  return {{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
          {"campaignId", campaignId},
          {"ownerId", ownerId.toStdString()},
          {"name", name.toStdString()},
          {"build", std::move(build)},
          {"currentHp", nullptr},
          {"tempHp", 0},
          {"uses", base::Json::object()},
          {"tokenImageId", nullptr},
          {"draft", draft},
          {"aiGenerated", false},
          {"createdAt", stamp},
          {"updatedAt", stamp}};
}

// The stored keys that the sent object leaves out are kept.
void keepMissing(base::Json& sent, const base::Json& stored, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    // Only an absent key is filled in. A key sent as null or as an empty list is present, so it
    // replaces the stored value.
    if (!sent.contains(key) && stored.is_object() && stored.contains(key)) sent[key] = stored[key];
  }
}

}  // namespace

// Gives code outside the unnamed namespace the same rising sequence; a time read straight from the
// clock could tie with a stamp already given out.
base::Timestamp localCharacterStamp() { return characterStamp(); }

// Fills a user's roster once. _seeded remembers the user, so a repeated call adds nothing and a
// sample the user has deleted does not come back.
void LocalService::addSampleCharacters(const User& user) {
  if (!_seeded.insert(user.id).second) return;
  for (const SampleCharacter& sample : sampleCharacters()) {
    // The record is made first because sampleBuildFor needs its fresh id; the empty build only
    // holds the place until then.
    base::Json record = newCharacterRecord(user.id, nullptr, QString::fromUtf8(sample.name), base::Json::object(), false);
    base::Json copies = base::Json::array();
    record["build"] = sampleBuildFor(sample, record["id"].get<std::string>(), user.id.toStdString(), copies);
    // Applied last, so a key in the sample's play data wins over the default that
    // newCharacterRecord wrote, such as a tempHp of 0.
    for (const auto& [key, value] : sample.play.items()) record[key] = value;
    // Kept under the user's id, where contentOf picks them up for that user's own library; a
    // campaign's library does not include them.
    for (base::Json& copy : copies) _sampleCopies[user.id].push_back(std::move(copy));
    _characters.push_back(std::move(record));
  }
  // A monster of the user's own homebrew (not a beast), for the companion picker's "Your homebrew".
  base::Json sprite = sampleContentEntry("MONSTER", "moss-sprite", "Moss Sprite",
                                         {{"type", "Fey"}, {"sizes", {"TINY"}}, {"challengeRating", "1/4"}, {"hitPoints", 5},
                                          {"armorClass", 15}, {"speeds", {{"WALK", 10}, {"FLY", 40}}}});
  // The user id is part of the entry id, so the sprites of two users stay distinct when both
  // homebrews are linked into one campaign.
  sprite["id"] = "moss-sprite-" + user.id.toStdString();
  sprite["source"] = "CUSTOM";
  sprite["ownerId"] = user.id.toStdString();
  sprite["ownerName"] = user.displayName.toStdString();
  addHomebrewEntry(user.id, std::move(sprite));
}

// Looks the class up in the library the character lives with: its campaign's if it has one,
// otherwise its owner's own. Each call has contentOf build a full copy of that library. An id that
// is not there as a class gives null.
base::Json LocalService::classNameOf(const base::Json& character, const base::Json& classId) {
  const QString campaignId = characterServiceText(character, "campaignId");
  const std::vector<base::Json> library =
      contentOf(campaignId.isEmpty() ? nullptr : &campaignId, characterServiceText(character, "ownerId"));
  for (const base::Json& entry : library) {
    if (entry.value("id", base::Json()) == classId && entry.value("kind", base::Json()) == "CLASS") {
      return entry.value("name", base::Json());
    }
  }
  return nullptr;
}

base::Json LocalService::myCharacterJson(const base::Json& character) {
  base::Json row{{"id", character["id"]},           {"name", character["name"]},
                 {"campaignId", character["campaignId"]}, {"campaignName", nullptr},
                 {"className", nullptr},            {"level", 0},
                 {"tokenImageId", character["tokenImageId"]}, {"draft", character["draft"]},
                 {"updatedAt", character["updatedAt"]}, {"aiGenerated", character["aiGenerated"]}};
  if (character["campaignId"].is_string()) {
    if (const Campaign* campaign = findCampaign(QString::fromStdString(character["campaignId"].get<std::string>()))) {
      row["campaignName"] = campaign->name.toStdString();
    }
  }
  const base::Json& classes = character["build"].value("classes", base::Json::array());
  int level = 0;
  for (const base::Json& entry : classes) {
    // Levels add up over the classes: 3 in the first and 2 in the second give level 5, while
    // className below comes from the first class alone.
    if (entry.is_object() && entry.value("level", base::Json(0)).is_number_integer()) level += entry["level"].get<int>();
  }
  if (!classes.empty() && classes[0].is_object() && classes[0].contains("classId")) row["className"] = classNameOf(character, classes[0]["classId"]);
  row["level"] = level;
  return row;
}

// Lists one side of a user's characters: the roster when roster is true, those in campaigns when
// it is false. The records flag chooses between the stored record as it is and the shorter row of
// myCharacterJson.
Reply LocalService::answerMyCharacters(const User& user, bool roster, bool records) {
  base::Json list = base::Json::array();
  for (const base::Json& character : _characters) {
    if (characterServiceText(character, "ownerId") != user.id) continue;
    if (character["campaignId"].is_null() != roster) continue;
    list.push_back(records ? character : myCharacterJson(character));
  }
  return Reply::json(list);
}

Reply LocalService::answerCharacters(const RecordedRequest& request, const User& user, const QString* campaignId,
                                     const QStringList& rest) {
  base::Json body;
  try {
    body = request.json();
  } catch (...) {
    return characterServiceProblem(400, "BAD_REQUEST", QStringLiteral("The body is not JSON."));
  }
  // Gives an empty role for an unknown campaign and for a non-member alike, so the checks below
  // answer both with the same 404.
  const auto roleIn = [&](const QString& id) -> QString {
    const Campaign* campaign = findCampaign(id);
    if (!campaign) return {};
    for (const Member& member : campaign->members) {
      if (member.user.id == user.id) return member.role;
    }
    return {};
  };
  if (campaignId && roleIn(*campaignId).isEmpty()) return characterServiceNotFound();
  // Held as JSON so it compares directly with a record's campaignId; null stands for the roster.
  const base::Json home = campaignId ? base::Json(campaignId->toStdString()) : base::Json(nullptr);

  if (rest.isEmpty() && campaignId && request.method == "GET") {
    base::Json list = base::Json::array();
    for (const base::Json& character : _characters) {
      if (character["campaignId"] == home) list.push_back(character);
    }
    // The exchange empties the delay as it is read, so later lists answer at once until it is set
    // again.
    if (const auto delay = std::exchange(_characterListDelay, std::nullopt)) return Reply::json(list).after(*delay);
    return Reply::json(list);
  }
  if (rest.isEmpty() && request.method == "POST") {
    if (!body.is_object() || !body.contains("name") || !body["name"].is_string()) {
      return characterServiceInvalid(QStringLiteral("A character needs a name."));
    }
    QString ownerId = user.id;
    if (body.contains("ownerId")) {
      if (!body["ownerId"].is_string()) return characterServiceInvalid(QStringLiteral("The owner is not a text."));
      ownerId = QString::fromStdString(body["ownerId"].get<std::string>());
      // Creating for someone else takes a GM of the campaign in the path; without a campaign the
      // owner can only be the caller.
      if (ownerId != user.id && (!campaignId || roleIn(*campaignId) != "GM")) return characterServiceForbidden();
    }
    base::Json build = body.value("build", base::Json::object());
    if (!build.is_object()) return characterServiceInvalid(QStringLiteral("The build is not an object."));
    _characters.push_back(newCharacterRecord(ownerId, home, QString::fromStdString(body["name"].get<std::string>()),
                                             std::move(build), body.value("draft", base::Json(false)) == true));
    return Reply::json(_characters.back(), 201);
  }
  // From here on rest[0] is read as the character's id, so an empty rest must not get past this
  // point.
  if (rest.isEmpty()) return characterServiceNotFound();

  const auto found = std::find_if(_characters.begin(), _characters.end(), [&](const base::Json& character) {
    return characterServiceText(character, "id") == rest[0];
  });
  if (found == _characters.end()) return characterServiceNotFound();
  // A campaign path reaches only that campaign's characters. Without one, any id is looked up and
  // the role check below decides.
  if (campaignId && (*found)["campaignId"] != home) return characterServiceNotFound();
  base::Json& character = *found;
  const bool owner = characterServiceText(character, "ownerId") == user.id;
  // The role comes from the campaign the character is in, not from the path, so a GM keeps their
  // rights when the request names the character alone. A roster character gives no role, which
  // leaves only its owner.
  const QString role =
      character["campaignId"].is_string() ? roleIn(QString::fromStdString(character["campaignId"].get<std::string>())) : QString();
  // An outsider gets the same answer as for an unknown id. A fellow member of the campaign passes
  // and may read the character but not change it.
  if (!owner && role.isEmpty()) return characterServiceNotFound();
  const bool mayChange = owner || role == "GM";

  if (rest.size() == 1 && request.method == "GET") return Reply::json(character);
  if (rest.size() == 1 && request.method == "DELETE") {
    if (!mayChange) return characterServiceForbidden();
    // The reference named character ends here, as it refers to the erased element; nothing may use
    // it afterwards.
    _characters.erase(found);
    return Reply::empty();
  }
  if (rest.size() == 1 && request.method == "PUT") {
    if (!mayChange) return characterServiceForbidden();
    if (!body.is_object() || !body.value("name", base::Json()).is_string() ||
        !body.value("ownerId", base::Json()).is_string() || !body.value("build", base::Json()).is_object() ||
        !body.value("since", base::Json()).is_string()) {
      return characterServiceInvalid(QStringLiteral("A character needs a name, an owner, a build and since."));
    }
    // Only the campaign's GM hands a character to someone else.
    if (body["ownerId"] != character["ownerId"] && body["ownerId"] != base::Json(user.id.toStdString()) && role != "GM") {
      return characterServiceForbidden();
    }
    base::Json build = body["build"];
    // Counts only a list that was sent; stored companions are carried over after this check.
    if (build.contains("companions") && build["companions"].is_array() && build["companions"].size() > 10) {
      return characterServiceInvalid(QStringLiteral("A character has at most 10 companions."));
    }
    // Must run while character still holds the old build, because the assignment below replaces
    // the build whole and would lose these four keys for a client that does not send them.
    keepMissing(build, character["build"], {"customAttacks", "customFeatures", "companions", "knownForms"});
    character["name"] = body["name"];
    character["ownerId"] = body["ownerId"];
    character["build"] = std::move(build);
    // Unlike the four kept keys, an image or a draft flag that is left out is reset, to null and
    // to false.
    character["tokenImageId"] = body.value("tokenImageId", base::Json(nullptr));
    character["draft"] = body.value("draft", base::Json(false)) == true;
    character["updatedAt"] = characterStamp().toIso8601();
    return Reply::json(character);
  }
  if (rest.size() == 2 && rest[1] == "state" && request.method == "PUT") {
    if (!mayChange) return characterServiceForbidden();
    if (!body.is_object() || !body.value("uses", base::Json()).is_object() ||
        !body.value("tempHp", base::Json()).is_number()) {
      return characterServiceInvalid(QStringLiteral("A state needs hit points and uses."));
    }
    base::Json uses = body["uses"];
    // The uses are replaced whole as well: a stored key that is not sent is gone, except for
    // companions and form.
    keepMissing(uses, character["uses"], {"companions", "form"});
    character["currentHp"] = body.value("currentHp", base::Json(nullptr));
    character["tempHp"] = body["tempHp"];
    character["uses"] = std::move(uses);
    character["updatedAt"] = characterStamp().toIso8601();
    return Reply::json(character);
  }
  // An empty result passes the request on to the next handler and at last to the 404.
  if (std::optional<Reply> moved = answerCharacterMove(request, user, character, owner, rest, body)) return *moved;
  if (std::optional<Reply> row = answerCharacterRows(request, user, character, mayChange, rest, body)) return *row;
  return characterServiceNotFound();
}

}  // namespace server
