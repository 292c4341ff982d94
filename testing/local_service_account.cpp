// The account record and the early-access request of the local service.
#include "base/timestamp.h"
#include "testing/local_service.h"

namespace testing_support {

namespace {

// Counted in QString's UTF-16 units, after trimming.
constexpr int kAccountNoteLimit = 500;

}  // namespace

// Answers the account record for an empty `rest` and the early-access request for
// "access-request"; nullopt means neither matched and leaves the answer to the caller.
std::optional<Reply> LocalService::answerAccount(const RecordedRequest& request, const User& user,
                                                 const QStringList& rest) {
  if (rest.isEmpty() && request.method == "GET") {
    base::Json account = {{"id", user.id.toStdString()},
                          {"displayName", user.displayName.toStdString()},
                          {"admin", _administrators.contains(user.id)}};
    // The key is left out altogether when early access is not required.
    if (_earlyAccessRequired) account["earlyAccess"] = earlyAccessJson(user.id);
    return Reply::json(account);
  }
  if (rest.size() == 1 && rest[0] == "access-request" && request.method == "POST") {
    base::Json body;
    try {
      body = request.json();
    } catch (...) {
      return Reply::problem(400, QStringLiteral("BAD_REQUEST"), QStringLiteral("The body is not JSON."));
    }
    // Stays null when the note is missing, not a string or blank; a bad note does not refuse the
    // request.
    base::Json note = nullptr;
    if (body.is_object() && body.contains("note") && body["note"].is_string()) {
      const QString text = QString::fromStdString(body["note"].get<std::string>()).trimmed().left(kAccountNoteLimit);
      if (!text.isEmpty()) note = text.toStdString();
    }
    // Replaces the user's earlier record, so a past decision gives way to "pending".
    _accessRequests[user.id] = {{"state", "pending"}, {"note", note}, {"requestedAt", base::Timestamp::now().toIso8601()}};
    return Reply::json(earlyAccessJson(user.id));
  }
  return std::nullopt;
}

// `request` is null until the user has asked, and `granted` is true only for a record in the state
// "granted".
base::Json LocalService::earlyAccessJson(const QString& userId) const {
  const auto found = _accessRequests.find(userId);
  const bool granted = found != _accessRequests.end() && found->second["state"] == "granted";
  return {{"required", _earlyAccessRequired},
          {"granted", granted},
          {"request", found == _accessRequests.end() ? base::Json(nullptr) : found->second}};
}

bool LocalService::mayCreateCampaigns(const QString& userId) const {
  return !_earlyAccessRequired || earlyAccessJson(userId)["granted"].get<bool>();
}

// Changes only an existing request; for a user who has not asked, nothing is recorded.
void LocalService::decideAccessRequest(const QString& userId, bool granted) {
  const auto found = _accessRequests.find(userId);
  if (found != _accessRequests.end()) found->second["state"] = granted ? "granted" : "denied";
}

}  // namespace testing_support
