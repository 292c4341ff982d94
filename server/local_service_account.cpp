// The account record, the profile with its photo, and the early-access request of the local service.
#include <QUuid>
#include <algorithm>

#include "base/timestamp.h"
#include "server/local_service.h"

namespace server {

namespace {

// Answers the signed-in user's account requests and keeps the records behind them in step.
// answerAccount reads and edits the profile in _profiles, takes photo uploads and early-access
// requests, and deletes the account; a path or method it does not know comes back as nullopt. The
// profile holds the current name, while tokens, seats and campaign members carry copies, so an
// edit is stored first and profileChanged then copies it out. A photo takes three calls in order:
// a POST that declares it in _pendingPhotos, a PUT of its bytes to answerPhotoFile, and a POST
// that completes it into _photos.
constexpr int kAccountNoteLimit = 500;
constexpr qsizetype kProfileNameLimit = 32;
constexpr qint64 kPhotoLimit = 2 * 1024 * 1024;
// The names a client may send as tableColor. The refusal text in answerAccount says there are
// eight, so it has to change with this list.
constexpr const char* kProfileColors[] = {"sky", "coral", "moss", "orchid", "amber", "teal", "rose", "violet"};

Reply accountProblem(int status, const char* code, const char* detail) {
  return Reply::problem(status, QString::fromLatin1(code), QString::fromLatin1(detail));
}

// Gives nullopt both for a body that does not parse and for JSON that is not an object, so callers
// need one test and choose their own refusal.
std::optional<base::Json> accountBody(const RecordedRequest& request) {
  try {
    base::Json body = request.json();
    if (body.is_object()) return body;
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace

// Creates the profile on first use, with both the shown and the provider's name taken from the
// user. It returns a reference into _profiles, so a write through it changes the stored profile at
// once.
LocalService::Profile& LocalService::profileOf(const User& user) {
  auto found = _profiles.find(user.id);
  if (found == _profiles.end()) {
    found = _profiles.emplace(user.id, Profile{user.displayName, user.displayName, false, {}, nullptr}).first;
  }
  return found->second;
}

// Gives JSON null when the user has no profile or no photo, and unlike profileOf it creates
// nothing. The ".png" added to the photo id here is cut off again in answerPhotoFile, so the two
// must agree.
base::Json LocalService::photoAddress(const QString& userId) const {
  const auto profile = _profiles.find(userId);
  if (profile == _profiles.end() || profile->second.photoId.isEmpty()) return nullptr;
  return url().resolved(QUrl(QStringLiteral("api/photos/") + profile->second.photoId + QStringLiteral(".png")))
      .toString()
      .toStdString();
}

// Empty bytes stand for no profile and for no photo alike.
QByteArray LocalService::photoOf(const QString& userId) const {
  const auto profile = _profiles.find(userId);
  if (profile == _profiles.end()) return {};
  const auto photo = _photos.find(profile->second.photoId);
  return photo == _photos.end() ? QByteArray() : photo->second;
}

base::Json LocalService::profileJson(const User& user) {
  const Profile& profile = profileOf(user);
  base::Json json = {{"id", user.id.toStdString()}, {"displayName", profile.displayName.toStdString()}};
  // avatarUrl is left out when there is no photo, whereas tableColor is sent even when it is null.
  if (base::Json photo = photoAddress(user.id); photo.is_string()) json["avatarUrl"] = photo;
  json["providerName"] = profile.providerName.toStdString();
  json["nameCustom"] = profile.nameCustom;
  json["avatarCustom"] = !profile.photoId.isEmpty();
  json["tableColor"] = profile.tableColor;
  json["admin"] = _administrators.contains(user.id);
  return json;
}

// Takes over the name the provider gave at this sign-in. Without a custom name, a change from "Dev
// 1" to "Dev One" also becomes the shown name; with one, only providerName changes. The returned
// User carries the profile's name, which can differ from the one passed in.
LocalService::User LocalService::signedInAs(const User& user) {
  Profile& profile = profileOf(user);
  profile.providerName = user.displayName;
  if (!profile.nameCustom && profile.displayName != user.displayName) {
    profile.displayName = user.displayName;
    profileChanged(user.id);
  }
  return User{user.id, profile.displayName};
}

// Copies the profile's name to the places that hold their own User and tells the campaigns the
// user belongs to. It reads the new values from _profiles, so the change must be stored before the
// call.
void LocalService::profileChanged(const QString& userId) {
  const auto found = _profiles.find(userId);
  if (found == _profiles.end()) return;
  const QString name = found->second.displayName;
  const auto rename = [&](User& user) {
    if (user.id == userId) user.displayName = name;
  };
  for (auto& [token, user] : _accessTokens) rename(user);
  for (auto& [token, user] : _refreshTokens) rename(user);
  for (auto& [connection, seat] : _seats) rename(seat.user);
  for (Campaign& campaign : _campaigns) {
    for (Member& member : campaign.members) {
      if (member.user.id != userId) continue;
      rename(member.user);
      // Sent without comparing old and new values, with name, photo and colour whichever of them
      // changed. avatarUrl is null once the photo is gone.
      notice(campaign.id, "MEMBER_PROFILE_CHANGED",
             {{"userId", userId.toStdString()},
              {"displayName", name.toStdString()},
              {"avatarUrl", photoAddress(userId)},
              {"tableColor", found->second.tableColor}});
    }
  }
}

std::optional<Reply> LocalService::answerAccount(const RecordedRequest& request, const User& user,
                                                 const QStringList& rest) {
  if (rest.isEmpty() && request.method == "GET") {
    base::Json account = profileJson(user);
    if (_earlyAccessRequired) account["earlyAccess"] = earlyAccessJson(user.id);
    return Reply::json(account);
  }
  if (rest.isEmpty() && request.method == "PATCH") {
    const std::optional<base::Json> body = accountBody(request);
    if (!body) return accountProblem(400, "BAD_REQUEST", "The body must be a JSON object.");
    // The edits go into a copy, so a refusal further down leaves the stored profile as it was: a
    // good displayName sent with an unknown tableColor changes nothing.
    Profile next = profileOf(user);
    if (body->contains("displayName")) {
      const base::Json& value = (*body)["displayName"];
      const QString name = value.is_string() ? QString::fromStdString(value.get<std::string>()).trimmed() : QString();
      if (name.isEmpty() || name.size() > kProfileNameLimit)
        return accountProblem(400, "VALIDATION_FAILED", "A display name is 1 to 32 characters.");
      next.displayName = name;
      next.nameCustom = true;
    }
    // Applied after displayName, so the provider's name wins when a request carries both; the
    // displayName must still be valid.
    if (body->value("useProviderName", false) == true) {
      next.displayName = next.providerName;
      next.nameCustom = false;
    }
    if (body->contains("tableColor")) {
      const base::Json& value = (*body)["tableColor"];
      // null is let through below as well and clears the colour.
      const bool known = value.is_string() && std::any_of(std::begin(kProfileColors), std::end(kProfileColors),
                                                           [&](const char* name) { return value == name; });
      if (!known && !value.is_null())
        return accountProblem(400, "VALIDATION_FAILED", "tableColor must be one of the eight table colours.");
      next.tableColor = value;
    }
    profileOf(user) = next;
    profileChanged(user.id);
    return Reply::json(profileJson(user));
  }
  if (rest.size() == 1 && rest[0] == "avatar" && request.method == "DELETE") {
    profileOf(user).photoId.clear();
    profileChanged(user.id);
    // Developer users have no photo at the sign-in provider to fall back to.
    return Reply::json(base::Json::object());
  }
  if (rest.size() == 1 && rest[0] == "avatar" && request.method == "POST") {
    const std::optional<base::Json> body = accountBody(request);
    if (!body || body->value("contentType", base::Json()) != "image/png" || !(*body)["bytes"].is_number_integer())
      return accountProblem(400, "VALIDATION_FAILED", "A photo is a PNG with its length in bytes.");
    const qint64 bytes = (*body)["bytes"].get<qint64>();
    // 2,097,152 bytes are accepted and one more is refused. A length of zero or less gets the same
    // 413, which lets an empty png mean that nothing has arrived yet.
    if (bytes <= 0 || bytes > kPhotoLimit) return accountProblem(413, "TOO_LARGE", "A photo is at most 2 MB.");
    // The token names the upload in its address, while the key, with the first 8 of the token's 32
    // hex digits, is what the client sends back to complete it.
    const QString token = QUuid::createUuid().toString(QUuid::Id128);
    const std::string key = "photos/" + user.id.toStdString() + "/" + token.left(8).toStdString() + ".png";
    _pendingPhotos[token] = PendingPhoto{user.id, key, bytes, {}};
    const QString address = url().resolved(QUrl(QStringLiteral("api/photo-uploads/") + token)).toString();
    return Reply::json({{"key", key},
                        {"upload",
                         {{"method", "PUT"},
                          {"url", address.toStdString()},
                          {"headers", {{"Content-Type", "image/png"}}}}}});
  }
  if (rest.size() == 2 && rest[0] == "avatar" && rest[1] == "complete" && request.method == "POST") {
    const std::optional<base::Json> body = accountBody(request);
    // _pendingPhotos is keyed by token but the client sends the key, so the entries are searched.
    // A body that is not an object matches nothing and ends in the 404.
    const auto pending = std::find_if(_pendingPhotos.begin(), _pendingPhotos.end(), [&](const auto& entry) {
      return body && entry.second.userId == user.id && (*body)["key"] == entry.second.key;
    });
    if (pending == _pendingPhotos.end()) return accountProblem(404, "NOT_FOUND", "No such photo upload.");
    // A declared length is at least 1 and answerPhotoFile takes no other length, so an empty png
    // means that no upload was stored.
    if (pending->second.png.isEmpty()) return accountProblem(409, "CONFLICT", "The photo has not arrived.");
    const QString photoId = QUuid::createUuid().toString(QUuid::Id128);
    // The bytes are copied out first, because erasing the entry makes pending unusable.
    _photos[photoId] = pending->second.png;
    _pendingPhotos.erase(pending);
    profileOf(user).photoId = photoId;
    profileChanged(user.id);
    return Reply::json({{"avatarUrl", photoAddress(user.id)}});
  }
  if (rest.size() == 1 && rest[0] == "storage" && request.method == "GET") return Reply::json(storageJson(user));
  if (rest.size() == 1 && rest[0] == "deletion" && request.method == "GET") return Reply::json(deletionPreviewJson(user));
  if (rest.isEmpty() && request.method == "DELETE") {
    const std::optional<base::Json> body = accountBody(request);
    const base::Json typed = body ? body->value("confirmName", base::Json()) : base::Json();
    // A missing or non-string confirmName becomes empty and is refused. Otherwise spaces at the
    // ends and letter case are ignored, so " ASH " confirms the name "Ash".
    const QString name = typed.is_string() ? QString::fromStdString(typed.get<std::string>()).trimmed() : QString();
    if (name.isEmpty() || name.compare(profileOf(user).displayName.trimmed(), Qt::CaseInsensitive) != 0)
      return accountProblem(400, "VALIDATION_FAILED", "Type your display name to confirm.");
    deleteAccount(user);
    return Reply::empty(204);
  }
  if (rest.size() == 1 && rest[0] == "access-request" && request.method == "POST") {
    base::Json body;
    try {
      body = request.json();
    } catch (...) {
      return Reply::problem(400, QStringLiteral("BAD_REQUEST"), QStringLiteral("The body is not JSON."));
    }
    base::Json note = nullptr;
    if (body.is_object() && body.contains("note") && body["note"].is_string()) {
      // Trimmed before the cut, so blanks at the start do not use up the 500; a longer note is
      // shortened, not refused.
      const QString text = QString::fromStdString(body["note"].get<std::string>()).trimmed().left(kAccountNoteLimit);
      if (!text.isEmpty()) note = text.toStdString();
    }
    // Asking again replaces the earlier entry, so its state goes back to pending and
    // earlyAccessJson reports granted as false.
    _accessRequests[user.id] = {{"state", "pending"}, {"note", note}, {"requestedAt", base::Timestamp::now().toIso8601()}};
    return Reply::json(earlyAccessJson(user.id));
  }
  return std::nullopt;
}

// Takes no user: a photo is found by its id and an upload by the token in its address. Other paths
// give nullopt.
std::optional<Reply> LocalService::answerPhotoFile(const RecordedRequest& request, const QStringList& segments) {
  if (segments.size() == 3 && segments[0] == "api" && segments[1] == "photos" && request.method == "GET") {
    QString id = segments[2];
    if (!id.endsWith(QStringLiteral(".png"))) return accountProblem(404, "NOT_FOUND", "No such photo.");
    id.chop(4);
    const auto photo = _photos.find(id);
    if (photo == _photos.end()) return accountProblem(404, "NOT_FOUND", "No such photo.");
    return Reply::text(200, photo->second, "image/png");
  }
  if (segments.size() != 3 || segments[0] != "api" || segments[1] != "photo-uploads") return std::nullopt;
  const auto pending = _pendingPhotos.find(segments[2]);
  if (pending == _pendingPhotos.end() || request.method != "PUT")
    return accountProblem(403, "FORBIDDEN", "No such upload address.");
  if (request.header("Authorization")) return accountProblem(403, "FORBIDDEN", "A signed address takes no Authorization header.");
  if (request.header("Content-Type") != QByteArray("image/png"))
    return accountProblem(403, "FORBIDDEN", "The signed headers were not sent.");
  // Compared with the length declared in answerAccount, so the size limit checked there holds for
  // the bytes received.
  if (request.body.size() != pending->second.bytes)
    return accountProblem(403, "FORBIDDEN", "The photo's length is not the declared one.");
  // A set status replaces the normal 200. Below 300 the photo is still stored; with 503, say, png
  // keeps its former value, so completing a first upload answers 409.
  if (_photoTransferStatus) {
    if (*_photoTransferStatus < 300) pending->second.png = request.body;
    return Reply::empty(*_photoTransferStatus);
  }
  pending->second.png = request.body;
  return Reply::empty(200);
}

// totalBytes covers all the user's completed uploads, while campaigns lists those the user is a
// member of now. With 300 bytes in a current campaign, 100 in one since left and 200 of homebrew,
// the total is 600 but the parts show 300 and 200.
base::Json LocalService::storageJson(const User& user) const {
  const std::map<QString, std::int64_t> uploads = uploadedBytesOf(user.id);
  std::int64_t total = 0;
  for (const auto& [campaign, bytes] : uploads) total += bytes;
  base::Json campaigns = base::Json::array();
  for (const Campaign& campaign : _campaigns) {
    const bool member = std::any_of(campaign.members.begin(), campaign.members.end(),
                                    [&](const Member& m) { return m.user.id == user.id; });
    if (!member) continue;
    const auto found = uploads.find(campaign.id);
    campaigns.push_back({{"campaignId", campaign.id.toStdString()},
                         {"name", campaign.name.toStdString()},
                         {"bytes", found == uploads.end() ? 0 : found->second},
                         {"limitBytes", campaignUploadLimit}});
  }
  const auto homebrew = uploads.find(QString());
  return {{"totalBytes", total}, {"campaigns", campaigns}, {"homebrewBytes", homebrew == uploads.end() ? 0 : homebrew->second}};
}

// Foretells what deleting the account does. A character in a campaign the user plays in is listed
// as passed to that campaign's owner; one in the user's own campaign or in none is listed as
// deleted. deleteAccount works out the same split by itself, so a new rule in one has to be
// weighed in the other.
base::Json LocalService::deletionPreviewJson(const User& user) {
  base::Json run = base::Json::array();
  base::Json played = base::Json::array();
  std::map<QString, std::pair<QString, QString>> playedIn;  // campaign id → its name and its owner's name
  for (const Campaign& campaign : _campaigns) {
    const bool member = std::any_of(campaign.members.begin(), campaign.members.end(),
                                    [&](const Member& m) { return m.user.id == user.id; });
    if (campaign.ownerId == user.id) {
      // Test members and other roles are left out: two players and one test player give 2.
      const auto players = std::count_if(campaign.members.begin(), campaign.members.end(),
                                         [](const Member& m) { return m.role == QLatin1String("PLAYER") && !m.test; });
      run.push_back({{"name", campaign.name.toStdString()}, {"playerCount", players}});
    } else if (member) {
      played.push_back({{"name", campaign.name.toStdString()}});
      QString owner;
      for (const Member& m : campaign.members) {
        if (m.user.id == campaign.ownerId) owner = m.user.displayName;
      }
      playedIn[campaign.id] = {campaign.name, owner};
    }
  }
  base::Json passed = base::Json::array();
  base::Json deleted = base::Json::array();
  for (const base::Json& character : _characters) {
    if (character.value("ownerId", std::string()) != user.id.toStdString()) continue;
    const base::Json& campaignId = character["campaignId"];
    const auto found = campaignId.is_string() ? playedIn.find(QString::fromStdString(campaignId.get<std::string>())) : playedIn.end();
    if (found != playedIn.end()) {
      passed.push_back({{"name", character.value("name", std::string())},
                        {"campaignName", found->second.first.toStdString()},
                        {"toGm", found->second.second.toStdString()}});
    } else {
      deleted.push_back(character.value("name", std::string()));
    }
  }
  std::int64_t uploads = 0;
  for (const auto& [campaign, bytes] : uploadedBytesOf(user.id)) uploads += bytes;
  return {{"gmCampaigns", run},
          {"memberCampaigns", played},
          {"charactersPassed", passed},
          {"homebrewEntries", static_cast<std::int64_t>(ownContent(nullptr, user.id).size())},
          {"characters", deleted},
          {"uploadsBytes", uploads}};
}

// Removes what the user owns and hands on characters played elsewhere. The owners are copied to
// playedIn up front, so the character step does not look at _campaigns.
void LocalService::deleteAccount(const User& user) {
  std::map<QString, QString> playedIn;  // campaign id → its owner
  for (const Campaign& campaign : _campaigns) {
    if (campaign.ownerId != user.id) playedIn[campaign.id] = campaign.ownerId;
  }
  // Returning false keeps a character. One in someone else's campaign is kept with that campaign's
  // owner as its new ownerId; one in the user's own campaign or in none is erased.
  std::erase_if(_characters, [&](base::Json& character) {
    if (character.value("ownerId", std::string()) != user.id.toStdString()) return false;
    const base::Json& campaignId = character["campaignId"];
    const auto found = campaignId.is_string() ? playedIn.find(QString::fromStdString(campaignId.get<std::string>())) : playedIn.end();
    if (found == playedIn.end()) return true;
    character["ownerId"] = found->second.toStdString();
    return false;
  });
  std::erase_if(_campaigns, [&](const Campaign& campaign) { return campaign.ownerId == user.id; });
  for (Campaign& campaign : _campaigns) {
    std::erase_if(campaign.members, [&](const Member& m) { return m.user.id == user.id; });
  }
  _ownContent.erase(QStringLiteral("user:") + user.id);
  // Goes by uploader, not by scope, so pictures the user added to other people's campaigns go
  // along with the homebrew ones.
  std::erase_if(_assets, [&](const auto& asset) { return asset.second.uploader == user.id; });
  std::erase_if(_refreshTokens, [&](const auto& token) { return token.second.id == user.id; });
  _profiles.erase(user.id);
  _grants.erase(user.id);
  _seeded.erase(user.id);
  _sampleCopies.erase(user.id);
}

// granted is true for the state "granted" alone; pending, denied and no request give false.
// request is null for a user who has not asked.
base::Json LocalService::earlyAccessJson(const QString& userId) const {
  const auto found = _accessRequests.find(userId);
  const bool granted = found != _accessRequests.end() && found->second["state"] == "granted";
  return {{"required", _earlyAccessRequired},
          {"granted", granted},
          {"request", found == _accessRequests.end() ? base::Json(nullptr) : found->second}};
}

// Without the requirement everyone may, whatever became of their request.
bool LocalService::mayCreateCampaigns(const QString& userId) const {
  return !_earlyAccessRequired || earlyAccessJson(userId)["granted"].get<bool>();
}

// A decision for a user who has not asked is dropped. Otherwise the state alone changes, so the
// note and requestedAt stay, and a later call can reverse the decision.
void LocalService::decideAccessRequest(const QString& userId, bool granted) {
  const auto found = _accessRequests.find(userId);
  if (found != _accessRequests.end()) found->second["state"] = granted ? "granted" : "denied";
}

}  // namespace server
