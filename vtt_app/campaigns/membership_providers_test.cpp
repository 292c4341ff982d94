/*
 * Drives the repository and both list holders against a local service and checks two sides: the
 * requests that went out and the records or lists that came back. The fixture gives every test a
 * campaign with one invitation; further users join by signing in and accepting its code. Most
 * checks use the service's own answers, while on() scripts a reply where a test needs an odd
 * answer or a lost connection. Tests build on their own earlier steps, so the order of statements,
 * and the indexes into the lists, matter.
 */
#include "vtt_app/campaigns/membership_providers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/errors.h"
#include "testing/local_service_users.h"
#include "vtt_app/campaigns/campaign_repository.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::Reply;
using Members = std::vector<CampaignMember>;

std::vector<QString> memberNames(const Members& members) {
  std::vector<QString> names;
  for (const CampaignMember& member : members) names.push_back(member.displayName());
  return names;
}

base::Json scriptedMember(const char* userId, const char* name, const char* role, const char* joinedAt) {
  return {{"userId", userId}, {"displayName", name}, {"role", role}, {"owner", false}, {"joinedAt", joinedAt}};
}

// Gail's campaign "Ash", which Pat and Quinn joined by one invitation.
class MembershipOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // Creating the campaign makes Gail its owner and a GM. The invitation has no expiry and five
  // uses, so both players can join by it and the invite list starts with one entry.
  MembershipOnLocalService() {
    ash = await(gm().read(campaignRepositoryProvider)->create("Ash"));
    invite = await(membership(gm())->createInvite(ash.id(), std::nullopt, 5));
  }
  platform::ProviderContainer& gm() { return signedIn("Gail"); }
  std::shared_ptr<MembershipRepository> membership(platform::ProviderContainer& user) {
    return user.read(membershipRepositoryProvider);
  }
  // Pat accepts before Quinn, and tests rely on that order when they take members[1] as Pat and
  // members[2] as Quinn.
  void joinPlayers() {
    for (const QString& name : {QString("Pat"), QString("Quinn")}) await(membership(signedIn(name))->accept(invite.code()));
  }
  // The watch comes first, because the provider is released when nothing watches it and the
  // returned reference must outlive this call. A failed first load is swallowed, so the holder is
  // returned either way.
  MembersController& watchedMembers() {
    keepWatching(gm(), membersProvider(ash.id()));
    try {
      await(gm().read(membersProvider(ash.id()).future()));
    } catch (...) {
    }
    return gm().read(membersProvider(ash.id()).notifier());
  }
  // Reads the provider anew at each call, so a check after an operation sees the state of that
  // moment.
  const platform::AsyncValue<Members>& shownMembers() { return gm().read(membersProvider(ash.id())); }
  QString path(const QString& rest) { return "/api/campaigns/" + ash.id() + rest; }

  // Blank values that let the members be constructed; the constructor body assigns the real ones.
  Campaign ash{CampaignFields{}};
  CampaignInvite invite{"", "", std::nullopt, std::nullopt, 0};
};

TEST_F(MembershipOnLocalService, InvitationsArePreviewedAcceptedAndCounted) {
  EXPECT_TRUE(isInviteCode(invite.code()));
  // back() is the latest matching request. A missing lifetime is sent as an explicit null, not
  // left out.
  EXPECT_EQ(local.service().requests("POST", path("/invites")).back().json(),
            (base::Json{{"expiresInHours", nullptr}, {"maxUses", 5}}));
  auto pat = membership(signedIn("Pat"));
  const InvitePreview preview = await(pat->preview(invite.code()));
  EXPECT_EQ(preview.campaignName(), "Ash");
  EXPECT_FALSE(preview.member());

  const Campaign joined = await(pat->accept(preview.code()));
  EXPECT_EQ(joined.id(), ash.id());
  EXPECT_EQ(joined.role(), CampaignRole::player);
  const auto accepted = local.service().requests("POST", "/api/invites/" + invite.code() + "/accept").back();
  EXPECT_TRUE(accepted.body.isEmpty());
  EXPECT_FALSE(accepted.header("Content-Type"));
  EXPECT_TRUE(await(pat->preview(invite.code())).member());
  await(pat->accept(invite.code()));  // a member gets the campaign again, without using the code up
  EXPECT_EQ(await(membership(gm())->invites(ash.id()))[0].uses(), 1);

  // Lifetimes go in whole hours; a used-up or revoked code is unknown.
  await(membership(gm())->createInvite(ash.id(), std::chrono::minutes(90), std::nullopt));
  // 90 minutes are 1.5 hours and the fraction is cut off, so 1 is sent.
  EXPECT_EQ(local.service().requests("POST", path("/invites")).back().json()["expiresInHours"], 1);
  const CampaignInvite once = await(membership(gm())->createInvite(ash.id(), std::chrono::hours(24 * 7), 1));
  EXPECT_EQ(local.service().requests("POST", path("/invites")).back().json()["expiresInHours"], 168);
  ASSERT_TRUE(once.expiresAt());
  await(membership(signedIn("Quinn"))->accept(once.code()));
  // Quinn's acceptance took the single use, so even a preview by someone else no longer finds the
  // code.
  EXPECT_EQ(problemCode(membership(signedIn("Rae"))->preview(once.code())), "NOT_FOUND");
  // Three invitations were made: the fixture's, the 90-minute one and the single-use one. The
  // used-up one is no longer listed, which leaves two.
  EXPECT_EQ(await(membership(gm())->invites(ash.id())).size(), 2u);
  await(membership(gm())->revokeInvite(ash.id(), invite.id()));
  EXPECT_EQ(problemCode(pat->preview(invite.code())), "NOT_FOUND");
  // This code has the right form, so it passes the local check and the refusal comes from the
  // service.
  EXPECT_EQ(problemCode(pat->preview("ZZZZZZZZ")), "NOT_FOUND");
  EXPECT_EQ(problemCode(membership(gm())->revokeInvite(ash.id(), invite.id())), "NOT_FOUND");
  // Only a GM sees or makes invitations.
  EXPECT_EQ(problemCode(pat->invites(ash.id())), "FORBIDDEN");
  EXPECT_EQ(problemCode(pat->createInvite(ash.id(), std::nullopt, std::nullopt)), "FORBIDDEN");
}

