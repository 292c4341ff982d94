/*
 * Runs the campaign repository, the shared list and the table-rules provider against a local
 * service. Campaigns made through the repository reach the service but not the shown list, which
 * lets the tests tell a patch from a reload. Where failure or timing matters, a scripted reply
 * takes over one route, and a delay on it leaves time to act while the call is out. Request counts
 * and recorded bodies show what was really sent.
 */
#include "vtt_app/campaigns/campaign_providers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTest>

#include "base/errors.h"
#include "testing/local_service_users.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/scenes/scene_repository.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::Reply;
using testing_support::waitUntil;
using Campaigns = std::vector<Campaign>;

// The order is kept, so comparing the names also checks the place and number of the campaigns.
std::vector<QString> campaignNames(const Campaigns& campaigns) {
  std::vector<QString> names;
  for (const Campaign& campaign : campaigns) names.push_back(campaign.name());
  return names;
}

// A campaign record as the service writes it, with these rules, for scripted answers.
base::Json scriptedCampaign(const Campaign& campaign, const rules::TableRules& rules) {
  // The role is "GM" whatever the campaign's own role is. There is no "sceneCount", so a campaign
  // read from this has no summary.
  return {{"id", campaign.id().toStdString()}, {"name", campaign.name().toStdString()},
          {"ownerId", campaign.ownerId().toStdString()}, {"role", "GM"},
          {"createdAt", campaign.createdAt().instant().toIso8601()}, {"tableRules", rules.toJson()}};
}

// Signs users in by name and gives short ways to their repository and list. The tests count on
// gm() reaching the same container at each call.
class CampaignsOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  platform::ProviderContainer& gm() { return signedIn("Gail"); }
  std::shared_ptr<CampaignRepository> campaignsOf(platform::ProviderContainer& user) {
    return user.read(campaignRepositoryProvider);
  }
  // The GM's list, watched for the rest of the test and loaded.
  CampaignsController& watchedList() {
    // The provider is released when nothing watches it, so without this the list and its
    // controller would not last through the test.
    keepWatching(gm(), campaignsProvider);
    // A failed load is let through on purpose: a test of bad answers looks at the error state
    // afterwards.
    try {
      await(gm().read(campaignsProvider.future()));
    } catch (...) {
    }
    return gm().read(campaignsProvider.notifier());
  }
  const platform::AsyncValue<Campaigns>& shownList() { return gm().read(campaignsProvider); }
  // The body of the latest matching request, of which there must be at least one. The reference
  // holds until the next call, since adding to the vector may move its elements.
  const base::Json& lastBody(const QByteArray& method, const QString& path) {
    _bodies.push_back(local.service().requests(method, path).back().json());
    return _bodies.back();
  }

 private:
  std::vector<base::Json> _bodies;
};

