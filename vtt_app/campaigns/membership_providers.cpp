/*
 * Sends a request through the repository first and edits the held list only once the answer is
 * there, so an exception from the awaited call skips the edit. The order of calls matters:
 * keepAlive() and begin() come before the co_await, and patch() after it takes the token that
 * begin() gave. Patches copy the list they are handed, edit the copy and return it, instead of
 * reusing a list read before the wait. The two builds watch the repository, while the operations
 * just read it.
 */
#include "vtt_app/campaigns/membership_providers.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace app {

QCoro::Task<MembersController::List> MembersController::build(platform::Ref& ref) {
  built();
  // Watched before the first co_await, so a new REST client loads the list again.
  std::shared_ptr<MembershipRepository> repository = ref.watch(membershipRepositoryProvider);
  const QString campaignId = _campaignId;
  co_return co_await repository->members(campaignId);
}

bool MembersController::byRole(const CampaignMember& a, const CampaignMember& b) {
  // Relies on the order of the CampaignRole enumerators: GMs come first only while their
  // enumerator is the lower one.
  if (a.role() != b.role()) return a.role() < b.role();
  return a.joinedAt().instant() < b.joinedAt().instant();
}

// Matches by user id, not by whole value, so an entry whose role or name changed since the caller
// took its copy still goes. An id that is not listed leaves the list as it was.
void MembersController::drop(std::uint64_t started, const QString& userId) {
  patch(started, [&](const List& members) {
    List next = members;
    std::erase_if(next, [&](const CampaignMember& m) { return m.userId() == userId; });
    return next;
  });
}

QCoro::Task<> MembersController::changeRole(CampaignMember member, CampaignRole role) {
  auto alive = keepAlive();
  const auto started = begin();
  auto repository = ref().read(membershipRepositoryProvider);
  const CampaignMember changed = co_await repository->changeRole(_campaignId, member.userId(), role);
  patch(started, [&](const List& members) {
    List next = members;
    // Looks for the id in the answer, not the one asked for: if a request about p2 is answered
    // with x9 and x9 is not listed, nothing is replaced, yet the sort below still runs.
    std::replace_if(
        next.begin(), next.end(), [&](const CampaignMember& m) { return m.userId() == changed.userId(); }, changed);
    // Stable, so members with equal role and joining time keep their relative order.
    std::stable_sort(next.begin(), next.end(), byRole);
    return next;
  });
}

QCoro::Task<> MembersController::remove(CampaignMember member) {
  auto alive = keepAlive();
  const auto started = begin();
  auto repository = ref().read(membershipRepositoryProvider);
  co_await repository->remove(_campaignId, member.userId());
  drop(started, member.userId());
}

QCoro::Task<CampaignMember> MembersController::addTestPlayer() {
  auto alive = keepAlive();
  const auto started = begin();
  auto repository = ref().read(membershipRepositoryProvider);
  CampaignMember added = co_await repository->addTestPlayer(_campaignId);
  patch(started, [&](const List& members) {
    List next = members;
    // Keeps one entry per user id: an answer for a listed p1 moves it to the end instead of
    // showing it twice.
    std::erase_if(next, [&](const CampaignMember& m) { return m.userId() == added.userId(); });
    next.push_back(added);
    return next;
  });
  co_return added;
}

QCoro::Task<> MembersController::removeTestPlayer(CampaignMember member) {
  auto alive = keepAlive();
  const auto started = begin();
  auto repository = ref().read(membershipRepositoryProvider);
  co_await repository->removeTestPlayer(_campaignId, member.userId());
  drop(started, member.userId());
}

QCoro::Task<InvitesController::List> InvitesController::build(platform::Ref& ref) {
  built();
  std::shared_ptr<MembershipRepository> repository = ref.watch(membershipRepositoryProvider);
  const QString campaignId = _campaignId;
  co_return co_await repository->invites(campaignId);
}

QCoro::Task<CampaignInvite> InvitesController::create(std::optional<std::chrono::seconds> lifetime,
                                                      std::optional<int> maxUses) {
  auto alive = keepAlive();
  const auto started = begin();
  auto repository = ref().read(membershipRepositoryProvider);
  CampaignInvite created = co_await repository->createInvite(_campaignId, lifetime, maxUses);
  patch(started, [&](const List& invites) {
    List next = invites;
    next.push_back(created);
    return next;
  });
  co_return created;
}

QCoro::Task<> InvitesController::revoke(CampaignInvite invite) {
  auto alive = keepAlive();
  const auto started = begin();
  auto repository = ref().read(membershipRepositoryProvider);
  const QString id = invite.id();
  co_await repository->revokeInvite(_campaignId, id);
  patch(started, [&](const List& invites) {
    List next = invites;
    std::erase_if(next, [&](const CampaignInvite& i) { return i.id() == id; });
    return next;
  });
}

}  // namespace app