TEST_F(MembershipOnLocalService, ACodeThatIsNotOneIsRefusedBeforeAnythingIsSent) {
  auto pat = membership(signedIn("Pat"));
  // Counted after Pat has signed in, so only the refused calls lie between the two counts.
  const std::size_t before = local.service().requests().size();
  // The samples fail in different ways: path characters, a hyphen that makes nine characters,
  // lower case, punctuation and an empty string. "abcd1234" and "ABCDIL00" have eight characters,
  // so it is the alphabet and not the length that refuses them.
  for (const QString& code : {QString("../../campaigns"), QString("ABCD-1234"), QString("abcd1234"),
                              QString("ABCD123?"), QString("ABCDIL00"), QString()}) {
    EXPECT_THROW(await(pat->preview(code)), base::ArgumentError) << code.toStdString();
    EXPECT_THROW(await(pat->accept(code)), base::ArgumentError) << code.toStdString();
  }
  // A campaign id has no fixed form to check, but ".." as a path segment would step up a level, so
  // it is refused before sending too.
  EXPECT_THROW(await(pat->members("..")), base::ArgumentError);
  EXPECT_EQ(local.service().requests().size(), before);
}

TEST_F(MembershipOnLocalService, MembersRolesAndTestPlayersOverTheService) {
  joinPlayers();
  auto gail = membership(gm());
  Members members = await(gail->members(ash.id()));
  EXPECT_EQ(memberNames(members), (std::vector<QString>{"Gail", "Pat", "Quinn"}));
  EXPECT_TRUE(members[0].owner());
  const CampaignMember quinn = members[2];

  const CampaignMember promoted = await(gail->changeRole(ash.id(), quinn.userId(), CampaignRole::gm));
  EXPECT_EQ(promoted.role(), CampaignRole::gm);
  EXPECT_EQ(local.service().requests("PUT", path("/members/" + quinn.userId())).back().json(),
            (base::Json{{"role", "GM"}}));
  // members[0] is Gail, the owner, whose role cannot be lowered even by herself.
  EXPECT_EQ(problemCode(gail->changeRole(ash.id(), members[0].userId(), CampaignRole::player)), "CONFLICT");
  EXPECT_EQ(problemCode(gail->changeRole(ash.id(), "nobody", CampaignRole::gm)), "NOT_FOUND");
  auto pat = membership(signedIn("Pat"));
  // Pat is still a player here, so the service refuses him both the role change and the test
  // player.
  EXPECT_EQ(problemCode(pat->changeRole(ash.id(), members[1].userId(), CampaignRole::gm)), "FORBIDDEN");
  EXPECT_EQ(problemCode(pat->addTestPlayer(ash.id())), "FORBIDDEN");

  const CampaignMember tester = await(gail->addTestPlayer(ash.id()));
  EXPECT_TRUE(tester.test());
  // An empty JSON object is sent here with its content type, unlike accepting an invitation, which
  // sends no body at all.
  EXPECT_EQ(local.service().requests("POST", path("/test-players")).back().json(), base::Json::object());
  EXPECT_EQ(local.service().requests("POST", path("/test-players")).back().header("Content-Type"), "application/json");
  // Pat is an ordinary member, and the test player route does not find such members.
  EXPECT_EQ(problemCode(gail->removeTestPlayer(ash.id(), members[1].userId())), "NOT_FOUND");
  await(gail->removeTestPlayer(ash.id(), tester.userId()));

  await(pat->remove(ash.id(), members[1].userId()));  // Pat leaves
  EXPECT_TRUE(await(signedIn("Pat").read(campaignRepositoryProvider)->list()).empty());
  await(gail->remove(ash.id(), quinn.userId()));
  EXPECT_EQ(memberNames(await(gail->members(ash.id()))), std::vector<QString>{"Gail"});
}

