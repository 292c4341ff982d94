#include "vtt_app/auth/auth_session.h"

#include "base/json_read.h"

namespace app {

namespace {

QString text(const base::Json& json, std::string_view key) {
  return QString::fromStdString(base::readString(json, key));
}

}  // namespace

UserProfile::UserProfile(QString id, QString displayName, std::optional<QString> avatarUrl)
    : _id(std::move(id)), _displayName(std::move(displayName)), _avatarUrl(std::move(avatarUrl)) {}

UserProfile UserProfile::fromJson(const base::Json& json) {
  base::requireObject(json, "user");
  std::optional<QString> avatar;
  if (auto url = base::readOptionalString(json, "avatarUrl")) avatar = QString::fromStdString(*url);
  return UserProfile(text(json, "id"), text(json, "displayName"), std::move(avatar));
}

AuthSession::AuthSession(QString accessToken, base::Timestamp expiresAt, QString refreshToken, UserProfile user)
    : _accessToken(std::move(accessToken)),
      _expiresAt(expiresAt),
      _refreshToken(std::move(refreshToken)),
      _user(std::move(user)) {}

AuthSession AuthSession::fromJson(const base::Json& json) {
  base::requireObject(json, "session");
  return AuthSession(text(json, "accessToken"), base::Timestamp::parse(base::readString(json, "expiresAt")),
                     text(json, "refreshToken"), UserProfile::fromJson(base::readObject(json, "user")));
}

bool AuthSession::expiresWithin(std::chrono::milliseconds margin, base::Timestamp now) const {
  return !(now.plusMicros(std::chrono::duration_cast<std::chrono::microseconds>(margin).count()) < _expiresAt);
}

AuthMethods AuthMethods::fromJson(const base::Json& json) {
  base::requireObject(json, "auth methods");
  auto flag = [&](const char* key) {
    auto found = json.find(key);
    return found != json.end() && found->is_boolean() && found->get<bool>();
  };
  return AuthMethods{.dev = flag("dev"), .discord = flag("discord")};
}

}  // namespace app
