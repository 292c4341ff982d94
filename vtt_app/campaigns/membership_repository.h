#pragma once
// The thin client of who is in a campaign: members and their roles, invitation codes, the preview and
// acceptance of a code, and the GM's test players. Ids and codes go into paths as one percent-encoded
// segment each (`pathSegment`); `preview` and `accept` also refuse, before anything is sent, a code that is
// not 8 characters of the invitation alphabet, since a pasted code is outside input.
//
//   auto membership = container.read(app::membershipRepositoryProvider);
//   InvitePreview preview = co_await membership->preview("ABCD1234");
//   Campaign joined = co_await membership->accept(preview.code());
//
// Failures of the REST client pass unchanged; an answer of the wrong shape fails the whole call.
#include <qcoro/qcorotask.h>

#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/campaign.h"
#include "vtt_app/campaigns/membership.h"

namespace app {

class MembershipRepository {
 public:
  explicit MembershipRepository(std::shared_ptr<const ApiClient> api) : _api(std::move(api)) {}

  QCoro::Task<std::vector<CampaignMember>> members(QString campaignId) const;
  QCoro::Task<std::vector<CampaignInvite>> invites(QString campaignId) const;
  // PUT .../members/{userId} {"role": "GM" or "PLAYER"}: the member as changed.
  QCoro::Task<CampaignMember> changeRole(QString campaignId, QString userId, CampaignRole role) const;
  // DELETE .../members/{userId} (the user's own id leaves the campaign).
  QCoro::Task<> remove(QString campaignId, QString userId) const;
  // POST .../invites {"expiresInHours": whole hours or null, "maxUses": the number or null}.
  QCoro::Task<CampaignInvite> createInvite(QString campaignId, std::optional<std::chrono::seconds> lifetime,
                                           std::optional<int> maxUses) const;
  QCoro::Task<> revokeInvite(QString campaignId, QString inviteId) const;
  // GET api/invites/{code}; base::ArgumentError for a code that is not one.
  QCoro::Task<InvitePreview> preview(QString code) const;
  // POST api/invites/{code}/accept with no body; base::ArgumentError for a code that is not one.
  QCoro::Task<Campaign> accept(QString code) const;
  // POST .../test-players {}: the new test player.
  QCoro::Task<CampaignMember> addTestPlayer(QString campaignId) const;
  QCoro::Task<> removeTestPlayer(QString campaignId, QString userId) const;

 private:
  std::shared_ptr<const ApiClient> _api;
};

// One repository over the app's REST client; a new client gives a new repository.
inline const platform::Provider<std::shared_ptr<MembershipRepository>> membershipRepositoryProvider{
    [](platform::Ref& ref) { return std::make_shared<MembershipRepository>(ref.watch(apiClientProvider)); }};

}  // namespace app
