/*
 * Answers the local service's HTTP requests and realtime frames, handling sign-in and scenes here
 * and handing the rest to other answer methods. The constructor registers the sign-in routes;
 * other paths reach answerOther, which splits the path, finds the caller and picks a method. With
 * a store, a change follows one cycle: frames are gathered, memory is changed, commitChanges
 * writes, and the frames are then sent or dropped. Commands from seated connections share one such
 * cycle as a batch, so other writers call commitCommands before they gather frames of their own.
 */
#include "server/local_service.h"

#include <QCryptographicHash>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <utility>

#include "base/timestamp.h"
#include "server/store.h"

namespace server {

namespace {

// A missing key, another type and a blank text all come out empty, so callers need only test
// isEmpty(). contains() goes first because a const JSON object may not be indexed with a key it
// lacks.
QString localServiceText(const base::Json& body, const char* key) {
  if (!body.is_object() || !body.contains(key) || !body[key].is_string()) return {};
  return QString::fromStdString(body[key].get<std::string>()).trimmed();
}

// Readable ids from a user key or a name: "Ada Lovelace" → "dev-ada-lovelace".
QString localServiceUserId(const QString& key) {
  // Each character that is no letter or digit becomes its own dash, with no merging: "A. B" gives
  // "dev-a--b". Lowercasing makes "Ada" and "ada" the same user, and an empty key gives
  // "dev-user".
  QString id;
  for (const QChar c : key.toLower()) id += c.isLetterOrNumber() ? c : QLatin1Char('-');
  return QStringLiteral("dev-") + (id.isEmpty() ? QStringLiteral("user") : id);
}

// The settings of a scene body checked as the service checks them; an empty text when they are fine.
QString localServiceSettingsProblem(const base::Json& body) {
  if (!body.is_object()) return QStringLiteral("The body must be a scene settings object.");
  if (!body.contains("name") || !body["name"].is_string() || localServiceText(body, "name").isEmpty())
    return QStringLiteral("A scene needs a name.");
  // The map may be left out or null; both mean a scene without one.
  if (body.contains("mapAssetId") && !body["mapAssetId"].is_null() && !body["mapAssetId"].is_string())
    return QStringLiteral("mapAssetId must be a text or null.");
  // Zero is allowed; a missing side, a text or a negative number is refused.
  for (const char* key : {"width", "height"}) {
    if (!body.contains(key) || !body[key].is_number() || body[key].get<double>() < 0)
      return QStringLiteral("%1 must be a number of at least 0.").arg(key);
  }
  if (!body.contains("grid") || !body["grid"].is_object()) return QStringLiteral("grid must be an object.");
  return {};
}

// Call only with a body that localServiceSettingsProblem found fine, as the fields are read here
// unchecked. The record's id, campaign and sort order stay as they are, but a body without
// mapAssetId clears the map instead of keeping the old one.
void localServiceApplySettings(base::Json& record, const base::Json& body) {
  record["name"] = localServiceText(body, "name").toStdString();
  record["mapAssetId"] = body.contains("mapAssetId") ? body["mapAssetId"] : base::Json(nullptr);
  record["width"] = body["width"].get<double>();
  record["height"] = body["height"].get<double>();
  record["grid"] = body["grid"];
}

// Starts from an explicit array, so a campaign without scenes answers [] and not null.
Reply localServiceList(const std::vector<base::Json>& scenes) {
  base::Json list = base::Json::array();
  for (const base::Json& scene : scenes) list.push_back(scene);
  return Reply::json(list);
}

Reply localServiceProblem(int status, const char* code, const QString& detail) {
  return Reply::problem(status, QString::fromLatin1(code), detail);
}

// Sign-in tokens are held, and stored, only as their hashes: the data folder never gives one away.
QString localServiceTokenKey(const QString& token) {
  return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

constexpr const char* kNotStored = "The server could not store this, so nothing was changed. Try again later.";

}  // namespace

// The handlers and realtime callbacks hold `this`, so the service must stay at its address for as
// long as they can be called.
LocalService::LocalService() {
  _service.onOther(durably([this](const RecordedRequest& request) { return answerOther(request); }));
  _service.on("GET", QStringLiteral("/api/auth/methods"), Reply::json({{"dev", true}, {"discord", false}}));
  _service.on("POST", QStringLiteral("/api/auth/dev-login"), durably([this](const RecordedRequest& request) {
    base::Json body;
    try {
      body = request.json();
    } catch (...) {
      return Reply::problem(400, QStringLiteral("BAD_REQUEST"), QStringLiteral("The body is not JSON."));
    }
    const QString name = localServiceText(body, "displayName");
    if (name.isEmpty()) {
      return Reply::problem(400, QStringLiteral("VALIDATION_FAILED"), QStringLiteral("A display name is needed."));
    }
    // As the profile's name field allows (the client's kDisplayNameMaxLength).
    if (name.size() > 32) {
      return Reply::problem(400, QStringLiteral("VALIDATION_FAILED"),
                            QStringLiteral("A display name is at most 32 characters."));
    }
    // The id comes from "user" when it is given, so a person can change the display name and stay
    // the same user: "ada" with the name "Ada L." is still "dev-ada". Without it the name decides.
    const QString key = localServiceText(body, "user");
    return signIn(signedInAs({localServiceUserId(key.isEmpty() ? name : key), name}));
  }));
  _service.on("POST", QStringLiteral("/api/auth/refresh"), durably([this](const RecordedRequest& request) {
    // An unreadable body leaves this null and ends like an unknown token, with 401 and not 400.
    base::Json body;
    try {
      body = request.json();
    } catch (...) {
    }
    const auto found = _refreshTokens.find(localServiceTokenKey(localServiceText(body, "refreshToken")));
    if (found == _refreshTokens.end()) {
      return Reply::problem(401, QStringLiteral("INVALID_REFRESH_TOKEN"), QStringLiteral("Sign in again."));
    }
    // Copied out first, because erasing the entry destroys the user that `found` points to.
    const User user = found->second;
    _refreshTokens.erase(found);  // each refresh token is used once
    return signIn(user);
  }));
  _service.on("POST", QStringLiteral("/api/auth/logout"), durably([this](const RecordedRequest& request) {
    base::Json body;
    try {
      body = request.json();
    } catch (...) {
    }
    // Erasing an unknown token does nothing, so signing out twice gives the same empty answer.
    _refreshTokens.erase(localServiceTokenKey(localServiceText(body, "refreshToken")));
    return Reply::empty();
  }));
  _service.on("POST", QStringLiteral("/api/realtime/ticket"),
              // A ticket is kept only in memory: it is good for one connection within a minute.
              [this](const RecordedRequest& request) { return answerTicket(request); });
  _realtime = std::make_unique<RealtimeService>(_service);
  _realtime->keepFrames = false;
  _realtime->onConnect = [this](RealtimeService&, const RealtimeConnection& connection) { durableConnect(connection); };
  _realtime->onClose = [this](RealtimeService&, const RealtimeConnection& connection) { seatClosed(connection); };
  // A frame is passed on only while handling() names the connection it came from; without one
  // there is nobody to answer.
  _realtime->onCommand = [this](RealtimeService& realtime, const base::Json& frame) {
    if (const RealtimeConnection* from = realtime.handling()) durableCommand(*from, frame);
  };
  _realtime->onTransient = [this](RealtimeService& realtime, const base::Json& frame) {
    if (const RealtimeConnection* from = realtime.handling()) relayTransient(*from, frame);
  };
  setHeartbeatInterval(heartbeatEvery);
}

// A batch may still be waiting for its timer, which won't fire once the realtime service is gone.
// Its commands have already been carried out in memory, so they are written now.
LocalService::~LocalService() { commitCommands(); }

// Wraps a handler so that its reply and the frames it causes leave only after its changes are
// written. When the write fails, the handler's own reply is discarded for a 503 and its frames are
// dropped.
Handler LocalService::durably(Handler handler) {
  return [this, handler = std::move(handler)](const RecordedRequest& request) {
    // Reads change nothing, but for the Pack jobs that end when they are read.
    if (!_store || (request.method == "GET" && !request.path.startsWith(QStringLiteral("/api/pack"))))
      return handler(request);
    // Closes an open batch first. Its frames would otherwise mix with this request's and be
    // dropped with them if this write failed.
    commitCommands();
    _realtime->gather();
    Reply reply = handler(request);
    // A request can touch tokens and users as well as campaigns, so no set of campaigns is named
    // here, unlike for commands and connections.
    if (commitChanges(nullptr)) {
      _realtime->sendGathered();
      return reply;
    }
    _realtime->dropGathered();
    return localServiceProblem(503, "UNAVAILABLE", QString::fromLatin1(kNotStored));
  };
}

// Carries out a command at once but holds back the frames it causes until its batch is written.
// Without a store or a seat there is nothing to batch, and the command is simply answered.
void LocalService::durableCommand(const RealtimeConnection& connection, const base::Json& frame) {
  const auto seat = _seats.find(&connection);
  if (!_store || seat == _seats.end()) return answerCommand(connection, frame);
  if (!_batch) {
    // The commands that came meanwhile share one write, so a busy table waits for the disk once, not once each.
    _batch.emplace();
    _realtime->gather();
    // A delay of 0 fires when the event loop comes round again, so commands handled before then
    // join the batch. If another request commits first, the timer finds no batch, or closes a
    // newer one early; both are harmless.
    QTimer::singleShot(0, _realtime.get(), [this] { commitCommands(); });
  }
  // A command changes only its own campaign's table, chat and shows.
  _batch->campaigns.insert(seat->second.campaignId);
  // Noted so that a failed write can reject the command by its id; a command without a text id
  // gets no rejection.
  if (frame.contains("cmdId") && frame["cmdId"].is_string()) _batch->commands.emplace_back(&connection, frame["cmdId"].get<std::string>());
  answerCommand(connection, frame);
}

// Writes the open batch, then sends its frames or, if the write fails, a rejection for each noted
// command. Without a batch it does nothing, so any path may call it first.
void LocalService::commitCommands() {
  if (!_batch) return;
  const CommandBatch batch = std::move(*_batch);
  // Emptied before the write, so a command that comes later opens a new batch instead of joining
  // one already being written.
  _batch.reset();
  if (commitChanges(&batch.campaigns)) return _realtime->sendGathered();
  _realtime->dropGathered();
  // Sent after the drop, or the rejections would be thrown away with the gathered frames.
  for (const auto& [connection, cmdId] : batch.commands)
    _realtime->sendTo(*connection, RealtimeService::reject(cmdId, "UNAVAILABLE", kNotStored));
}

// The campaign is known only once the seat exists, so the seat is opened first and looked up
// afterwards. If none was made there is no campaign to write, and whatever was gathered for the
// connection is sent.
void LocalService::durableConnect(const RealtimeConnection& connection) {
  if (!_store) return seatOpened(connection);
  commitCommands();
  _realtime->gather();
  seatOpened(connection);  // a member's first connection posts their join notice
  const auto seat = _seats.find(&connection);
  if (seat == _seats.end()) return _realtime->sendGathered();
  const std::set<QString> campaign{seat->second.campaignId};
  if (commitChanges(&campaign)) return _realtime->sendGathered();
  _realtime->dropGathered();
  _realtime->close(connection);  // its client comes again
}

std::optional<LocalService::User> LocalService::caller(const RecordedRequest& request) const {
  const QByteArray bearer = request.header("Authorization").value_or(QByteArray());
  if (!bearer.startsWith("Bearer ")) return std::nullopt;
  // 7 is the length of "Bearer " with its space. The rest is hashed, because the map's keys are
  // hashes and not tokens.
  const auto found = _accessTokens.find(localServiceTokenKey(QString::fromUtf8(bearer.mid(7))));
  if (found == _accessTokens.end()) return std::nullopt;
  return found->second;
}

Reply LocalService::signIn(const User& user) {
  addSampleCharacters(user);
  const QString refresh = QUuid::createUuid().toString(QUuid::WithoutBraces);
  _refreshTokens[localServiceTokenKey(refresh)] = user;
  // Raised once and then used twice, for the stored hash and for the token in the reply. The two
  // texts must stay alike, or the token handed out would never be found.
  ++_issued;
  _accessTokens[localServiceTokenKey(QStringLiteral("local-access-%1").arg(_issued))] = user;
  // One hour in microseconds. The LL matters, since 3,600,000,000 doesn't fit in a 32-bit int.
  const base::Timestamp expires = base::Timestamp::now().plusMicros(3600LL * 1000 * 1000);
  base::Json record = {{"id", user.id.toStdString()}, {"displayName", user.displayName.toStdString()}};
  // A user without a photo gets no avatarUrl at all rather than a null one.
  if (base::Json photo = photoAddress(user.id); photo.is_string()) record["avatarUrl"] = photo;
  return Reply::json({{"accessToken", QStringLiteral("local-access-%1").arg(_issued).toStdString()},
                      {"expiresAt", expires.toIso8601()},
                      {"refreshToken", refresh.toStdString()},
                      {"user", record}});
}

// The first match wins, so narrow paths must stand before broad ones; answerCampaigns comes last
// and takes what is left. Methods that return an optional may decline, and the search then goes on
// below them.
Reply LocalService::answerOther(const RecordedRequest& request) {
  QStringList segments;
  // Splits before decoding, so an encoded slash stays inside its segment: "a%2Fb" is the one
  // segment "a/b".
  for (const QString& segment : request.path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
    segments.push_back(QUrl::fromPercentEncoding(segment.toUtf8()));
  const bool campaigns = segments.size() >= 2 && segments[0] == "api" && segments[1] == "campaigns";
  const bool invites = segments.size() >= 3 && segments[0] == "api" && segments[1] == "invites";
  const bool characters = segments.size() >= 2 && segments[0] == "api" && segments[1] == "characters";
  const bool mine = segments.size() >= 2 && segments[0] == "api" && segments[1] == "me";
  const bool homebrew = segments.size() >= 3 && segments[0] == "api" && segments[1] == "homebrew" && segments[2] == "content";
  const bool feedback = segments.size() >= 2 && segments[0] == "api" && (segments[1] == "feedback" || segments[1] == "admin");
  const bool rolls = segments.size() == 2 && segments[0] == "api" && segments[1] == "rolls";
  // These three run before any caller is looked up, so they have only the request and its path to
  // decide by.
  if (std::optional<Reply> file = answerAssetFile(request, segments)) return *file;
  if (std::optional<Reply> file = answerPackFile(request, segments)) return *file;
  if (std::optional<Reply> photo = answerPhotoFile(request, segments)) return *photo;
  if (segments.size() >= 3 && segments[0] == "api" && segments[1] == "mcp" && segments[2] == "grants") {
    // Comes before the sign-in check, so with grants switched off the answer is 404 with or
    // without a token.
    if (!_mcpOffered) return localServiceProblem(404, "NOT_FOUND", "No such resource.");
    const std::optional<User> grantCaller = caller(request);
    if (!grantCaller) return localServiceProblem(401, "UNAUTHORIZED", "Sign in first.");
    return answerGrants(request, *grantCaller, segments.mid(3));
  }
  if (segments.size() >= 2 && segments[0] == "api" && (segments[1] == "packs" || segments[1] == "pack-jobs")) {
    const std::optional<User> packCaller = caller(request);
    if (!packCaller) return localServiceProblem(401, "UNAUTHORIZED", "Sign in first.");
    // A path that answerPacks declines matches none of the flags tested below and ends as 404.
    if (std::optional<Reply> answered = answerPacks(request, *packCaller, segments)) return *answered;
  }
  const bool assets = segments.size() >= 3 && segments[0] == "api" &&
                      ((segments[1] == "homebrew" && segments[2] == "assets") ||
                       (segments[1] == "campaigns" && segments.size() >= 4 && segments[3] == "assets"));
  if (assets) {
    const std::optional<User> assetCaller = caller(request);
    if (!assetCaller) return localServiceProblem(401, "UNAUTHORIZED", "Sign in first.");
    if (std::optional<Reply> answered = answerAssets(request, *assetCaller, segments)) return *answered;
  }
  // "/api/campaigns/c1/scenes/s1/map/x" has seven segments. This must precede the scenes branch,
  // because answerScenes takes at most one segment after "scenes" and would answer 404.
  if (campaigns && segments.size() >= 7 && segments[3] == "scenes" && segments[5] == "map") {
    const std::optional<User> seenCaller = caller(request);
    if (!seenCaller) return localServiceProblem(401, "UNAUTHORIZED", "Sign in first.");
    if (std::optional<Reply> answered = answerSeenMap(request, *seenCaller, segments)) return *answered;
  }
  // An unknown path is 404 even without a token; only known ones ask for sign-in.
  if (!campaigns && !invites && !characters && !mine && !homebrew && !feedback && !rolls) return localServiceProblem(404, "NOT_FOUND", "No such resource.");
  const std::optional<User> signedIn = caller(request);
  if (!signedIn) return localServiceProblem(401, "UNAUTHORIZED", "Sign in first.");
  const User user = *signedIn;
  if (rolls) return answerPrivateRoll(request);
  // Asked for every request that gets this far, not only for feedback paths; the flag above merely
  // lets those past the 404.
  if (std::optional<Reply> answered = answerFeedback(request, user, segments)) return *answered;
  if (invites) return answerInvites(request, user, segments.mid(2));
  // A null campaign means the caller's own content, and likewise for characters below. Campaign
  // paths pass a pointer into `segments` instead, which is good only during this call.
  if (homebrew) return answerContent(request, user, nullptr, segments.mid(3));
  if (characters) return answerCharacters(request, user, nullptr, segments.mid(2));
  if (mine && request.method == "GET" && segments.size() == 3 && segments[2] == "characters")
    return answerMyCharacters(user, false, false);
  if (mine && request.method == "GET" && segments.size() == 3 && segments[2] == "roster")
    return answerMyCharacters(user, true, false);
  if (mine && request.method == "GET" && segments.size() == 4 && segments[2] == "roster" && segments[3] == "characters")
    return answerMyCharacters(user, true, true);
  if (mine) {
    if (std::optional<Reply> account = answerAccount(request, user, segments.mid(2))) return *account;
    return localServiceProblem(404, "NOT_FOUND", "No such resource.");
  }
  if (segments.size() >= 4 && segments[3] == "characters") {
    return answerCharacters(request, user, &segments[2], segments.mid(4));
  }
  if (segments.size() == 4 && (segments[3] == "chat" || segments[3] == "rolls"))
    return answerTalkHistory(request, user, segments[2], segments[3]);
  if (segments.size() >= 4 && segments[3] == "content") return answerContent(request, user, &segments[2], segments.mid(4));
  if (segments.size() >= 4 && segments[3] == "homebrew")
    return answerHomebrewLinks(request, user, segments[2], segments.mid(4));
  if (segments.size() >= 4 && segments[3] == "scenes") {
    // Members read a campaign's scenes; only its GMs change them.
    const Member* member = memberOf(segments[2], user.id);
    // Someone who is no member gets 404 and not 403, so the answer doesn't tell them that the
    // campaign exists.
    if (!member) return localServiceProblem(404, "NOT_FOUND", "No such campaign.");
    if (request.method != "GET" && member->role != "GM")
      return localServiceProblem(403, "FORBIDDEN", "Only a GM of the campaign may do that.");
    // Plays a chosen failure, after the rights were checked. Refused and unreachable change
    // nothing, while slow does the work at once and only holds back the reply.
    switch (_sceneFault) {
      case Fault::refused:
        return localServiceProblem(403, "FORBIDDEN", "The service refused this.");
      case Fault::unreachable:
        return Reply::drop();
      case Fault::slow:
        return answerScenes(request, segments[2], segments.mid(4)).after(slowAnswer);
      case Fault::none:
        break;
    }
    return answerScenes(request, segments[2], segments.mid(4));
  }
  if (segments.size() >= 4 && segments[3] == "handouts") return answerHandouts(request, user, segments[2], segments.mid(4));
  if (segments.size() >= 4 && segments[3] == "tables") return answerRollTables(request, user, segments[2], segments.mid(4));
  if (segments.size() >= 4 && segments[3] == "table") return answerTableImages(request, user, segments[2], segments.mid(4));
  if (segments.size() == 4 && (segments[3] == "pack-export" || segments[3] == "pack-imports"))
    return answerPackCampaignJob(request, user, segments[2], segments[3]);
  // Stands below the scenes, handouts and tables, so it refuses only the book and campaign changes
  // that get this far. Reads pass, and so does creating a campaign, whose path has two segments.
  if (_campaignWritesRefused && segments.size() >= 3 && request.method != "GET")
    return localServiceProblem(403, "FORBIDDEN", "The service refused this.");
  if (segments.size() >= 4 && segments[3] == "book") return answerBook(request, user, segments[2], segments.mid(4));
  return answerCampaigns(request, user, segments.mid(2));
}

// The GM's id is made as at sign-in, so whoever signs in with this name and no user key is the GM:
// "Ada" becomes "dev-ada" in both places.
void LocalService::addCampaignOf(const QString& campaignId, const QString& gmName) {
  const User gm{localServiceUserId(gmName), gmName};
  const base::Timestamp now = base::Timestamp::now();
  _campaigns.push_back(Campaign{campaignId, campaignId, gm.id, nullptr, now, now, nullptr, nullptr, nullptr,
                                {Member{gm, QStringLiteral("GM"), now, false}}, {}});
}

// `rest` is the path after "scenes": empty for the list, else "order" or a scene's id. Rights are
// the caller's job; this method changes whatever it is asked to. An unknown campaign gets an empty
// list of scenes here.
Reply LocalService::answerScenes(const RecordedRequest& request, const QString& campaignId, const QStringList& rest) {
  std::vector<base::Json>& scenes = _scenes[campaignId];
  base::Json body;
  try {
    body = request.json();
  } catch (...) {
    return Reply::problem(400, QStringLiteral("BAD_REQUEST"), QStringLiteral("The body is not JSON."));
  }
  if (rest.isEmpty() && request.method == "GET") {
    // The exchange clears the delay as it reads it, so it holds back one list and not the next.
    if (const auto delay = std::exchange(_sceneListDelay, std::nullopt)) return localServiceList(scenes).after(*delay);
    return localServiceList(scenes);
  }
  if (rest.isEmpty() && request.method == "POST") {
    if (const QString problem = localServiceSettingsProblem(body); !problem.isEmpty())
      return Reply::problem(400, QStringLiteral("VALIDATION_FAILED"), problem);
    std::int64_t sortOrder = 0;
    // One above the highest order in use, not the number of scenes: after a delete leaves orders 0
    // and 2, the count would give 2 again, while this gives 3.
    for (const base::Json& scene : scenes) sortOrder = std::max(sortOrder, scene["sortOrder"].get<std::int64_t>() + 1);
    base::Json record = {{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                         {"campaignId", campaignId.toStdString()}};
    localServiceApplySettings(record, body);
    record["sortOrder"] = sortOrder;
    scenes.push_back(record);
    // The scene is already in the list here, so whatever looks it up because of this call or the
    // notice finds it.
    seeSceneMap(campaignId, record["id"].get<std::string>());
    notice(campaignId, "SCENES_CHANGED");
    return Reply::json(record, 201);
  }
  // Must come before the branch for a single scene, which would take "order" for an id.
  if (rest.size() == 1 && rest[0] == "order" && request.method == "PUT") {
    std::vector<std::string> ids;
    if (body.is_object() && body.contains("sceneIds") && body["sceneIds"].is_array()) {
      // An id that is no text is kept as an empty one instead of being skipped, so that ["a", 5]
      // can't pass for ["a"].
      for (const base::Json& id : body["sceneIds"]) ids.push_back(id.is_string() ? id.get<std::string>() : "");
    }
    std::vector<std::string> have;
    for (const base::Json& scene : scenes) have.push_back(scene["id"].get<std::string>());
    // Comparing sorted copies catches missing, foreign and repeated ids at once: a, a differs from
    // a, b. `ids` itself keeps the order asked for.
    std::vector<std::string> sortedIds = ids;
    std::sort(sortedIds.begin(), sortedIds.end());
    std::sort(have.begin(), have.end());
    if (sortedIds != have) {
      return Reply::problem(400, QStringLiteral("VALIDATION_FAILED"),
                            QStringLiteral("sceneIds must name every scene of the campaign once."));
    }
    std::vector<base::Json> ordered;
    for (const std::string& id : ids) {
      auto found = std::find_if(scenes.begin(), scenes.end(), [&](const base::Json& s) { return s["id"] == id; });
      // Needs no check for end(), because the comparison above proved that every id belongs to a
      // scene.
      base::Json scene = *found;
      // The size before the push is the scene's new place, so orders run 0, 1, 2 and gaps left by
      // deletes close.
      scene["sortOrder"] = static_cast<std::int64_t>(ordered.size());
      ordered.push_back(std::move(scene));
    }
    scenes = std::move(ordered);
    notice(campaignId, "SCENES_CHANGED");
    return localServiceList(scenes);
  }
  if (rest.size() == 1) {
    const std::string id = rest[0].toStdString();
    auto found = std::find_if(scenes.begin(), scenes.end(), [&](const base::Json& s) { return s["id"] == id; });
    if (found == scenes.end()) return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such scene."));
    if (request.method == "PUT") {
      if (const QString problem = localServiceSettingsProblem(body); !problem.isEmpty())
        return Reply::problem(400, QStringLiteral("VALIDATION_FAILED"), problem);
      localServiceApplySettings(*found, body);
      // Copied before the calls below, so the reply doesn't depend on `found` staying valid
      // through them.
      const base::Json answer = *found;
      seeSceneMap(campaignId, id);
      notice(campaignId, "SCENES_CHANGED");
      return Reply::json(answer);
    }
    if (request.method == "DELETE") {
      // `found` is unusable from here on; the steps below work with `id`, which is a copy from the
      // path.
      scenes.erase(found);
      tableOf(campaignId).scenes.erase(id);
      notice(campaignId, "SCENES_CHANGED");
      // The players move on to the first scene left, or wait at a dark table without one.
      if (Campaign* campaign = findCampaign(campaignId); campaign && campaign->activeSceneId == id) {
        // The list is already shorter here, so front() is a scene that remains: deleting the
        // active A from A, B activates B. With none left the active scene becomes null.
        campaign->activeSceneId = scenes.empty() ? base::Json() : scenes.front()["id"];
        campaign->updatedAt = base::Timestamp::now();
        if (!scenes.empty()) seeSceneMap(campaignId, scenes.front()["id"].get<std::string>());
        notice(campaignId, "ACTIVE_SCENE_CHANGED", {{"sceneId", campaign->activeSceneId}});
      }
      return Reply::empty();
    }
  }
  // Also the answer for a method that a known path doesn't take, such as POST on a scene's id.
  return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such resource."));
}

}  // namespace server