TEST_F(CampaignsOnLocalService, TheRepositoryMakesEveryCampaignCall) {
  auto campaigns = campaignsOf(gm());
  const Campaign created = await(campaigns->create(" Ash "));
  EXPECT_EQ(created.name(), "Ash");
  EXPECT_EQ(created.role(), CampaignRole::gm);
  // The name goes out with its spaces; the trimmed "Ash" comes from the service's answer.
  EXPECT_EQ(lastBody("POST", "/api/campaigns"), (base::Json{{"name", " Ash "}}));
  const QString path = "/api/campaigns/" + created.id();

  const SceneInfo crypt = await(gm().read(sceneRepositoryProvider)->create(created.id(), "Crypt"));
  await(gm().read(sceneRepositoryProvider)->create(created.id(), "Vault"));
  const Campaign onScene = await(campaigns->update(created, std::nullopt, crypt.id()));
  // No new name was given, so the body repeats the campaign's own name beside the new scene.
  EXPECT_EQ(lastBody("PUT", path), (base::Json{{"name", "Ash"}, {"activeSceneId", crypt.id().toStdString()}}));
  // The campaign passed is `onScene`, not `created`: the scene in the body is taken from it, and
  // `created` has none.
  const Campaign renamed = await(campaigns->update(onScene, QString("Ember")));
  EXPECT_EQ(lastBody("PUT", path), (base::Json{{"name", "Ember"}, {"activeSceneId", crypt.id().toStdString()}}));
  EXPECT_EQ(renamed.activeSceneId(), crypt.id());

  const Campaigns listed = await(campaigns->list());
  ASSERT_EQ(listed.size(), 1u);
  ASSERT_TRUE(listed[0].summary());
  EXPECT_EQ(listed[0].summary()->sceneCount(), 2);
  EXPECT_EQ(listed[0].summary()->playersSceneName(), "Crypt");
  EXPECT_EQ(listed[0].summary()->memberCount(), 1);
  // The GM counts as a member but not as a player, hence 1 and 0.
  EXPECT_EQ(listed[0].summary()->playerCount(), 0);
  EXPECT_EQ(listed[0].summary()->members(), std::vector<CampaignFace>{CampaignFace("dev-gail", "Gail")});

  EXPECT_EQ(await(campaigns->setCover(created.id(), QString("a1"))).coverAssetId(), "a1");
  EXPECT_EQ(lastBody("PUT", path + "/cover"), (base::Json{{"coverAssetId", "a1"}}));
  const RecordTime at = RecordTime::parse("2026-05-01T18:00:00.250+02:00");
  EXPECT_EQ(await(campaigns->setNextSession(created.id(), at)).nextSessionAt(), at);
  // 18:00 at +02:00 is sent as 16:00 UTC, with the 250 milliseconds kept.
  EXPECT_EQ(lastBody("PUT", path + "/next-session"), (base::Json{{"nextSessionAt", "2026-05-01T16:00:00.250Z"}}));
  EXPECT_FALSE(await(campaigns->setNextSession(created.id(), std::nullopt)).nextSessionAt());
  // Clearing the session sends an explicit null rather than leaving the key out.
  EXPECT_EQ(lastBody("PUT", path + "/next-session"), (base::Json{{"nextSessionAt", nullptr}}));

  const rules::TableRules house = rules::TableRules().withHitPoints(rules::HitPointRule::rolled);
  EXPECT_EQ(await(campaigns->saveTableRules(created.id(), house)).tableRules(), house);
  EXPECT_EQ(lastBody("PUT", path + "/table-rules"), house.toJson());
  EXPECT_TRUE(await(campaigns->previewTableRules(created.id(), house)).affected().empty());
  EXPECT_EQ(lastBody("POST", path + "/table-rules/preview"), house.toJson());

  await(campaigns->remove(created.id()));
  EXPECT_TRUE(await(campaigns->list()).empty());
  EXPECT_EQ(problemCode(campaigns->remove(created.id())), "NOT_FOUND");
}

TEST_F(CampaignsOnLocalService, EachUserSeesTheirOwnCampaignsAndAPlayerCannotChangeThem) {
  const Campaign ash = await(campaignsOf(gm()).get()->create("Ash"));
  platform::ProviderContainer& pat = signedIn("Pat");
  EXPECT_TRUE(await(campaignsOf(pat)->list()).empty());
  // To someone outside the campaign it does not exist; once Pat has joined, the same call gives
  // FORBIDDEN.
  EXPECT_EQ(problemCode(campaignsOf(pat)->update(ash, QString("Mine"))), "NOT_FOUND");

  const CampaignInvite invite = await(gm().read(membershipRepositoryProvider)->createInvite(ash.id(), {}, {}));
  const Campaign joined = await(pat.read(membershipRepositoryProvider)->accept(invite.code()));
  EXPECT_EQ(joined.role(), CampaignRole::player);
  EXPECT_EQ(campaignNames(await(campaignsOf(pat)->list())), std::vector<QString>{"Ash"});
  // The braced list is evaluated from left to right, so the four calls are tried in this order,
  // the removal last.
  for (QString code : {problemCode(campaignsOf(pat)->update(ash, QString("Mine"))),
                       problemCode(campaignsOf(pat)->setCover(ash.id(), QString("a9"))),
                       problemCode(campaignsOf(pat)->saveTableRules(ash.id(), rules::TableRules())),
                       problemCode(campaignsOf(pat)->remove(ash.id()))}) {
    EXPECT_EQ(code, "FORBIDDEN");
  }
  // The refused removal left the campaign in place.
  EXPECT_EQ(local.campaignCount(), 1u);
  const Campaigns gmList = await(campaignsOf(gm())->list());
  EXPECT_EQ(gmList[0].summary()->playerCount(), 1);
  EXPECT_EQ(gmList[0].summary()->memberCount(), 2);
}

