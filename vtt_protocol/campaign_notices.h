#pragma once
// Direct notices of a campaign session: changes around the campaign that are not part of the numbered event
// stream (the user's role, who is online, the active scene, lists that changed elsewhere). The service sends
// them; the app never does. A direct of a type not listed here is ignored.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace protocol {

enum class DirectType {
  session,               // "SESSION": SessionInfo
  playerConnected,       // "PLAYER_CONNECTED": {"userId"}
  playerDisconnected,    // "PLAYER_DISCONNECTED": {"userId"}
  activeSceneChanged,    // "ACTIVE_SCENE_CHANGED": {"sceneId"?}
  membersChanged,        // "MEMBERS_CHANGED"
  scenesChanged,         // "SCENES_CHANGED"
  charactersChanged,     // "CHARACTERS_CHANGED"
  contentChanged,        // "CONTENT_CHANGED"
  bookChanged,           // "BOOK_CHANGED": BookChanged (the book with its handouts and roll tables)
  tableImagesChanged,    // "TABLE_IMAGES_CHANGED"
  tableRulesChanged,     // "TABLE_RULES_CHANGED": TableRulesChanged
  memberProfileChanged,  // "MEMBER_PROFILE_CHANGED": MemberProfileChanged
};

std::string_view wireText(DirectType type);
// None for a type this client does not know, which it ignores.
std::optional<DirectType> directTypeFromWire(std::string_view text);
std::string toString(DirectType type);  // "DirectType.session"

// The receiving user's role, the active scene and who is online.
class SessionInfo {
 public:
  SessionInfo(std::string role, std::optional<std::string> activeSceneId, std::vector<std::string> online);

  static SessionInfo fromJson(const base::Json& json);
  base::Json toJson() const;  // {"role", "activeSceneId" (null when unset), "online"}

  // "GM" or "PLAYER" as sent; the session turns it into the member's role.
  const std::string& role() const { return _role; }
  // The scene that players follow.
  const std::optional<std::string>& activeSceneId() const { return _activeSceneId; }
  // The ids of the users connected now.
  const std::vector<std::string>& online() const { return _online; }

 private:
  std::string _role;
  std::optional<std::string> _activeSceneId;
  std::vector<std::string> _online;
};

class MemberProfileChanged {
 public:
  MemberProfileChanged(std::string userId, std::string displayName, std::optional<std::string> avatarUrl,
                       std::optional<std::string> tableColor);

  static MemberProfileChanged fromJson(const base::Json& json);
  base::Json toJson() const;  // {"userId", "displayName", "avatarUrl", "tableColor"}, nulls when unset

  const std::string& userId() const { return _userId; }
  const std::string& displayName() const { return _displayName; }
  const std::optional<std::string>& avatarUrl() const { return _avatarUrl; }
  // The member's table colour in the form the profile gives it.
  const std::optional<std::string>& tableColor() const { return _tableColor; }

 private:
  std::string _userId;
  std::string _displayName;
  std::optional<std::string> _avatarUrl;
  std::optional<std::string> _tableColor;
};

class TableRulesChanged {
 public:
  explicit TableRulesChanged(base::Json rules) : _rules(std::move(rules)) {}

  static TableRulesChanged fromJson(const base::Json& json);
  base::Json toJson() const;  // {"rules"}

  // The campaign's table rules in their JSON form, for the rules library's reader.
  const base::Json& rules() const { return _rules; }

 private:
  base::Json _rules;
};

class BookChanged {
 public:
  explicit BookChanged(std::string userId) : _userId(std::move(userId)) {}

  static BookChanged fromJson(const base::Json& json);
  base::Json toJson() const;  // {"userId"}

  // Who changed the book, so that this user's own client can skip the reload the others make.
  const std::string& userId() const { return _userId; }

 private:
  std::string _userId;
};

class CampaignNotices final {
 public:
  CampaignNotices() = delete;

  // The user of "PLAYER_CONNECTED" and "PLAYER_DISCONNECTED"; required.
  static std::string playerUserId(const base::Json& payload);
  // The scene of "ACTIVE_SCENE_CHANGED"; none when absent or null, meaning no scene is active.
  static std::optional<std::string> activeSceneId(const base::Json& payload);
};

}  // namespace protocol
