/*
 * Turns calls into REST requests and their JSON answers into typed records. The public methods
 * build the path and body first and hand them to the free coroutines above them, which do the
 * waiting and reading. The methods are plain functions and not coroutines themselves, so a refused
 * id or code throws at the call, before a task exists. Answers are checked for their outer shape
 * before a record reads them, with a label that tells which answer was wrong.
 */
#include "vtt_app/campaigns/membership_repository.h"

#include <string>
#include <utility>

#include "base/errors.h"
#include "base/json_read.h"
#include "vtt_app/api/api_path.h"

namespace app {

namespace {

// Encodes the campaign id but appends the resource as it stands, so that must be a literal. It may
// end in a slash: "c1" and "members/" give "api/campaigns/c1/members/", to which the caller adds
// an encoded id.
QString membershipPath(const QString& campaignId, const char* resource) {
  return QStringLiteral("api/campaigns/") + pathSegment(campaignId) + QLatin1Char('/') + QLatin1String(resource);
}

// Both code routes get their path here, so neither can send a code that has not passed the check.
QString invitePath(const QString& code) {
  if (!isInviteCode(code)) throw base::ArgumentError("code", "must be 8 characters of the invitation alphabet");
  return QStringLiteral("api/invites/") + pathSegment(code);
}

// Yields the complete list or throws: a bad element discards the records read before it. The
// element's index goes into the label, so a third member that is not an object is reported as "The
// member list answer[2]". An empty array gives an empty list.
template <class Record>
std::vector<Record> readMembershipList(const base::Json& answer, const char* what) {
  base::requireArray(answer, what);
  std::vector<Record> records;
  records.reserve(answer.size());
  for (std::size_t index = 0; index < answer.size(); ++index) {
    records.push_back(Record::fromJson(base::requireObject(answer[index], std::string(what) + "[" + std::to_string(index) + "]")));
  }
  return records;
}

// The coroutines take the client by value, so a call in flight never reaches back into the repository.
QCoro::Task<std::vector<CampaignMember>> fetchMembers(std::shared_ptr<const ApiClient> api, QString path) {
  co_return readMembershipList<CampaignMember>(co_await api->get(path), "The member list answer");
}

QCoro::Task<std::vector<CampaignInvite>> fetchInvites(std::shared_ptr<const ApiClient> api, QString path) {
  co_return readMembershipList<CampaignInvite>(co_await api->get(path), "The invite list answer");
}

// Serves the calls that are answered with a single object. A body of std::nullopt means that none
// is sent, which differs from an empty JSON object.
template <class Record>
QCoro::Task<Record> sendForRecord(std::shared_ptr<const ApiClient> api, QByteArray method, QString path,
                                  std::optional<base::Json> body, const char* what) {
  const base::Json answer = co_await api->send(method, path, std::move(body));
  co_return Record::fromJson(base::requireObject(answer, what));
}

// Whatever a successful deletion answers is ignored; completing without an exception is the
// result.
QCoro::Task<> deleteMembership(std::shared_ptr<const ApiClient> api, QString path) { co_await api->remove(path); }

}  // namespace

QCoro::Task<std::vector<CampaignMember>> MembershipRepository::members(QString campaignId) const {
  return fetchMembers(_api, membershipPath(campaignId, "members"));
}

QCoro::Task<std::vector<CampaignInvite>> MembershipRepository::invites(QString campaignId) const {
  return fetchInvites(_api, membershipPath(campaignId, "invites"));
}

QCoro::Task<CampaignMember> MembershipRepository::changeRole(QString campaignId, QString userId,
                                                             CampaignRole role) const {
  const QString path = membershipPath(campaignId, "members/") + pathSegment(userId);
  return sendForRecord<CampaignMember>(_api, "PUT", path, base::Json{{"role", std::string(wireText(role))}},
                                       "The member answer");
}

QCoro::Task<> MembershipRepository::remove(QString campaignId, QString userId) const {
  return deleteMembership(_api, membershipPath(campaignId, "members/") + pathSegment(userId));
}

QCoro::Task<CampaignInvite> MembershipRepository::createInvite(QString campaignId,
                                                               std::optional<std::chrono::seconds> lifetime,
                                                               std::optional<int> maxUses) const {
  const QString path = membershipPath(campaignId, "invites");
  base::Json body = base::Json::object();
  // The cast rounds toward zero: 90 minutes become 1 and 59 minutes become 0. Null, not 0, stands
  // for no expiry.
  body["expiresInHours"] =
      lifetime ? base::Json(std::chrono::duration_cast<std::chrono::hours>(*lifetime).count()) : base::Json(nullptr);
  body["maxUses"] = maxUses ? base::Json(*maxUses) : base::Json(nullptr);
  return sendForRecord<CampaignInvite>(_api, "POST", path, std::move(body), "The invite answer");
}

QCoro::Task<> MembershipRepository::revokeInvite(QString campaignId, QString inviteId) const {
  return deleteMembership(_api, membershipPath(campaignId, "invites/") + pathSegment(inviteId));
}

QCoro::Task<InvitePreview> MembershipRepository::preview(QString code) const {
  return sendForRecord<InvitePreview>(_api, "GET", invitePath(code), std::nullopt, "The invite preview answer");
}

QCoro::Task<Campaign> MembershipRepository::accept(QString code) const {
  // The suffix is added after the code was checked and encoded, so its slash stays a real path
  // separator.
  return sendForRecord<Campaign>(_api, "POST", invitePath(code) + QStringLiteral("/accept"), std::nullopt,
                                 "The joined campaign answer");
}

QCoro::Task<CampaignMember> MembershipRepository::addTestPlayer(QString campaignId) const {
  // An explicit empty object, so the request carries a JSON body although there is nothing to say.
  return sendForRecord<CampaignMember>(_api, "POST", membershipPath(campaignId, "test-players"),
                                       base::Json::object(), "The test player answer");
}

QCoro::Task<> MembershipRepository::removeTestPlayer(QString campaignId, QString userId) const {
  // Test players have their own route; the id of an ordinary member is not found under it.
  return deleteMembership(_api, membershipPath(campaignId, "test-players/") + pathSegment(userId));
}

}  // namespace app