TEST_F(CampaignsOnLocalService, IdsGoIntoPathsAsOneEncodedSegment) {
  auto campaigns = campaignsOf(gm());
  // Counted first, to show that ".." and the empty id are refused before a request goes out.
  const std::size_t before = local.service().requests().size();
  EXPECT_THROW(await(campaigns->remove("..")), base::ArgumentError);
  EXPECT_THROW(await(campaigns->setCover("", std::nullopt)), base::ArgumentError);
  EXPECT_EQ(local.service().requests().size(), before);
  EXPECT_EQ(problemCode(campaigns->remove("../../auth/logout")), "NOT_FOUND");
  // The slashes travel as %2F, so the id stays one path segment under /api/campaigns and names a
  // campaign that is not there.
  EXPECT_EQ(local.service().requests("DELETE", "/api/campaigns/..%2F..%2Fauth%2Flogout").size(), 1u);
}

TEST_F(CampaignsOnLocalService, TheControllerPatchesItsListOnlyAfterTheServiceAnswered) {
  auto campaigns = campaignsOf(gm());
  await(campaigns->create("Ash"));
  CampaignsController& controller = watchedList();
  EXPECT_EQ(campaignNames(shownList().requireValue()), std::vector<QString>{"Ash"});
  // The number of loads so far; it must be the same after all the patches below.
  const std::size_t loads = local.service().requests("GET", "/api/campaigns").size();

  const Campaign ember = await(controller.create("Ember"));
  const Campaign ash = shownList().requireValue()[0];
  await(controller.rename(ash, "Ashes"));
  EXPECT_EQ(campaignNames(shownList().requireValue()), (std::vector<QString>{"Ashes", "Ember"}));
  EXPECT_EQ(shownList().requireValue()[0].summary(), ash.summary());  // the listed summary stays

  const SceneInfo crypt = await(gm().read(sceneRepositoryProvider)->create(ember.id(), "Crypt"));
  await(controller.setActiveScene(ember, crypt.id()));
  EXPECT_EQ(shownList().requireValue()[1].activeSceneId(), crypt.id());
  // The scene was made after Ember was listed, so a count taken from the service now would be 1.
  EXPECT_EQ(shownList().requireValue()[1].summary()->sceneCount(), 0);  // the listed summary, not the answer's
  await(controller.setNextSession(ember, RecordTime::parse("2026-05-01T18:00:00Z")));
  EXPECT_TRUE(shownList().requireValue()[1].nextSessionAt());

  // A campaign that is not listed is changed at the service only.
  const Campaign elsewhere = await(campaigns->create("Elsewhere"));
  // The new campaign was made through the repository, so the held list does not know it and the
  // rename has nothing to replace.
  const Campaigns held = shownList().requireValue();
  await(controller.rename(elsewhere, "Far"));
  EXPECT_EQ(shownList().requireValue(), held);

  controller.joined(elsewhere);
  // Joining twice leaves one entry, as the earlier one is removed before the campaign is appended.
  controller.joined(elsewhere);
  EXPECT_EQ(campaignNames(shownList().requireValue()), (std::vector<QString>{"Ashes", "Ember", "Elsewhere"}));
  controller.forget(elsewhere.id());
  await(controller.remove(ember));
  EXPECT_EQ(campaignNames(shownList().requireValue()), std::vector<QString>{"Ashes"});
  EXPECT_EQ(local.service().requests("GET", "/api/campaigns").size(), loads);  // patched, never reloaded

  await(controller.refresh());
  // The refresh shows what the patches hid: `forget` told the service nothing, so the forgotten
  // campaign is back, under the name it got while it was not listed.
  EXPECT_EQ(campaignNames(shownList().requireValue()), (std::vector<QString>{"Ashes", "Far"}));
}

