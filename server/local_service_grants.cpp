// The local service's assistant grants: what an assistant that signed in through the user's browser may do
// (its scopes) and in which of the user's campaigns. The records hold no credential; the service keeps those.
#include <QUuid>
#include <algorithm>
#include <array>
#include <string_view>

#include "base/timestamp.h"
#include "server/local_service.h"

namespace server {

namespace {

// What an assistant may be granted; any other text is refused, never stored.
constexpr std::array<std::string_view, 3> grantScopes{"scenes", "book", "library"};

Reply grantProblem(int status, const char* code, const char* detail) {
  return Reply::problem(status, QString::fromLatin1(code), QString::fromLatin1(detail));
}

base::Json grantTexts(const std::vector<QString>& texts) {
  base::Json list = base::Json::array();
  for (const QString& text : texts) list.push_back(text.toStdString());
  return list;
}

// The texts of a list in the body, each once, in order; none when the key is no list of texts.
std::optional<base::Json> grantSetIn(const RecordedRequest& request, const char* key) {
  base::Json body;
  try {
    body = request.json();
  } catch (...) {
    return std::nullopt;
  }
  if (!body.is_object() || !body.contains(key) || !body[key].is_array()) return std::nullopt;
  base::Json set = base::Json::array();
  for (const base::Json& member : body[key]) {
    if (!member.is_string()) return std::nullopt;
    if (std::find(set.begin(), set.end(), member) == set.end()) set.push_back(member);
  }
  return set;
}

}  // namespace

QString LocalService::addGrant(const QString& userId, const QString& clientName, std::optional<QString> clientHost,
                               std::vector<QString> scopes, std::vector<QString> campaignIds) {
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  base::Json grant = {{"id", id.toStdString()}, {"clientName", clientName.toStdString()}};
  if (clientHost) grant["clientHost"] = clientHost->toStdString();
  grant["createdAt"] = base::Timestamp::now().toIso8601();
  grant["lastUsedAt"] = nullptr;
  grant["scopes"] = grantTexts(scopes);
  grant["campaignIds"] = grantTexts(campaignIds);
  _grants[userId].push_back(std::move(grant));
  return id;
}

std::vector<base::Json> LocalService::grantsOf(const QString& userId) const {
  const auto found = _grants.find(userId);
  return found == _grants.end() ? std::vector<base::Json>{} : found->second;
}

Reply LocalService::answerGrants(const RecordedRequest& request, const User& user, const QStringList& rest) {
  std::vector<base::Json>& grants = _grants[user.id];
  if (rest.isEmpty() && request.method == "GET") {
    base::Json campaigns = base::Json::array();
    for (const Campaign& campaign : _campaigns) {
      const bool member = std::any_of(campaign.members.begin(), campaign.members.end(),
                                      [&](const Member& m) { return m.user.id == user.id; });
      if (member) campaigns.push_back({{"id", campaign.id.toStdString()}, {"name", campaign.name.toStdString()}});
    }
    base::Json list = base::Json::array();
    for (const base::Json& grant : grants) list.push_back(grant);
    return Reply::json({{"grants", list}, {"campaigns", campaigns}});
  }
  if (rest.isEmpty()) return grantProblem(405, "METHOD_NOT_ALLOWED", "Not allowed.");
  const auto grant = std::find_if(grants.begin(), grants.end(),
                                  [&](const base::Json& g) { return g["id"] == rest[0].toStdString(); });
  if (grant == grants.end()) return grantProblem(404, "NOT_FOUND", "No such grant.");
  const bool write = (rest.size() == 2 && request.method == "PUT") || (rest.size() == 1 && request.method == "DELETE");
  if (!write) return grantProblem(404, "NOT_FOUND", "No such resource.");
  const Fault fault = _grantWriteFaults.empty() ? Fault::none : _grantWriteFaults.front();
  if (!_grantWriteFaults.empty()) _grantWriteFaults.pop_front();
  if (fault == Fault::refused) return grantProblem(503, "UNAVAILABLE", "The service could not take this now.");
  if (fault == Fault::unreachable) return Reply::drop();

  Reply reply = Reply::empty();
  if (request.method == "DELETE") {
    grants.erase(grant);
  } else if (rest[1] == "scopes") {
    const std::optional<base::Json> scopes = grantSetIn(request, "scopes");
    if (!scopes) return grantProblem(400, "VALIDATION_FAILED", "scopes must be a list of texts.");
    const bool known = std::all_of(scopes->begin(), scopes->end(), [](const base::Json& scope) {
      return std::find(grantScopes.begin(), grantScopes.end(), scope.get<std::string>()) != grantScopes.end();
    });
    if (!known) return grantProblem(400, "VALIDATION_FAILED", "Every scope must be scenes, book or library.");
    (*grant)["scopes"] = *scopes;
    reply = Reply::json(*grant);
  } else if (rest[1] == "campaigns") {
    const std::optional<base::Json> ids = grantSetIn(request, "campaignIds");
    if (!ids) return grantProblem(400, "VALIDATION_FAILED", "campaignIds must be a list of texts.");
    for (const base::Json& id : *ids) {
      const Campaign* campaign = findCampaign(QString::fromStdString(id.get<std::string>()));
      const bool member = campaign && std::any_of(campaign->members.begin(), campaign->members.end(),
                                                  [&](const Member& m) { return m.user.id == user.id; });
      if (!member) return grantProblem(400, "VALIDATION_FAILED", "Every campaign must be one of yours.");
    }
    (*grant)["campaignIds"] = *ids;
    reply = Reply::json(*grant);
  } else {
    return grantProblem(404, "NOT_FOUND", "No such resource.");
  }
  return fault == Fault::slow ? reply.after(slowAnswer) : reply;
}

}  // namespace server
