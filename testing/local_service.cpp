/*
 * Answers the sign-in routes of the local service with handlers registered in the constructor. A
 * dev login and a refresh both end in signIn(), which stores the user under a new random refresh
 * token; refresh and logout look tokens up in that same map. A refresh uses up its token, so a
 * client must keep the newest one.
 */
#include "testing/local_service.h"

#include <QUuid>

#include "base/timestamp.h"

namespace testing_support {

namespace {

// Gives an empty string when the body is no object or the key is missing or not a string.
QString localServiceText(const base::Json& body, const char* key) {
  if (!body.is_object() || !body.contains(key) || !body[key].is_string()) return {};
  return QString::fromStdString(body[key].get<std::string>()).trimmed();
}

// Readable ids from a user key or a name: "Ada Lovelace" → "dev-ada-lovelace".
QString localServiceUserId(const QString& key) {
  QString id;
  // Names that differ only in case or punctuation share an id.
  for (const QChar c : key.toLower()) id += c.isLetterOrNumber() ? c : QLatin1Char('-');
  return QStringLiteral("dev-") + (id.isEmpty() ? QStringLiteral("user") : id);
}

}  // namespace

LocalService::LocalService() {
  _service.on("GET", QStringLiteral("/api/auth/methods"), Reply::json({{"dev", true}, {"discord", false}}));
  _service.on("POST", QStringLiteral("/api/auth/dev-login"), [this](const RecordedRequest& request) {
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
    const QString key = localServiceText(body, "user");
    // The user key wins over the name, so one user can sign in under different display names.
    return signIn({localServiceUserId(key.isEmpty() ? name : key), name});
  });
  _service.on("POST", QStringLiteral("/api/auth/refresh"), [this](const RecordedRequest& request) {
    // Stays null when parsing fails, which ends in the 401 below.
    base::Json body;
    try {
      body = request.json();
    } catch (...) {
    }
    const auto found = _refreshTokens.find(localServiceText(body, "refreshToken"));
    if (found == _refreshTokens.end()) {
      return Reply::problem(401, QStringLiteral("INVALID_REFRESH_TOKEN"), QStringLiteral("Sign in again."));
    }
    // Copied first, because erasing the entry ends the life of `found->second`.
    const User user = found->second;
    _refreshTokens.erase(found);  // each refresh token is used once
    return signIn(user);
  });
  _service.on("POST", QStringLiteral("/api/auth/logout"), [this](const RecordedRequest& request) {
    base::Json body;
    try {
      body = request.json();
    } catch (...) {
    }
    _refreshTokens.erase(localServiceText(body, "refreshToken"));
    return Reply::empty();
  });
}

Reply LocalService::signIn(const User& user) {
  const QString refresh = QUuid::createUuid().toString(QUuid::WithoutBraces);
  _refreshTokens[refresh] = user;
  ++_issued;
  // One hour in microseconds; 3,600,000,000 does not fit a 32-bit int, hence the LL.
  const base::Timestamp expires = base::Timestamp::now().plusMicros(3600LL * 1000 * 1000);
  return Reply::json({{"accessToken", QStringLiteral("local-access-%1").arg(_issued).toStdString()},
                      {"expiresAt", expires.toIso8601()},
                      {"refreshToken", refresh.toStdString()},
                      {"user", {{"id", user.id.toStdString()}, {"displayName", user.displayName.toStdString()}}}});
}

}  // namespace testing_support