TEST_F(CampaignsOnLocalService, SetCoverDropsTheListedCoverAddressUntilTheRefreshAnswers) {
  const Campaign ash = await(campaignsOf(gm())->create("Ash"));
  // Set before the list is watched, so the first load already brings a cover address that can be
  // dropped.
  await(campaignsOf(gm())->setCover(ash.id(), QString("a1")));
  CampaignsController& controller = watchedList();
  ASSERT_TRUE(shownList().requireValue()[0].summary()->coverUrl());
  std::vector<Campaign> seen;
  auto watching = gm().listen(campaignsProvider, [&](const platform::AsyncValue<Campaigns>& value) {
    // Loading states are skipped, so `seen` holds the settled lists in the order they were told.
    if (value.hasValue() && !value.isLoading()) seen.push_back(value.value()->front());
  });

  await(controller.setCover(shownList().requireValue()[0], std::nullopt));
  EXPECT_EQ(lastBody("PUT", "/api/campaigns/" + ash.id() + "/cover"), (base::Json{{"coverAssetId", nullptr}}));
  // At least one, not two: with the cover gone the refresh can bring a list equal to the patched
  // one, which need not be told again.
  ASSERT_GE(seen.size(), 1u);
  EXPECT_FALSE(seen[0].coverAssetId());
  EXPECT_FALSE(seen[0].summary()->coverUrl());
  EXPECT_EQ(seen[0].summary()->sceneCount(), 0);

  seen.clear();
  await(controller.setCover(shownList().requireValue()[0], QString("a2")));
  // Exactly two: the patch with the new id and no address, then the refreshed list with the
  // address.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].coverAssetId(), "a2");
  EXPECT_FALSE(seen[0].summary()->coverUrl());  // until the refresh
  ASSERT_TRUE(seen[1].summary()->coverUrl());
  EXPECT_THAT(seen[1].summary()->coverUrl()->toStdString(), ::testing::HasSubstr("a2"));

  // A refresh that fails still leaves the patched list.
  local.service().on("GET", "/api/campaigns", Reply::problem(500, "ERROR"));
  // The scripted 500 hits only the refresh inside setCover, so this await does not throw.
  await(controller.setCover(shownList().requireValue()[0], QString("a3")));
  EXPECT_EQ(shownList().requireValue()[0].coverAssetId(), "a3");
  EXPECT_FALSE(shownList().requireValue()[0].summary()->coverUrl());
}

