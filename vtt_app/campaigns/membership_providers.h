#pragma once
// One campaign's members and open invitations, for the members page, the table and its test players. Each
// holder is keyed by the campaign id; its operations wait for the service and then patch the list held at
// that moment, as the campaign list does (campaign_providers.h). Only `changeRole` sorts: GMs first, then
// by when they joined; every other list keeps the service's order with appended entries at the end.
//
//   const auto& members = container.read(app::membersProvider(campaignId));  // AsyncValue<vector<...>>
//   auto& holder = container.read(app::membersProvider(campaignId).notifier());
//   co_await holder.changeRole(member, CampaignRole::gm);
//   CampaignInvite invite = co_await container.read(app::invitesProvider(campaignId).notifier())
//                               .create(std::chrono::hours(24), 5);
//
// Failures reach the caller and leave the list as it was.
#include <qcoro/qcorotask.h>

#include <QString>
#include <chrono>
#include <optional>

#include "platform/state/state.h"
#include "vtt_app/campaigns/list_holder.h"
#include "vtt_app/campaigns/membership.h"
#include "vtt_app/campaigns/membership_repository.h"

namespace app {

class MembersController final : public ListHolder<CampaignMember> {
 public:
  explicit MembersController(QString campaignId) : _campaignId(std::move(campaignId)) {}
  const QString& campaignId() const { return _campaignId; }

  // The answer in place of every member with its user id, then the list sorted by role and joining time.
  QCoro::Task<> changeRole(CampaignMember member, CampaignRole role);
  QCoro::Task<> remove(CampaignMember member);
  // Any member with the new one's user id removed, the new one appended; returned.
  QCoro::Task<CampaignMember> addTestPlayer();
  QCoro::Task<> removeTestPlayer(CampaignMember member);

  // GMs before players; within a role, earlier `joinedAt` first.
  static bool byRole(const CampaignMember& a, const CampaignMember& b);

 private:
  QCoro::Task<List> build(platform::Ref& ref) override;
  void drop(std::uint64_t started, const QString& userId);

  QString _campaignId;
};

class InvitesController final : public ListHolder<CampaignInvite> {
 public:
  explicit InvitesController(QString campaignId) : _campaignId(std::move(campaignId)) {}
  const QString& campaignId() const { return _campaignId; }

  // Appended at the end and returned; the lifetime in whole hours, none for an invite that never expires.
  QCoro::Task<CampaignInvite> create(std::optional<std::chrono::seconds> lifetime, std::optional<int> maxUses);
  QCoro::Task<> revoke(CampaignInvite invite);

 private:
  QCoro::Task<List> build(platform::Ref& ref) override;

  QString _campaignId;
};

// One holder per campaign id, made when first watched and released when nothing watches it.
inline const platform::NotifierFamily<MembersController, QString> membersProvider{platform::autoDispose};
inline const platform::NotifierFamily<InvitesController, QString> invitesProvider{platform::autoDispose};

}  // namespace app
