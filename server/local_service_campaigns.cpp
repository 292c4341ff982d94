// The local service's campaigns, members, invitations and test players, in memory.
#include <QRandomGenerator>
#include <QUuid>
#include <algorithm>
#include <utility>

#include "server/local_service.h"
#include "vtt_rules/sheet/character_build.h"
#include "vtt_rules/table_rules.h"

namespace server {

namespace {

// Answers the requests about campaigns from lists held in memory: creating, reading, changing and
// deleting them, their members, invitations and test players. A campaign request is parsed,
// matched to a campaign the user belongs to, and passed to the membership handler or through a GM
// check to the remaining resources. Invitations are looked up by code across all campaigns, since
// the person accepting need not be a member yet. Changes are written straight into the stored
// campaign, and open tables are notified where they need to hear of it. The JSON builders turn the
// stored state into the answers.
Reply campaignServiceProblem(int status, const char* code, const QString& detail) {
  return Reply::problem(status, QString::fromLatin1(code), detail);
}

Reply campaignServiceNotFound() { return campaignServiceProblem(404, "NOT_FOUND", QStringLiteral("No such resource.")); }

Reply campaignServiceForbidden() {
  return campaignServiceProblem(403, "FORBIDDEN", QStringLiteral("Only a GM of the campaign may do that."));
}

Reply campaignServiceInvalid(const QString& detail) { return campaignServiceProblem(400, "VALIDATION_FAILED", detail); }

// A trimmed text of a body, or a null string when the key holds no text.
QString campaignServiceText(const base::Json& body, const char* key) {
  // Callers test the result with isEmpty(), so a missing key, a value that is no text and a text
  // of spaces all count as no text.
  if (!body.is_object() || !body.contains(key) || !body[key].is_string()) return {};
  return QString::fromStdString(body[key].get<std::string>()).trimmed();
}

// A key that must hold a text or null; false for any other value (or a missing key when `required`).
bool campaignServiceTextOrNull(const base::Json& body, const char* key) {
  // The key itself must be present: {} is refused, while {"coverAssetId": null} passes. Callers
  // rely on this to read the key directly afterwards.
  return body.is_object() && body.contains(key) && (body[key].is_null() || body[key].is_string());
}

// An optional whole number of at least `least`: absent or null is none; `ok` turns false for any other value.
std::optional<std::int64_t> campaignServiceCount(const base::Json& body, const char* key, std::int64_t least, bool& ok) {
  // `ok` is left alone here and never set back to true, so one flag can gather the result of
  // several calls.
  if (!body.is_object() || !body.contains(key) || body[key].is_null()) return std::nullopt;
  // A number written with a fraction, such as 2.0, is not a JSON integer and is refused as well.
  if (!body[key].is_number_integer() || body[key].get<std::int64_t>() < least) {
    ok = false;
    return std::nullopt;
  }
  return body[key].get<std::int64_t>();
}

// The 32 characters leave out I, L, O and U. The length must match the bound of 32 used when a
// code is drawn, which picks an index from 0 to 31.
constexpr char kCampaignServiceAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

}  // namespace

// The pointer leads into the stored list, so changes through it take effect at once, and it must
// not be used after the campaign is erased. Null means no campaign has the id.
LocalService::Campaign* LocalService::findCampaign(const QString& id) {
  const auto found = std::find_if(_campaigns.begin(), _campaigns.end(), [&](const Campaign& c) { return c.id == id; });
  return found == _campaigns.end() ? nullptr : &*found;
}

// Finds an invitation that can still be used, together with its campaign. `campaign` is set only
// on success, so callers must test the returned pointer before reading it.
LocalService::Invite* LocalService::findOpenInvite(const QString& code, Campaign** campaign) {
  const base::Timestamp now = base::Timestamp::now();
  for (Campaign& each : _campaigns) {
    for (Invite& invite : each.invites) {
      if (invite.code != code) continue;
      // Codes are unique across campaigns, so a match that has expired or is used up ends the
      // search at once. An invitation counts as expired from the exact moment of expiresAt.
      if (invite.expiresAt && *invite.expiresAt <= now) return nullptr;
      if (invite.maxUses && invite.uses >= *invite.maxUses) return nullptr;
      *campaign = &each;
      return &invite;
    }
  }
  return nullptr;
}

// Draws eight random characters, which allows 32^8 or about 1.1 trillion codes, and draws again
// for as long as the code is taken.
QString LocalService::freshInviteCode() {
  for (;;) {
    QString code;
    for (int i = 0; i < 8; ++i) code += QLatin1Char(kCampaignServiceAlphabet[QRandomGenerator::global()->bounded(32)]);
    // Expired and used-up invitations stay in their lists and are compared too, so their codes are
    // not given out again while they remain there.
    const bool taken = std::any_of(_campaigns.begin(), _campaigns.end(), [&](const Campaign& c) {
      return std::any_of(c.invites.begin(), c.invites.end(), [&](const Invite& i) { return i.code == code; });
    });
    if (!taken) return code;
  }
}

base::Json LocalService::memberJson(const Campaign& campaign, const Member& member) const {
  // A stored profile takes precedence over the name the member joined with; without one that name
  // is used and the table colour is null.
  const auto profile = _profiles.find(member.user.id);
  base::Json json = base::Json::object();
  json["userId"] = member.user.id.toStdString();
  json["displayName"] =
      (profile == _profiles.end() ? member.user.displayName : profile->second.displayName).toStdString();
  json["avatarUrl"] = photoAddress(member.user.id);
  json["role"] = member.role.toStdString();
  json["owner"] = member.user.id == campaign.ownerId;
  json["joinedAt"] = member.joinedAt.toIso8601();
  json["tableColor"] = profile == _profiles.end() ? base::Json(nullptr) : profile->second.tableColor;
  json["test"] = member.test;
  return json;
}

base::Json LocalService::inviteJson(const Invite& invite) {
  base::Json json = base::Json::object();
  json["id"] = invite.id.toStdString();
  json["code"] = invite.code.toStdString();
  json["createdAt"] = invite.createdAt.toIso8601();
  // An invitation without an expiry or a limit of uses carries an explicit null, so the key is
  // present either way.
  json["expiresAt"] = invite.expiresAt ? base::Json(invite.expiresAt->toIso8601()) : base::Json(nullptr);
  json["maxUses"] = invite.maxUses ? base::Json(*invite.maxUses) : base::Json(nullptr);
  json["uses"] = invite.uses;
  return json;
}

// The campaign as `userId` sees it, with the summary the hall shows worked out from its own state.
base::Json LocalService::campaignJson(const Campaign& campaign, const QString& userId) {
  const auto self = std::find_if(campaign.members.begin(), campaign.members.end(),
                                 [&](const Member& m) { return m.user.id == userId; });
  const std::vector<base::Json>& scenes = _scenes[campaign.id];
  // Stays null when no scene is active or when the active id matches none of the campaign's
  // scenes.
  base::Json playersScene = nullptr;
  for (const base::Json& scene : scenes) {
    if (campaign.activeSceneId.is_string() && scene["id"] == campaign.activeSceneId) playersScene = scene["name"];
  }
  base::Json faces = base::Json::array();
  for (const Member& member : campaign.members) {
    faces.push_back({{"userId", member.user.id.toStdString()}, {"displayName", member.user.displayName.toStdString()}});
    if (base::Json photo = photoAddress(member.user.id); photo.is_string()) faces.back()["avatarUrl"] = photo;
    if (const auto profile = _profiles.find(member.user.id); profile != _profiles.end() && profile->second.tableColor.is_string())
      faces.back()["tableColor"] = profile->second.tableColor;
  }
  base::Json json = base::Json::object();
  json["id"] = campaign.id.toStdString();
  json["name"] = campaign.name.toStdString();
  json["ownerId"] = campaign.ownerId.toStdString();
  json["activeSceneId"] = campaign.activeSceneId;
  // A user who is not among the members is described as a PLAYER, the role with fewer rights.
  json["role"] = self == campaign.members.end() ? "PLAYER" : self->role.toStdString();
  json["createdAt"] = campaign.createdAt.toIso8601();
  json["nextSessionAt"] = campaign.nextSessionAt;
  json["coverAssetId"] = campaign.coverAssetId;
  json["tableRules"] = campaign.tableRules;
  json["updatedAt"] = campaign.updatedAt.toIso8601();
  json["sceneCount"] = static_cast<std::int64_t>(scenes.size());
  json["playersSceneName"] = playersScene;
  json["playersOnline"] = playersOnline(campaign);
  json["memberCount"] = static_cast<std::int64_t>(campaign.members.size());
  json["playerCount"] = static_cast<std::int64_t>(
      std::count_if(campaign.members.begin(), campaign.members.end(), [](const Member& m) { return m.role == "PLAYER"; }));
  json["members"] = std::move(faces);
  // An uploaded cover is fetched from its signed address, as the service's storage hands it out.
  const QString cover = campaign.coverAssetId.is_string() ? QString::fromStdString(campaign.coverAssetId.get<std::string>()) : QString();
  const std::string signedCover = cover.isEmpty() ? std::string() : signedAssetAddress(cover, QStringLiteral("image"), "GET");
  // There are three cases: a signed address is used when there is one, no cover gives null, and a
  // cover without a signed address falls back to the download path under this service's own
  // address.
  json["coverUrl"] = !signedCover.empty() ? base::Json(signedCover)
                     : cover.isEmpty()    ? base::Json(nullptr)
                                          : base::Json(url().resolved(QUrl(QStringLiteral("api/assets/") + cover +
                                                                           QStringLiteral("/download")))
                                                           .toString()
                                                           .toStdString());
  json["coverFallbackAssetId"] = nullptr;
  return json;
}

// `rest` holds the path's parts after the campaigns resource: empty for the list, otherwise the
// campaign's id, a resource and its argument. The branches run from what any user may do, through
// what members may do, to what needs a GM, so their order is part of the access rules.
Reply LocalService::answerCampaigns(const RecordedRequest& request, const User& user, const QStringList& rest) {
  base::Json body;
  // The body is read before anything else, so a malformed one is answered with 400 even when the
  // campaign does not exist.
  try {
    body = request.json();
  } catch (...) {
    return campaignServiceProblem(400, "BAD_REQUEST", QStringLiteral("The body is not JSON."));
  }
  if (rest.isEmpty() && request.method == "GET") {
    base::Json list = base::Json::array();
    for (const Campaign& campaign : _campaigns) {
      const bool member = std::any_of(campaign.members.begin(), campaign.members.end(),
                                      [&](const Member& m) { return m.user.id == user.id; });
      if (member) list.push_back(campaignJson(campaign, user.id));
    }
    // A fault set for the list replaces or delays the answer and is not cleared here, so it also
    // applies to the following requests.
    switch (_campaignListFault) {
      case Fault::refused:
        return campaignServiceProblem(403, "FORBIDDEN", QStringLiteral("The service refused this."));
      case Fault::unreachable:
        return Reply::drop();
      case Fault::slow:
        return Reply::json(list).after(slowAnswer);
      case Fault::none:
        break;
    }
    // The exchange takes the delay and clears it in one step, so it holds back a single answer. A
    // fault returned above leaves it waiting for a later request.
    if (const auto delay = std::exchange(_campaignListDelay, std::nullopt)) return Reply::json(list).after(*delay);
    return Reply::json(list);
  }
  if (rest.isEmpty() && request.method == "POST") {
    const QString name = campaignServiceText(body, "name");
    // The name is checked before the right to create, so a blank name gets 400 even from a user
    // without early access.
    if (name.isEmpty()) return campaignServiceInvalid(QStringLiteral("A campaign needs a name."));
    if (!mayCreateCampaigns(user.id)) {
      return Reply::problem(403, QStringLiteral("EARLY_ACCESS"),
                            QStringLiteral("Creating campaigns needs early access."));
    }
    const base::Timestamp now = base::Timestamp::now();
    // The creator becomes both the owner and the first member, as a GM. The rules for members
    // depend on this, since they never let the owner leave or lose that role.
    Campaign campaign{QUuid::createUuid().toString(QUuid::WithoutBraces), name, user.id, nullptr, now, now, nullptr,
                      nullptr, nullptr, {Member{user, QStringLiteral("GM"), now, false}}, {}};
    _campaigns.push_back(std::move(campaign));
    // The local campaign has been moved from, so the answer is built from the stored one.
    return Reply::json(campaignJson(_campaigns.back(), user.id), 201);
  }
  if (rest.isEmpty()) return campaignServiceNotFound();

  Campaign* campaign = findCampaign(rest[0]);
  if (!campaign) return campaignServiceNotFound();
  const auto self = std::find_if(campaign->members.begin(), campaign->members.end(),
                                 [&](const Member& m) { return m.user.id == user.id; });
  // Someone who is not a member gets the same answer as for an unknown id, so it does not tell
  // them whether the campaign exists.
  if (self == campaign->members.end()) return campaignServiceNotFound();
  const bool gm = self->role == "GM";
  const QString resource = rest.size() >= 2 ? rest[1] : QString();
  // These resources are passed on before the GM check, because a player may list the members and
  // leave; the membership handler makes its own check. Dropping the id makes the resource the
  // first part there.
  if (resource == "members" || resource == "invites" || resource == "test-players") {
    return answerMembership(request, user, *campaign, rest.mid(1));
  }
  if (rest.size() == 2 && resource == "cover" && request.method == "GET") {
    // Every member reads the cover; its bytes come from the picture's own address, which needs no sign-in.
    const QString asset = campaign->coverAssetId.is_string() ? QString::fromStdString(campaign->coverAssetId.get<std::string>()) : QString();
    const std::string address = asset.isEmpty() ? std::string() : signedAssetAddress(asset, QStringLiteral("image"), "GET");
    // An empty object covers both a campaign without a cover and a cover that has no signed
    // address.
    if (address.empty()) return Reply::json(base::Json::object());
    return Reply::json({{"assetId", asset.toStdString()}, {"url", address}});
  }
  // Everything below needs a GM. A player therefore gets 403 even for a path that does not exist,
  // where a GM gets 404.
  if (!gm) return campaignServiceForbidden();

  const base::Timestamp now = base::Timestamp::now();
  if (rest.size() == 1 && request.method == "PUT") {
    // The request replaces the name and the active scene together, so both keys must be sent even
    // when only one changes. All checks come before the first write, so a refused request leaves
    // the campaign as it was.
    const QString name = campaignServiceText(body, "name");
    if (name.isEmpty()) return campaignServiceInvalid(QStringLiteral("A campaign needs a name."));
    if (!campaignServiceTextOrNull(body, "activeSceneId"))
      return campaignServiceInvalid(QStringLiteral("activeSceneId must be a text or null."));
    // This refers into `body`, and the check above guarantees the key, so reading it adds nothing
    // to the object.
    const base::Json& scene = body["activeSceneId"];
    if (scene.is_string()) {
      const std::vector<base::Json>& scenes = _scenes[campaign->id];
      if (std::none_of(scenes.begin(), scenes.end(), [&](const base::Json& s) { return s["id"] == scene; }))
        return campaignServiceInvalid(QStringLiteral("activeSceneId must name a scene of the campaign."));
    }
    // The comparison has to come before the assignment below, or a change would never be seen.
    // Renaming a campaign with the same scene thus sends no scene notice.
    const bool moved = campaign->activeSceneId != scene;
    campaign->name = name;
    campaign->activeSceneId = scene;
    campaign->updatedAt = now;
    if (moved && scene.is_string()) seeSceneMap(campaign->id, scene.get<std::string>());
    // Clearing the scene is a change too, and the notice then carries a null sceneId.
    if (moved) notice(campaign->id, "ACTIVE_SCENE_CHANGED", {{"sceneId", scene}});
    return Reply::json(campaignJson(*campaign, user.id));
  }
  if (rest.size() == 1 && request.method == "DELETE") {
    // The id is copied because erasing the campaign leaves `campaign` dangling, while the id is
    // still needed to remove the scenes, book, seats and table.
    const QString id = campaign->id;
    std::erase_if(_campaigns, [&](const Campaign& c) { return c.id == id; });
    _scenes.erase(id);
    _books.erase(id);
    closeSeats(id);
    _tables.erase(id);
    return Reply::empty();
  }
  if (rest.size() == 2 && resource == "cover" && request.method == "PUT") {
    if (!campaignServiceTextOrNull(body, "coverAssetId"))
      return campaignServiceInvalid(QStringLiteral("coverAssetId must be a text or null."));
    campaign->coverAssetId = body["coverAssetId"];
    campaign->updatedAt = now;
    return Reply::json(campaignJson(*campaign, user.id));
  }
  // No asset is stored here: deleting one (a cover whose save failed) only answers as the service does.
  if (rest.size() == 3 && resource == "assets" && request.method == "DELETE") return Reply::empty();
  if (rest.size() == 2 && resource == "next-session" && request.method == "PUT") {
    // A text has to parse as a timestamp, but it is stored as it was sent; null takes the date
    // away.
    if (!campaignServiceTextOrNull(body, "nextSessionAt") ||
        (body["nextSessionAt"].is_string() && !base::Timestamp::tryParse(body["nextSessionAt"].get<std::string>())))
      return campaignServiceInvalid(QStringLiteral("nextSessionAt must be a date-time or null."));
    campaign->nextSessionAt = body["nextSessionAt"];
    campaign->updatedAt = now;
    return Reply::json(campaignJson(*campaign, user.id));
  }
  if (resource == "table-rules" && (rest.size() == 2 || rest.size() == 3)) {
    if (!body.is_object()) return campaignServiceInvalid(QStringLiteral("The table rules must be an object."));
    // The preview parses the rules as saving does but stores nothing and notifies no one; it only
    // lists the characters that would be affected.
    if (rest.size() == 3 && rest[2] == "preview" && request.method == "POST") {
      rules::TableRules next;
      try {
        next = rules::TableRules::fromJson(body);
      } catch (const std::exception&) {
        return campaignServiceInvalid(QStringLiteral("Each table rule must be a text."));
      }
      return Reply::json({{"affected", affectedCharacters(*campaign, next)}});
    }
    if (rest.size() == 2 && request.method == "PUT") {
      rules::TableRules stored;
      try {
        stored = rules::TableRules::fromJson(body);
      } catch (const std::exception&) {
        return campaignServiceInvalid(QStringLiteral("Each table rule must be a text."));
      }
      // The parsed rules are written back out instead of the raw body, so what is stored, sent to
      // the tables and returned is the form that TableRules itself produces.
      campaign->tableRules = stored.toJson();
      campaign->updatedAt = now;
      // Every open table of the campaign hears the new rules.
      notice(campaign->id, "TABLE_RULES_CHANGED", {{"rules", campaign->tableRules}});
      return Reply::json(campaignJson(*campaign, user.id));
    }
  }
  return campaignServiceNotFound();
}

// The campaign's characters whose scores the rules would no longer allow: a method left out, or point-buy
// scores outside the new limits or over the new budget.
base::Json LocalService::affectedCharacters(const Campaign& campaign, const rules::TableRules& next) const {
  base::Json affected = base::Json::array();
  const std::string campaignId = campaign.id.toStdString();
  for (const base::Json& character : _characters) {
    // A character without a campaign yields null here, which never equals the id.
    if (character.value("campaignId", base::Json()) != campaignId) continue;
    std::optional<rules::CharacterBuild> build;
    try {
      build = rules::CharacterBuild::fromJson(character.value("build", base::Json::object()));
    } catch (const std::exception&) {
      // A build that cannot be read is passed over, so it neither appears in the list nor makes
      // the whole request fail.
      continue;
    }
    const rules::AbilityMethod method = build->abilityMethod();
    std::vector<std::string> problems;
    // A method that is no longer allowed is reported alone; the limits are not examined in that
    // case. Point-buy characters without scores have nothing to check and are left out.
    if (!next.methods().contains(method)) {
      problems.push_back("Its scores were set by " + std::string(rules::label(method)) +
                         ", which this table no longer allows.");
    } else if (method == rules::AbilityMethod::pointBuy && !build->scores().empty()) {
      std::vector<int> scores;
      bool inRange = true;
      for (const auto& [ability, score] : build->scores()) {
        scores.push_back(score);
        inRange = inRange && score >= next.pointBuy().lowest() && score <= next.pointBuy().highest();
      }
      // The cost is worked out only when every score is within the limits. With limits of 8 to 15,
      // a single 16 is enough to report the character without calling spent().
      if (!inRange || rules::PointBuyRules::spent(scores) > next.pointBuy().budget())
        problems.push_back("Its point-buy scores don't fit the new limits.");
    }
    if (problems.empty()) continue;
    const std::string ownerId = character.value("ownerId", std::string());
    // The name stays empty when the character's owner is no longer a member.
    std::string ownerName;
    for (const Member& member : campaign.members) {
      if (member.user.id.toStdString() == ownerId) ownerName = member.user.displayName.toStdString();
    }
    affected.push_back({{"characterId", character.value("id", std::string())},
                        {"name", character.value("name", std::string())},
                        {"ownerName", ownerName},
                        {"problems", problems}});
  }
  return affected;
}

// `rest` begins with the resource name and must not be empty, which the caller ensures. The
// campaign is changed in place, and membersChanged follows each change to its members.
Reply LocalService::answerMembership(const RecordedRequest& request, const User& user, Campaign& campaign,
                                     const QStringList& rest) {
  base::Json body;
  try {
    body = request.json();
  } catch (...) {
    return campaignServiceProblem(400, "BAD_REQUEST", QStringLiteral("The body is not JSON."));
  }
  const auto self = std::find_if(campaign.members.begin(), campaign.members.end(),
                                 [&](const Member& m) { return m.user.id == user.id; });
  // The role is kept as a plain flag, because erasing a member below can invalidate `self`.
  const bool gm = self != campaign.members.end() && self->role == "GM";
  const QString& resource = rest[0];
  const auto memberOf = [&](const QString& userId) {
    return std::find_if(campaign.members.begin(), campaign.members.end(),
                        [&](const Member& m) { return m.user.id == userId; });
  };
  const base::Timestamp now = base::Timestamp::now();

  if (resource == "members") {
    if (rest.size() == 1 && request.method == "GET") {
      base::Json list = base::Json::array();
      for (const Member& member : campaign.members) list.push_back(memberJson(campaign, member));
      return Reply::json(list);
    }
    if (rest.size() != 2) return campaignServiceNotFound();
    // This may be the end of the list, and is tested only after the GM check, so a player asking
    // to change an unknown member gets 403, not 404.
    const auto member = memberOf(rest[1]);
    // Anyone may leave; only a GM changes or removes others.
    if (request.method == "DELETE" && rest[1] == user.id && member != campaign.members.end()) {
      if (member->user.id == campaign.ownerId)
        return campaignServiceProblem(409, "CONFLICT", QStringLiteral("The owner cannot leave the campaign."));
      campaign.members.erase(member);
      campaign.updatedAt = now;
      membersChanged(campaign.id);
      return Reply::empty();
    }
    if (!gm) return campaignServiceForbidden();
    if (member == campaign.members.end()) return campaignServiceNotFound();
    if (request.method == "PUT") {
      const QString role = campaignServiceText(body, "role");
      if (role != "GM" && role != "PLAYER") return campaignServiceInvalid(QStringLiteral("role must be GM or PLAYER."));
      // Setting the owner to GM again is accepted; only a change to PLAYER is a conflict.
      if (member->user.id == campaign.ownerId && role != "GM")
        return campaignServiceProblem(409, "CONFLICT", QStringLiteral("The owner stays a GM."));
      member->role = role;
      campaign.updatedAt = now;
      // The answer is a finished copy before membersChanged runs, so it does not depend on
      // anything that call does.
      const base::Json answer = memberJson(campaign, *member);
      membersChanged(campaign.id);
      return Reply::json(answer);
    }
    if (request.method == "DELETE") {
      if (member->user.id == campaign.ownerId)
        return campaignServiceProblem(409, "CONFLICT", QStringLiteral("The owner cannot be removed."));
      campaign.members.erase(member);
      campaign.updatedAt = now;
      membersChanged(campaign.id);
      return Reply::empty();
    }
    return campaignServiceNotFound();
  }

  if (!gm) return campaignServiceForbidden();
  if (resource == "invites") {
    if (rest.size() == 1 && request.method == "GET") {
      base::Json list = base::Json::array();
      for (const Invite& invite : campaign.invites) {
        // These are the same two tests as in findOpenInvite, so the list shows just the
        // invitations whose codes still work. The others are hidden, not deleted.
        const bool expired = invite.expiresAt && *invite.expiresAt <= now;
        const bool usedUp = invite.maxUses && invite.uses >= *invite.maxUses;
        if (!expired && !usedUp) list.push_back(inviteJson(invite));
      }
      return Reply::json(list);
    }
    if (rest.size() == 1 && request.method == "POST") {
      bool ok = true;
      // Both counts report into the same flag, so one check afterwards covers them.
      const std::optional<std::int64_t> hours = campaignServiceCount(body, "expiresInHours", 0, ok);
      const std::optional<std::int64_t> maxUses = campaignServiceCount(body, "maxUses", 1, ok);
      // The count reader treats a body that is no object as having no values, so that case needs
      // its own test. An empty object is valid and gives an invitation without expiry or limit.
      if (!ok || !body.is_object())
        return campaignServiceInvalid(QStringLiteral("expiresInHours must be a whole number of hours, maxUses one above 0, or null."));
      Invite invite{QUuid::createUuid().toString(QUuid::WithoutBraces), freshInviteCode(), now, std::nullopt, maxUses, 0};
      // The expiry is counted in microseconds: 24 hours become 24 * 3600 * 1000 * 1000 =
      // 86,400,000,000. Without hours it stays unset and the invitation does not expire.
      if (hours) invite.expiresAt = now.plusMicros(*hours * 3600LL * 1000 * 1000);
      campaign.invites.push_back(invite);
      return Reply::json(inviteJson(invite), 201);
    }
    if (rest.size() == 2 && request.method == "DELETE") {
      // The number of removed entries tells whether the id existed, so deleting the same
      // invitation twice gives 404 the second time.
      const auto removed = std::erase_if(campaign.invites, [&](const Invite& i) { return i.id == rest[1]; });
      return removed ? Reply::empty() : campaignServiceNotFound();
    }
    return campaignServiceNotFound();
  }
  if (resource == "test-players") {
    if (rest.size() == 1 && request.method == "POST") {
      // The counter is shared by all campaigns and is not lowered on removal, so a new test player
      // does not take over the id of a removed one.
      ++_testPlayers;
      const User player{QStringLiteral("test-player-%1").arg(_testPlayers), QStringLiteral("Test player %1").arg(_testPlayers)};
      campaign.members.push_back(Member{player, QStringLiteral("PLAYER"), now, true});
      campaign.updatedAt = now;
      const base::Json answer = memberJson(campaign, campaign.members.back());
      membersChanged(campaign.id);
      return Reply::json(answer, 201);
    }
    if (rest.size() == 2 && request.method == "DELETE") {
      const auto member = memberOf(rest[1]);
      // A real member is answered as not found here, so this path can remove test players only.
      if (member == campaign.members.end() || !member->test) return campaignServiceNotFound();
      campaign.members.erase(member);
      campaign.updatedAt = now;
      membersChanged(campaign.id);
      return Reply::empty();
    }
  }
  return campaignServiceNotFound();
}

Reply LocalService::answerInvites(const RecordedRequest& request, const User& user, const QStringList& rest) {
  Campaign* campaign = nullptr;
  // Expired, used-up and unknown codes all give null and so the same 404. `rest` must hold the
  // code as its first part.
  Invite* invite = findOpenInvite(rest[0], &campaign);
  if (!invite) return campaignServiceProblem(404, "NOT_FOUND", QStringLiteral("No such invitation."));
  const bool member = std::any_of(campaign->members.begin(), campaign->members.end(),
                                  [&](const Member& m) { return m.user.id == user.id; });
  if (rest.size() == 1 && request.method == "GET") {
    return Reply::json({{"code", invite->code.toStdString()},
                        {"campaignId", campaign->id.toStdString()},
                        {"campaignName", campaign->name.toStdString()},
                        {"member", member}});
  }
  if (rest.size() == 2 && rest[1] == "accept" && request.method == "POST") {
    // An existing member gets the campaign too, without using the invitation up.
    if (!member) {
      // With maxUses 1, this first acceptance raises uses to 1, and the next lookup of the code
      // finds nothing. As the lookup comes first, that then holds for existing members too.
      ++invite->uses;
      campaign->members.push_back(Member{user, QStringLiteral("PLAYER"), base::Timestamp::now(), false});
      campaign->updatedAt = base::Timestamp::now();
      membersChanged(campaign->id);
    }
    return Reply::json(campaignJson(*campaign, user.id));
  }
  return campaignServiceNotFound();
}

// Stores the picture as a finished campaign asset and makes it the cover, without going through a
// request. Returns the new asset's id, or a null string when the campaign does not exist.
QString LocalService::setCampaignCover(const QString& campaignId, const QByteArray& picture) {
  Campaign* campaign = findCampaign(campaignId);
  if (!campaign) return {};
  StoredAsset asset{.scope = QStringLiteral("campaign:") + campaignId, .kind = "COVER"};
  asset.signature = QUuid::createUuid().toString(QUuid::Id128);
  asset.files[QStringLiteral("image")] = picture;
  // The declared size is taken from the picture itself, so it agrees with the stored bytes; the
  // type is declared as PNG whatever they hold.
  asset.declared[QStringLiteral("image")] = {"image/png", picture.size()};
  asset.complete = true;
  asset.uploader = campaign->ownerId;
  const QString id = QStringLiteral("asset-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
  // The asset is moved into the list, so all its fields have to be filled in before this point.
  _assets.emplace_back(id, std::move(asset));
  campaign->coverAssetId = id.toStdString();
  return id;
}

}  // namespace server