TEST_F(CampaignsOnLocalService, TheRulesOfItsOwnSavesAreNoNewsEvenWhenSavesOverlap) {
  const Campaign ash = await(campaignsOf(gm())->create("Ash"));
  CampaignsController& controller = watchedList();
  const rules::TableRules rolled = rules::TableRules().withHitPoints(rules::HitPointRule::rolled);
  const rules::TableRules fixed = rules::TableRules().withHitPoints(rules::HitPointRule::fixed);
  const rules::TableRules shown = rules::TableRules().withPartyHitPoints(rules::PartyHitPointRule::shown);

  await(controller.setTableRules(ash, rolled));
  EXPECT_EQ(gm().read(campaignTableRulesProvider(ash.id())), rolled);
  EXPECT_FALSE(controller.tableRulesChanged(ash.id(), rolled));  // the list has them already

  // Two overlapping saves: the first to finish must not forget the second.
  const QString path = "/api/campaigns/" + ash.id() + "/table-rules";
  // The replies are used in turn: the first save is answered after 50 ms, the second after 400 ms,
  // which leaves a stretch with just the second still out.
  local.service().on("PUT", path, std::vector<Reply>{Reply::json(scriptedCampaign(ash, fixed)).after(50ms),
                                                     Reply::json(scriptedCampaign(ash, shown)).after(400ms)});
  bool firstDone = false, secondDone = false;
  // The coroutine lambda captures nothing, since the lambda object is gone after this statement
  // while its parameters live on in the coroutine. The flag and the controller are references, so
  // the test has to wait for both saves before it ends.
  platform::detach([](CampaignsController& c, Campaign campaign, rules::TableRules r, bool& done) -> QCoro::Task<> {
    co_await c.setTableRules(campaign, r);
    done = true;
  }(controller, ash, fixed, firstDone), "save", {});
  // Gives the first request time to leave, so that it gets the first reply.
  QTest::qWait(10);
  platform::detach([](CampaignsController& c, Campaign campaign, rules::TableRules r, bool& done) -> QCoro::Task<> {
    co_await c.setTableRules(campaign, r);
    done = true;
  }(controller, ash, shown, secondDone), "save", {});
  ASSERT_TRUE(waitUntil([&] { return firstDone; }));
  EXPECT_FALSE(secondDone);
  // The list holds `fixed` by now, so only the remembered second save can make `shown` no news.
  EXPECT_FALSE(controller.tableRulesChanged(ash.id(), shown));  // its own echo, still in flight
  // The rules reach the list even though they were no news.
  EXPECT_EQ(gm().read(campaignTableRulesProvider(ash.id())), shown);
  ASSERT_TRUE(waitUntil([&] { return secondDone; }));

  // Another GM's rules are news and are applied; a campaign that is not listed changes nothing.
  EXPECT_TRUE(controller.tableRulesChanged(ash.id(), fixed));
  EXPECT_EQ(shownList().requireValue()[0].tableRules(), fixed);
  const Campaigns held = shownList().requireValue();
  // Rules for an unlisted campaign match neither the list nor a save, so they count as news
  // although there is nothing to patch.
  EXPECT_TRUE(controller.tableRulesChanged("elsewhere", rolled));
  EXPECT_EQ(shownList().requireValue(), held);
  EXPECT_EQ(gm().read(campaignTableRulesProvider("elsewhere")), rules::TableRules());

  // A failed save reaches the caller and leaves the list.
  local.service().on("PUT", path, Reply::problem(403, "FORBIDDEN"));
  EXPECT_THROW(await(controller.setTableRules(ash, rolled)), ApiProblem);
  EXPECT_EQ(shownList().requireValue(), held);
  // The failed save was forgotten again; had its entry stayed, these rules would be taken for an
  // echo.
  EXPECT_TRUE(controller.tableRulesChanged(ash.id(), rolled));
}

TEST_F(CampaignsOnLocalService, TheTableRulesProviderTellsOnlyChangesOfTheRules) {
  const Campaign ash = await(campaignsOf(gm())->create("Ash"));
  CampaignsController& controller = watchedList();
  int told = 0;
  auto watching = gm().listen(campaignTableRulesProvider(ash.id()), [&](const rules::TableRules&) { ++told; });
  await(controller.rename(shownList().requireValue()[0], "Ashes"));
  // The list did change, but the rules worked out from it are equal to the old ones, so the
  // listener is not called.
  EXPECT_EQ(told, 0);
  await(controller.setTableRules(shownList().requireValue()[0], rules::TableRules().withRolling(rules::RollingRule::inApp)));
  EXPECT_EQ(told, 1);
}

