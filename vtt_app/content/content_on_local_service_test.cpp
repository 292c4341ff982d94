#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/local_service_users.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content/content_repository.h"
#include "vtt_rules/sheet/derive/derive_sheet.h"

namespace app {
namespace {

using testing_support::await;

class ContentOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  rules::ContentLibrary settledLibrary(platform::ProviderContainer& user, const ContentScope& scope) {
    keepWatching(user, scopeLibraryProvider(scope));
    return await(user.read(scopeLibraryProvider(scope).future()));
  }
};

TEST_F(ContentOnLocalService, TheSampleCharactersDeriveRealSheetsFromTheHomebrewLibrary) {
  platform::ProviderContainer& gail = signedIn("Gail");
  const rules::ContentLibrary library = settledLibrary(gail, ContentScope::homebrew());
  EXPECT_EQ(local.service().requests("GET", "/api/homebrew/content/entries").size(), 1u);
  EXPECT_FALSE(library.campaignId());
  const auto roster = await(gail.read(characters::characterRepositoryProvider)->list(std::nullopt));
  ASSERT_EQ(roster.size(), 2u);

  const rules::CharacterSheet brannoc = rules::deriveSheet(roster[0].build(), library.forOwner(roster[0].ownerId().toStdString()));
  EXPECT_EQ(brannoc.fields().level, 5);
  EXPECT_EQ(brannoc.fields().armorClass, 18) << "chain mail and a shield";
  EXPECT_EQ(brannoc.classSummary(), "Fighter 5 (Champion)");
  EXPECT_THAT(brannoc.fields().warnings, testing::IsEmpty());
  ASSERT_FALSE(brannoc.fields().attacks.empty());
  EXPECT_EQ(brannoc.fields().attacks.front().name, "Longsword");
  EXPECT_EQ(brannoc.fields().initiative, 4) << "Dexterity +1, the drill's +2 and a hand bonus of 1";
  EXPECT_EQ(brannoc.fields().background->name(), "Soldier");

  const rules::CharacterSheet isolde = rules::deriveSheet(roster[1].build(), library);
  EXPECT_EQ(isolde.fields().level, 20);
  EXPECT_EQ(isolde.fields().spells.size(), 7u);
  EXPECT_EQ(isolde.fields().senses.at(rules::SenseKind::darkvision), 60);
  ASSERT_EQ(roster[1].build().companions().size(), 1u);
  EXPECT_NE(library.ofKindById(rules::ContentKind::monster, roster[1].build().companions()[0].monsterId()), nullptr);
}

TEST_F(ContentOnLocalService, ACampaignLibraryCarriesItsRulesButNotItsCriticalHitRule) {
  platform::ProviderContainer& gail = signedIn("Gail");
  keepWatching(gail, campaignsProvider);
  const Campaign ash = await(gail.read(campaignsProvider.notifier()).create("Ash"));
  const QString id = ash.id();
  keepWatching(gail, contentLibraryProvider(id));
  const rules::ContentLibrary first = await(gail.read(contentLibraryProvider(id).future()));
  EXPECT_EQ(first.campaignId(), id.toStdString());
  EXPECT_EQ(first.tableRules(), rules::TableRules());
  EXPECT_EQ(local.service().requests("GET", "/api/campaigns/" + id + "/content/entries").size(), 1u);

  auto& campaigns = gail.read(campaignsProvider.notifier());
  await(campaigns.setTableRules(ash, ash.tableRules().withCriticalHits(rules::CriticalHitRule::maxFirst)));
  EXPECT_TRUE(await(gail.read(contentLibraryProvider(id).future())).isSameAs(first)) << "a critical-hit change only";

  const rules::TableRules rolled = ash.tableRules().withHitPoints(rules::HitPointRule::rolled);
  await(campaigns.setTableRules(ash, rolled));
  const rules::ContentLibrary changed = await(gail.read(contentLibraryProvider(id).future()));
  EXPECT_EQ(changed.tableRules(), rolled);
  EXPECT_EQ(local.service().requests("GET", "/api/campaigns/" + id + "/content/entries").size(), 1u)
      << "the entries are kept";

  EXPECT_EQ(problemCode(signedIn("Pat").read(contentRepositoryProvider)->library(id)), "NOT_FOUND");
}

}  // namespace
}  // namespace app
