#pragma once
// A signed-in session as the service gives it from "api/auth/token", "api/auth/refresh" and
// "api/auth/dev-login": {"accessToken", "expiresAt", "refreshToken", "user": {"id", "displayName",
// "avatarUrl"?}}; and the ways of signing in that "api/auth/methods" offers.
#include <QString>
#include <chrono>
#include <optional>

#include "base/json.h"
#include "base/timestamp.h"

namespace app {

class UserProfile {
 public:
  UserProfile(QString id, QString displayName, std::optional<QString> avatarUrl = std::nullopt);
  // Throws base::TypeError for a missing or mistyped member.
  static UserProfile fromJson(const base::Json& json);

  const QString& id() const { return _id; }
  const QString& displayName() const { return _displayName; }
  const std::optional<QString>& avatarUrl() const { return _avatarUrl; }

  friend bool operator==(const UserProfile&, const UserProfile&) = default;

 private:
  QString _id;
  QString _displayName;
  std::optional<QString> _avatarUrl;
};

class AuthSession {
 public:
  AuthSession(QString accessToken, base::Timestamp expiresAt, QString refreshToken, UserProfile user);
  // The answer must be a JSON object with every member of its type; throws base::TypeError, or
  // base::FormatError for an "expiresAt" that is not an ISO-8601 time.
  static AuthSession fromJson(const base::Json& json);

  const QString& accessToken() const { return _accessToken; }
  base::Timestamp expiresAt() const { return _expiresAt; }
  const QString& refreshToken() const { return _refreshToken; }
  const UserProfile& user() const { return _user; }

  // True when `now` plus `margin` is not before the expiry.
  bool expiresWithin(std::chrono::milliseconds margin, base::Timestamp now) const;

  friend bool operator==(const AuthSession&, const AuthSession&) = default;

 private:
  QString _accessToken;
  base::Timestamp _expiresAt;
  QString _refreshToken;
  UserProfile _user;
};

// Which ways of signing in the service offers. A member counts only when it is the JSON value true.
struct AuthMethods {
  bool dev = false;
  bool discord = false;

  // Throws base::TypeError when the answer is not a JSON object.
  static AuthMethods fromJson(const base::Json& json);
  friend bool operator==(const AuthMethods&, const AuthMethods&) = default;
};

}  // namespace app