TEST_F(MembershipOnLocalService, TheMembersHolderPatchesAndSortsAfterARoleChange) {
  joinPlayers();
  MembersController& holder = watchedMembers();
  EXPECT_EQ(memberNames(shownMembers().requireValue()), (std::vector<QString>{"Gail", "Pat", "Quinn"}));
  const CampaignMember quinn = shownMembers().requireValue()[2];
  await(holder.changeRole(quinn, CampaignRole::gm));
  // Quinn moves from third to second: now a GM, but one who joined after Gail.
  EXPECT_EQ(memberNames(shownMembers().requireValue()), (std::vector<QString>{"Gail", "Quinn", "Pat"}));
  EXPECT_EQ(shownMembers().requireValue()[1].role(), CampaignRole::gm);

  const CampaignMember tester = await(holder.addTestPlayer());
  EXPECT_EQ(shownMembers().requireValue().back(), tester);
  await(holder.removeTestPlayer(tester));
  // With the test player gone the list is Gail, Quinn, Pat, so index 2 is Pat.
  await(holder.remove(shownMembers().requireValue()[2]));
  EXPECT_EQ(memberNames(shownMembers().requireValue()), (std::vector<QString>{"Gail", "Quinn"}));

  // A failure reaches the caller and leaves the list.
  const Members held = shownMembers().requireValue();
  EXPECT_THROW(await(holder.changeRole(held[0], CampaignRole::player)), ApiProblem);
  EXPECT_EQ(shownMembers().requireValue(), held);
}

TEST_F(MembershipOnLocalService, OddMemberAnswersReplaceNothingOrMoveTheMember) {
  // Deliberately out of order, to show that loading keeps the service's order: before[0] is p2,
  // the late player.
  const base::Json listed = base::Json::array(
      {scriptedMember("p2", "Late player", "PLAYER", "2026-01-05T00:00:00Z"),
       scriptedMember("g1", "Gail", "GM", "2026-01-02T00:00:00Z"),
       scriptedMember("p1", "Early player", "PLAYER", "2026-01-03T00:00:00Z")});
  local.service().on("GET", path("/members"), Reply::json(listed));
  MembersController& holder = watchedMembers();
  const Members before = shownMembers().requireValue();

  local.service().on("PUT", path("/members/p2"),
                     Reply::json(scriptedMember("x9", "Stranger", "GM", "2026-01-01T00:00:00Z")));
  // The answer is about x9, who is not listed, so p2 stays a player and no stranger appears. The
  // sort still runs: Gail as GM, then the players by joining time, 3 January before 5 January.
  await(holder.changeRole(before[0], CampaignRole::gm));
  EXPECT_EQ(memberNames(shownMembers().requireValue()), (std::vector<QString>{"Gail", "Early player", "Late player"}));

  local.service().on("POST", path("/test-players"),
                     Reply::json(scriptedMember("p1", "Early player, again", "PLAYER", "2026-01-03T00:00:00Z"), 201));
  // p1 is already listed, so the old entry goes and the answer is appended. Nothing is sorted
  // here, which leaves the late player ahead of the early one.
  await(holder.addTestPlayer());
  EXPECT_EQ(memberNames(shownMembers().requireValue()),
            (std::vector<QString>{"Gail", "Late player", "Early player, again"}));

  // One bad element fails the whole load.
  local.service().on("GET", path("/members"),
                     Reply::json(base::Json::array({listed[0], {{"userId", "p3"}, {"role", "PLAYER"}}})));
  // Makes the provider load again, now with a second element that has no name or joining time. The
  // valid first element does not save the load.
  gm().invalidate(membersProvider(ash.id()));
  EXPECT_THROW(await(gm().read(membersProvider(ash.id()).future())), base::TypeError);
}

TEST_F(MembershipOnLocalService, TheInvitesHolderAppendsAndRemoves) {
  keepWatching(gm(), invitesProvider(ash.id()));
  await(gm().read(invitesProvider(ash.id()).future()));
  InvitesController& holder = gm().read(invitesProvider(ash.id()).notifier());
  const CampaignInvite made = await(holder.create(std::chrono::hours(2), std::nullopt));
  // The fixture's invitation was loaded first and the new one follows it, so front() below is the
  // fixture's and back() is the new one.
  ASSERT_EQ(gm().read(invitesProvider(ash.id())).requireValue().size(), 2u);
  EXPECT_EQ(gm().read(invitesProvider(ash.id())).requireValue().back(), made);
  await(holder.revoke(gm().read(invitesProvider(ash.id())).requireValue().front()));
  EXPECT_EQ(gm().read(invitesProvider(ash.id())).requireValue(), std::vector<CampaignInvite>{made});
  // The connection is dropped instead of answered, so the patch is never reached and the
  // invitation stays listed.
  local.service().on("DELETE", path("/invites/" + made.id()), Reply::drop());
  EXPECT_THROW(await(holder.revoke(made)), ApiUnreachable);
  EXPECT_EQ(gm().read(invitesProvider(ash.id())).requireValue().size(), 1u);
}

}  // namespace
}  // namespace app