TEST_F(CampaignsOnLocalService, ABadAnswerFailsTheLoadAndTheRefreshKeepsWhatWasShown) {
  const base::Json good = scriptedCampaign(await(campaignsOf(gm())->create("Ash")), rules::TableRules());
  const struct {
    const char* what;
    Reply reply;
  } cases[] = {
      {"an object for a list", Reply::json(good)},
      {"an empty answer", Reply::empty(200)},
      {"one element without a name", Reply::json(base::Json::array({good, {{"id", "c2"}}}))},
  };
  for (const auto& c : cases) {
    local.service().on("GET", "/api/campaigns", c.reply);
    EXPECT_THROW(await(campaignsOf(gm())->list()), base::TypeError) << c.what;
  }
  CampaignsController& controller = watchedList();
  // The last scripted reply is still in force, so the first load fails and no list is held.
  EXPECT_TRUE(shownList().hasError());
  // Created while no list is held: returned, not shown.
  local.service().on("POST", "/api/campaigns", Reply::json(good, 201));
  EXPECT_EQ(await(controller.create("Ash")).name(), "Ash");
  EXPECT_FALSE(shownList().hasValue());
  await(controller.refresh());
  // The refresh fails too and leaves the earlier error standing.
  EXPECT_TRUE(shownList().hasError());

  local.service().on("GET", "/api/campaigns", Reply::json(base::Json::array({good})));
  // A refresh that succeeds replaces the error state with a list, without a rebuild.
  await(controller.refresh());
  ASSERT_TRUE(shownList().hasValue());
  EXPECT_FALSE(shownList().hasError());
  local.service().on("GET", "/api/campaigns", Reply::json(good));
  await(controller.refresh());
  EXPECT_EQ(campaignNames(shownList().requireValue()), std::vector<QString>{"Ash"});
  // The bad answer neither empties the list nor marks it as failed.
  EXPECT_FALSE(shownList().hasError());
}

TEST_F(CampaignsOnLocalService, AnAnswerAfterTheLastWatcherLeftChangesNothing) {
  const base::Json good = scriptedCampaign(await(campaignsOf(gm())->create("Ash")), rules::TableRules());
  auto watching = gm().listen(campaignsProvider, [](const auto&) {});
  await(gm().read(campaignsProvider.future()));
  // This pointer keeps the controller in being after the provider lets go of it, so its state can
  // be looked at below.
  auto alive = std::static_pointer_cast<CampaignsController>(gm().read(campaignsProvider.notifier()).shared_from_this());
  local.service().on("POST", "/api/campaigns", Reply::json(good, 201).after(200ms));
  std::optional<Campaign> created;
  platform::detach([](std::shared_ptr<CampaignsController> c, std::optional<Campaign>& out) -> QCoro::Task<> {
    out = co_await c->create("Late");
  }(alive, created), "create", {});
  // Drops the last watcher while the reply is still some 200 ms away, which releases the provider.
  watching = {};
  ASSERT_TRUE(waitUntil([&] { return created.has_value(); }));
  EXPECT_FALSE(alive->mounted());
  // The caller got its campaign, but the released holder took no list from it.
  EXPECT_EQ(alive->held(), nullptr);
}

TEST_F(CampaignsOnLocalService, ANewRestClientReloadsTheListAndAnAnswerForTheOldOneChangesNothing) {
  const Campaign ash = await(campaignsOf(gm())->create("Ash"));
  CampaignsController& controller = watchedList();
  const std::size_t loads = local.service().requests("GET", "/api/campaigns").size();
  base::Json renamed = scriptedCampaign(ash, rules::TableRules());
  // A name that exists only in the scripted reply: the service's own record stays "Ash", so seeing
  // this one would mean that the late answer was patched in.
  renamed["name"] = "Only in a late answer";
  local.service().on("PUT", "/api/campaigns/" + ash.id(), Reply::json(renamed).after(200ms));
  bool done = false;
  platform::detach([](CampaignsController& c, Campaign campaign, bool& finished) -> QCoro::Task<> {
    co_await c.rename(campaign, "Late");
    finished = true;
  }(controller, ash, done), "rename", {});
  // Lets the rename go out through the old client before that is replaced.
  QTest::qWait(20);
  // The list's build watches the repository, so a new client makes it load again while the rename
  // is still waiting.
  gm().invalidate(apiClientProvider);
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_GT(local.service().requests("GET", "/api/campaigns").size(), loads);
  // The rename took its mark before the rebuild, so its answer is dropped and the reloaded list
  // stands.
  EXPECT_EQ(campaignNames(shownList().requireValue()), std::vector<QString>{"Ash"});
}

}  // namespace
}  // namespace app
