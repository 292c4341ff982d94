/*
 * Turns the payloads of campaign direct notices into typed values and back, and names the notice
 * types. A single table ties each DirectType to its wire text and log name, and the lookups in
 * both directions read it. The fromJson functions build an object only after their keys have been
 * read, so a payload that fails to read throws and leaves nothing half filled. The player and
 * active scene payloads have no class of their own and are read straight to a string by
 * CampaignNotices.
 */
#include "vtt_protocol/campaign_notices.h"

#include "base/json_list.h"
#include "base/json_read.h"
#include "vtt_protocol/kept_json.h"
#include "vtt_protocol/wire_enum.h"

namespace protocol {

namespace {

// Columns are the value, the text on the wire and the name used in logs: tableImagesChanged
// travels as "TABLE_IMAGES_CHANGED" and is logged as "DirectType.tableImagesChanged". The size is
// written out, so a new type needs both a row and a higher count.
constexpr std::array<WireName<DirectType>, 12> directTypeNames{{
    {DirectType::session, "SESSION", "session"},
    {DirectType::playerConnected, "PLAYER_CONNECTED", "playerConnected"},
    {DirectType::playerDisconnected, "PLAYER_DISCONNECTED", "playerDisconnected"},
    {DirectType::activeSceneChanged, "ACTIVE_SCENE_CHANGED", "activeSceneChanged"},
    {DirectType::membersChanged, "MEMBERS_CHANGED", "membersChanged"},
    {DirectType::scenesChanged, "SCENES_CHANGED", "scenesChanged"},
    {DirectType::charactersChanged, "CHARACTERS_CHANGED", "charactersChanged"},
    {DirectType::contentChanged, "CONTENT_CHANGED", "contentChanged"},
    {DirectType::bookChanged, "BOOK_CHANGED", "bookChanged"},
    {DirectType::tableImagesChanged, "TABLE_IMAGES_CHANGED", "tableImagesChanged"},
    {DirectType::tableRulesChanged, "TABLE_RULES_CHANGED", "tableRulesChanged"},
    {DirectType::memberProfileChanged, "MEMBER_PROFILE_CHANGED", "memberProfileChanged"},
}};

// Keeps the key in the output with a JSON null for an unset value, so the written object has the
// same keys whether or not the value is set.
base::Json orNull(const std::optional<std::string>& value) { return value ? base::Json(*value) : base::Json(); }

}  // namespace

std::string_view wireText(DirectType type) { return wireText(directTypeNames, type); }
// Matches the wire column exactly, including case: "SESSION" is found, while the log name
// "session" gives none.
std::optional<DirectType> directTypeFromWire(std::string_view text) { return fromWire(directTypeNames, text); }
std::string toString(DirectType type) { return logName("DirectType", directTypeNames, type); }

SessionInfo::SessionInfo(std::string role, std::optional<std::string> activeSceneId, std::vector<std::string> online)
    : _role(std::move(role)), _activeSceneId(std::move(activeSceneId)), _online(std::move(online)) {}

SessionInfo SessionInfo::fromJson(const base::Json& json) {
  // Named locals fix the order of the reads. As constructor arguments they could run in any order,
  // and with two bad keys the one reported would vary.
  auto role = base::readString(json, "role");
  auto activeSceneId = base::readOptionalString(json, "activeSceneId");
  // The list must be present but may be empty. One element that is not a string fails the whole
  // notice: ["u1",2] throws instead of keeping "u1".
  return SessionInfo(std::move(role), std::move(activeSceneId), base::readRequiredList(json, "online", base::asString));
}

base::Json SessionInfo::toJson() const {
  return base::Json{{"role", _role}, {"activeSceneId", orNull(_activeSceneId)}, {"online", _online}};
}

MemberProfileChanged::MemberProfileChanged(std::string userId, std::string displayName,
                                           std::optional<std::string> avatarUrl, std::optional<std::string> tableColor)
    : _userId(std::move(userId)),
      _displayName(std::move(displayName)),
      _avatarUrl(std::move(avatarUrl)),
      _tableColor(std::move(tableColor)) {}

MemberProfileChanged MemberProfileChanged::fromJson(const base::Json& json) {
  auto userId = base::readString(json, "userId");
  auto displayName = base::readString(json, "displayName");
  // An absent avatar or colour reads as unset and toJson writes it as null, so a payload with just
  // the two required keys comes back with four.
  auto avatarUrl = base::readOptionalString(json, "avatarUrl");
  return MemberProfileChanged(std::move(userId), std::move(displayName), std::move(avatarUrl),
                              base::readOptionalString(json, "tableColor"));
}

base::Json MemberProfileChanged::toJson() const {
  return base::Json{{"userId", _userId},
                    {"displayName", _displayName},
                    {"avatarUrl", orNull(_avatarUrl)},
                    {"tableColor", orNull(_tableColor)}};
}

TableRulesChanged TableRulesChanged::fromJson(const base::Json& json) {
  // An array under "rules" is a TypeError. The object is stored as raw JSON, so it passes through
  // keptJson first, the same guard on nesting depth that a message's card gets.
  return TableRulesChanged(keptJson(base::readObject(json, "rules"), "\"rules\""));
}

base::Json TableRulesChanged::toJson() const { return base::Json{{"rules", _rules}}; }

BookChanged BookChanged::fromJson(const base::Json& json) { return BookChanged(base::readString(json, "userId")); }

base::Json BookChanged::toJson() const { return base::Json{{"userId", _userId}}; }

std::string CampaignNotices::playerUserId(const base::Json& payload) { return base::readString(payload, "userId"); }

// An absent "sceneId" is a valid answer here, whereas playerUserId throws when its key is absent.
std::optional<std::string> CampaignNotices::activeSceneId(const base::Json& payload) {
  return base::readOptionalString(payload, "sceneId");
}

}  // namespace protocol
