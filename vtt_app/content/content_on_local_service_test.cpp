/*
 * Runs the content providers and repository against the local service, from loaded libraries to
 * the service's refusals. Each user signs in to a container of their own, and campaigns are
 * created and joined through the same providers and repositories before their content is touched.
 * The libraries are then used to derive character sheets and to follow changes of a campaign's
 * table rules. Request counts show what was fetched or kept, and problemCode turns an expected
 * refusal into a code to compare.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "testing/local_service_users.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/content/content_controller.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content/content_repository.h"
#include "vtt_rules/sheet/derive/derive_sheet.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;

class ContentOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // Starts the watch before waiting and leaves it in place, so the library stays loaded for the
  // rest of the test instead of being disposed after the read.
  rules::ContentLibrary settledLibrary(platform::ProviderContainer& user, const ContentScope& scope) {
    keepWatching(user, scopeLibraryProvider(scope));
    return await(user.read(scopeLibraryProvider(scope).future()));
  }
};

TEST_F(ContentOnLocalService, TheSampleCharactersDeriveRealSheetsFromTheHomebrewLibrary) {
  platform::ProviderContainer& gail = signedIn("Gail");
  const rules::ContentLibrary library = settledLibrary(gail, ContentScope::homebrew());
  // One request for the entries is enough to build the whole library.
  EXPECT_EQ(local.service().requests("GET", "/api/homebrew/content/entries").size(), 1u);
  EXPECT_FALSE(library.campaignId());
  const auto roster = await(gail.read(characters::characterRepositoryProvider)->list(std::nullopt));
  // Stops the test here if the roster differs, since both places are indexed below.
  ASSERT_EQ(roster.size(), 2u);

  // Narrows the library to the character's owner before deriving, while the second character below
  // derives from the library as loaded.
  const rules::CharacterSheet brannoc = rules::deriveSheet(roster[0].build(), library.forOwner(roster[0].ownerId().toStdString()));
  EXPECT_EQ(brannoc.fields().level, 5);
  // Chain mail gives 16 and takes no Dexterity bonus, and the shield adds 2, so the Dexterity +1
  // seen in the initiative must not make this 19.
  EXPECT_EQ(brannoc.fields().armorClass, 18) << "chain mail and a shield";
  EXPECT_EQ(brannoc.classSummary(), "Fighter 5 (Champion)");
  EXPECT_THAT(brannoc.fields().warnings, testing::IsEmpty());
  ASSERT_FALSE(brannoc.fields().attacks.empty());
  EXPECT_EQ(brannoc.fields().attacks.front().name, "Longsword");
  // The three parts come from different places and must all be added: 1 + 2 + 1 = 4.
  EXPECT_EQ(brannoc.fields().initiative, 4) << "Dexterity +1, the drill's +2 and a hand bonus of 1";
  EXPECT_EQ(brannoc.fields().background->name(), "Soldier");

  const rules::CharacterSheet isolde = rules::deriveSheet(roster[1].build(), library);
  EXPECT_EQ(isolde.fields().level, 20);
  EXPECT_EQ(isolde.fields().spells.size(), 7u);
  EXPECT_EQ(isolde.fields().senses.at(rules::SenseKind::darkvision), 60);
  ASSERT_EQ(roster[1].build().companions().size(), 1u);
  // The companion holds only a monster's id, so the library must be able to resolve it. A null
  // here would mean a reference to nothing.
  EXPECT_NE(library.ofKindById(rules::ContentKind::monster, roster[1].build().companions()[0].monsterId()), nullptr);
}

// The library is built from the entries and the table rules together. The test changes the rules
// twice and checks each time whether the library changes, and at the end that the entries were not
// fetched again.
TEST_F(ContentOnLocalService, ACampaignLibraryCarriesItsRulesButNotItsCriticalHitRule) {
  platform::ProviderContainer& gail = signedIn("Gail");
  keepWatching(gail, campaignsProvider);
  const Campaign ash = await(gail.read(campaignsProvider.notifier()).create("Ash"));
  const QString id = ash.id();
  keepWatching(gail, contentLibraryProvider(id));
  const rules::ContentLibrary first = await(gail.read(contentLibraryProvider(id).future()));
  EXPECT_EQ(first.campaignId(), id.toStdString());
  // A new campaign starts with the default rules, the starting point for both changes below.
  EXPECT_EQ(first.tableRules(), rules::TableRules());
  EXPECT_EQ(local.service().requests("GET", "/api/campaigns/" + id + "/content/entries").size(), 1u);

  auto& campaigns = gail.read(campaignsProvider.notifier());
  await(campaigns.setTableRules(ash, ash.tableRules().withCriticalHits(rules::CriticalHitRule::maxFirst)));
  // The critical-hit rule is not among the rules the library carries, so this change must leave
  // the very same library in place and not cause a rebuild.
  EXPECT_TRUE(await(gail.read(contentLibraryProvider(id).future())).isSameAs(first)) << "a critical-hit change only";

  // Built from the campaign as it was created, without the critical-hit change above, so this
  // write also sets that rule back.
  const rules::TableRules rolled = ash.tableRules().withHitPoints(rules::HitPointRule::rolled);
  await(campaigns.setTableRules(ash, rolled));
  const rules::ContentLibrary changed = await(gail.read(contentLibraryProvider(id).future()));
  EXPECT_EQ(changed.tableRules(), rolled);
  // Still 1 after two changes of the rules: the new library reuses the entries already loaded.
  EXPECT_EQ(local.service().requests("GET", "/api/campaigns/" + id + "/content/entries").size(), 1u)
      << "the entries are kept";

  // Pat is no member of Ash, and the service answers as if the campaign did not exist instead of
  // with FORBIDDEN.
  EXPECT_EQ(problemCode(signedIn("Pat").read(contentRepositoryProvider)->library(id)), "NOT_FOUND");
}

// The service lists the campaigns before it makes Ash, but that list is answered last: it must not hide Ash
// from the list its library takes its rules from, or a change of the rules would never reach the library.
TEST_F(ContentOnLocalService, ACampaignMadeWhileItsListLoadsGetsItsRuleChangesInItsLibrary) {
  platform::ProviderContainer& gail = signedIn("Gail");
  // Held far longer than a loaded machine takes to make the campaign.
  local.delayNextCampaignList(3s);
  keepWatching(gail, campaignsProvider);
  // Waits until the service has the list request. Creating Ash earlier could put it into that
  // list, and the late answer would then have nothing to hide.
  ASSERT_TRUE(
      testing_support::waitUntil([&] { return local.service().requests("GET", "/api/campaigns").size() == 1; }));
  const Campaign ash = await(gail.read(campaignsProvider.notifier()).create("Ash"));
  EXPECT_TRUE(gail.read(campaignsProvider).isLoading()) << "the first list is still held";
  keepWatching(gail, contentLibraryProvider(ash.id()));
  // The library needs the campaign's rules, so it may have to wait out the held list. The limit of
  // 20s leaves ample room beyond the 3s delay.
  EXPECT_EQ(await(gail.read(contentLibraryProvider(ash.id()).future()), 20s).tableRules(), rules::TableRules());
  // The late answer lacks Ash, so finding it here shows that the answer was merged with the
  // created campaign and did not replace it.
  EXPECT_TRUE(listedCampaign(gail.read(campaignsProvider), ash.id()).has_value()) << "Ash is listed";

  const rules::TableRules rolled = ash.tableRules().withHitPoints(rules::HitPointRule::rolled);
  await(gail.read(campaignsProvider.notifier()).setTableRules(ash, rolled));
  // The rules reach the library through the listed campaign, so this would still give the defaults
  // if Ash had dropped out of the list.
  EXPECT_EQ(await(gail.read(contentLibraryProvider(ash.id()).future())).tableRules(), rolled);
}

TEST_F(ContentOnLocalService, AnotherUsersLinkedHomebrewIsListedButTheServiceKeepsItTheirs) {
  platform::ProviderContainer& gail = signedIn("Gail");
  platform::ProviderContainer& pat = signedIn("Pat");
  const QString gailId = (*gail.read(authProvider).value())->user().id();
  const QString patId = (*pat.read(authProvider).value())->user().id();
  keepWatching(gail, campaignsProvider);
  const Campaign ash = await(gail.read(campaignsProvider.notifier()).create("Ash"));
  const CampaignInvite invite = await(gail.read(membershipRepositoryProvider)->createInvite(ash.id(), {}, {}));
  await(pat.read(membershipRepositoryProvider)->accept(invite.code()));

  // A GM links their own homebrew alone.
  EXPECT_EQ(problemCode(pat.read(contentRepositoryProvider)->link(ash.id(), patId)), "FORBIDDEN") << "a player";
  EXPECT_EQ(problemCode(gail.read(contentRepositoryProvider)->link(ash.id(), patId)), "FORBIDDEN") << "another's";
  // With the role changed, the call that was refused above goes through unchanged.
  await(gail.read(membershipRepositoryProvider)->changeRole(ash.id(), patId, CampaignRole::gm));
  await(pat.read(contentRepositoryProvider)->link(ash.id(), patId));
  EXPECT_EQ(await(gail.read(contentRepositoryProvider)->links(ash.id())), (std::vector<HomebrewLink>{{patId, "Pat", 1}}));

  const ContentScope scope = ContentScope::ofCampaign(ash);
  keepWatching(gail, contentProvider(scope));
  // Watched and loaded along with the list, so that a reload wrongly set off by a refused write
  // would show in the request count.
  keepWatching(gail, campaignEntriesProvider(ash.id()));
  const ContentController::List listed = await(gail.read(contentProvider(scope).future()));
  await(gail.read(campaignEntriesProvider(ash.id()).future()));
  // The sprite's id ends in its owner's id, which tells Pat's sprite from one of Gail's with the
  // same name.
  const auto patSprite = std::find_if(listed.begin(), listed.end(), [&](const rules::ContentSummary& summary) {
    return summary.id() == "moss-sprite-" + patId.toStdString();
  });
  // Must stop the test when nothing was found, because the iterator is dereferenced from here on.
  ASSERT_NE(patSprite, listed.end());
  EXPECT_EQ(patSprite->ownerId(), patId.toStdString());
  EXPECT_EQ(patSprite->ownerName(), "Pat");
  // Being the campaign's GM is not enough for an entry owned by another user. The service's
  // refusals below must agree with this local answer.
  EXPECT_FALSE(scope.canEdit(*patSprite, gailId));

  // The GM's save and delete of it are refused; the refusal reaches the caller and nothing changes.
  const std::size_t requests = local.service().requests().size();
  // Reading the linked entry is allowed, unlike changing it. This get is the first of the three
  // requests counted below.
  const rules::ContentEntry entry = await(gail.read(contentRepositoryProvider)->get(scope, QString::fromStdString(patSprite->id())));
  ContentController& content = gail.read(contentProvider(scope).notifier());
  EXPECT_EQ(problemCode(content.save(entry, entry.data(), "Mine now", std::nullopt)), "FORBIDDEN");
  EXPECT_EQ(problemCode(content.remove(entry)), "FORBIDDEN");
  // Counts requests of every kind, so any reload after a refusal would push the total past 3.
  EXPECT_EQ(local.service().requests().size(), requests + 3) << "the get, the save and the delete; nothing fetched again";
  // Takes the value already held, without waiting or loading, and so shows that neither refused
  // write patched the list.
  EXPECT_EQ(*gail.read(contentProvider(scope)).value(), listed);
  // Asked as Pat and in the homebrew scope, so the unchanged name comes from the service and not
  // from Gail's caches.
  EXPECT_EQ(await(pat.read(contentRepositoryProvider)->get(ContentScope::homebrew(), QString::fromStdString(patSprite->id()))).name(),
            "Moss Sprite");

  // Unlinking: the GM may for any row.
  await(gail.read(contentRepositoryProvider)->unlink(ash.id(), patId));
  EXPECT_TRUE(await(gail.read(contentRepositoryProvider)->links(ash.id())).empty());
}

TEST_F(ContentOnLocalService, ACampaignsOwnEntryIsItsGmsOrItsAuthorsToChange) {
  platform::ProviderContainer& gail = signedIn("Gail");
  keepWatching(gail, campaignsProvider);
  const Campaign ash = await(gail.read(campaignsProvider.notifier()).create("Ash"));
  const CampaignInvite invite = await(gail.read(membershipRepositoryProvider)->createInvite(ash.id(), {}, {}));
  // Holds Ash as each player's own list gives it. Gail's copy would not do, because whether an
  // entry may be edited is asked of the scope built from that user's campaign.
  std::map<QString, Campaign> scopes;
  for (const char* player : {"Pat", "Rue"}) {
    platform::ProviderContainer& user = signedIn(player);
    await(user.read(membershipRepositoryProvider)->accept(invite.code()));
    keepWatching(user, campaignsProvider);
    for (const Campaign& campaign : await(user.read(campaignsProvider.future()))) {
      if (campaign.id() == ash.id()) scopes.emplace(player, campaign);
    }
  }
  // Both players must have found Ash, or the at() calls below would throw.
  ASSERT_EQ(scopes.size(), 2u);
  const auto repository = [&](const char* name) { return signedIn(name).read(contentRepositoryProvider); };
  const auto idOf = [&](const char* name) { return (*signedIn(name).read(authProvider).value())->user().id(); };
  const base::Json item = {{"category", "GEAR"}};
  const ContentScope asPat = ContentScope::ofCampaign(scopes.at("Pat"));
  const rules::ContentEntry rope = await(repository("Pat")->create(asPat, item, rules::ContentKind::item, "Rope", std::nullopt));
  EXPECT_EQ(rope.authorId(), idOf("Pat").toStdString());

  const ContentScope asRue = ContentScope::ofCampaign(scopes.at("Rue"));
  // The local answer and the service's must match: what the scope denies Rue here, the service
  // refuses in the two calls that follow.
  EXPECT_FALSE(asRue.canEdit(rope, idOf("Rue")));
  EXPECT_EQ(problemCode(repository("Rue")->update(asRue, QString::fromStdString(rope.id()), item, "Mine", std::nullopt)), "FORBIDDEN");
  EXPECT_EQ(problemCode(repository("Rue")->remove(asRue, QString::fromStdString(rope.id()))), "FORBIDDEN");
  EXPECT_TRUE(ContentScope::ofCampaign(ash).canEdit(rope, idOf("Gail")));
  // The GM may change an entry that Pat wrote, and the change does not take it away from Pat, who
  // can still delete it below.
  EXPECT_EQ(await(repository("Gail")->update(ContentScope::ofCampaign(ash), QString::fromStdString(rope.id()), item,
                                             "Long rope", std::nullopt)).name(),
            "Long rope");
  EXPECT_TRUE(asPat.canEdit(rope, idOf("Pat")));
  await(repository("Pat")->remove(asPat, QString::fromStdString(rope.id())));
  // Asked as the author, who could read the entry before, so NOT_FOUND means that it is gone and
  // not merely out of reach.
  EXPECT_EQ(problemCode(repository("Pat")->get(asPat, QString::fromStdString(rope.id()))), "NOT_FOUND");

  // A member unlinks their own homebrew alone; the GM any.
  await(repository("Gail")->link(ash.id(), idOf("Gail")));
  EXPECT_EQ(problemCode(repository("Rue")->unlink(ash.id(), idOf("Gail"))), "FORBIDDEN");
  // Still 1 after the refused unlink, and it shows that a plain member may read the links.
  EXPECT_EQ(await(repository("Rue")->links(ash.id())).size(), 1u);

  // Makes the service refuse a call that Gail is otherwise allowed, so the FORBIDDEN below comes
  // from the switch and not from her role.
  local.setContentFault(testing_support::LocalService::Fault::refused);
  EXPECT_EQ(problemCode(repository("Gail")->unlink(ash.id(), idOf("Gail"))), "FORBIDDEN") << "the fault switch";
  // Must be switched off before the real unlink, which would be refused as well. The same call
  // then succeeds, so the refused one had left the link in place.
  local.setContentFault(testing_support::LocalService::Fault::none);
  await(repository("Gail")->unlink(ash.id(), idOf("Gail")));
  // Read as Rue, so the removal is seen by another member and not only by the one who made it.
  EXPECT_TRUE(await(repository("Rue")->links(ash.id())).empty());
}

}  // namespace
}  // namespace app
