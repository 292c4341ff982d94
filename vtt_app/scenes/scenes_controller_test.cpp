/*
 * Drives the scene repository, the list controller and the table's autosave against a local
 * service, and checks both what is shown and which requests arrived. The fixture signs Ada in and
 * holds the subscriptions that keep a campaign's list alive. Comparing the number of GET requests
 * before and after a step tells a patched list from a reloaded one. Tests that inject a fault do
 * so after the first load, so the setup itself goes through undisturbed.
 */
#include "vtt_app/scenes/scenes_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTest>

#include "base/errors.h"
#include "platform/state/fake_clock.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/api/api_unreachable.h"
#include "vtt_app/auth/refresh_token_store.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/scenes/scene_repository.h"
#include "vtt_app/scenes/sync/scene_sync.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::LocalService;
using testing_support::Reply;
using testing_support::waitUntil;
using Scenes = std::vector<SceneInfo>;
using Fault = LocalService::Fault;

std::vector<QString> namesOf(const Scenes& scenes) {
  std::vector<QString> names;
  for (const SceneInfo& scene : scenes) names.push_back(scene.name());
  return names;
}

// The developer signed in on the local service; the scene resource is the local service's.
class ScenesOnLocalService : public ::testing::Test {
 protected:
  // The service starts first because the container needs its address, and the auth provider
  // finishes its own start before the sign-in. The check is an EXPECT since GoogleTest's ASSERT
  // macros return and cannot be used in a constructor.
  ScenesOnLocalService() {
    EXPECT_TRUE(local.start());
    container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(serverUrlProvider, local.url()),
        platform::override(refreshTokenStoreProvider,
                           std::shared_ptr<RefreshTokenStore>(std::make_shared<MemoryRefreshTokenStore>()))});
    await(container->read(authProvider.future()));
    await(container->read(authProvider.notifier()).signInDev("Ada"));
    // Ada runs the campaigns these tests name.
    for (const char* campaign : {"c1", "c2", "c/1?x#y"}) local.addCampaignOf(QString::fromUtf8(campaign), "Ada");
  }

  std::shared_ptr<SceneRepository> repository() { return container->read(sceneRepositoryProvider); }
  // Keeps the campaign's list alive and waits for its first load.
  ScenesController& watched(const QString& campaign = "c1") {
    // The provider disposes itself without a watcher, so the subscription is kept in the fixture
    // until the test ends.
    _watching.push_back(container->listen(scenesProvider(campaign), [](const auto&) {}));
    // A failed load is swallowed here, which lets a test look at the error state afterwards.
    try {
      await(container->read(scenesProvider(campaign).future()));
    } catch (...) {
    }
    return container->read(scenesProvider(campaign).notifier());
  }
  platform::AsyncValue<Scenes> shown(const QString& campaign = "c1") {
    return container->read(scenesProvider(campaign));
  }
  std::vector<QString> shownNames(const QString& campaign = "c1") { return namesOf(shown(campaign).requireValue()); }
  std::size_t sent(const QByteArray& method, const QString& path) { return local.service().requests(method, path).size(); }
  // Three scenes A, B, C in campaign c1.
  void seed() {
    // Goes through the repository and not the controller, so a list already loaded would not show
    // these scenes: call it before watched().
    for (const char* name : {"A", "B", "C"}) await(repository()->create("c1", name));
  }

  // Members are destroyed in reverse order: the subscriptions go first, then the container, and
  // the service last, so it is still there while the container shuts down.
  LocalService local;
  testing_support::EventDrain drain;
  std::unique_ptr<platform::ProviderContainer> container;

 private:
  std::vector<platform::Subscription> _watching;
};

// Walks one scene through create, update, list, reorder and remove without a controller, checking
// the request bodies as well as the answers.
TEST_F(ScenesOnLocalService, TheRepositoryCallsTheSceneResource) {
  const SceneInfo created = await(repository()->create("c1", "  Crypt "));
  EXPECT_EQ(created.name(), "Crypt");  // the service trims
  EXPECT_EQ(created.campaignId(), "c1");
  EXPECT_EQ(created.sortOrder(), 0);
  EXPECT_FALSE(created.id().isEmpty());
  const auto posted = local.service().requests("POST", "/api/campaigns/c1/scenes");
  ASSERT_EQ(posted.size(), 1u);
  // The name is sent with its spaces, which shows that the trimmed name above came from the
  // service and not from the repository.
  EXPECT_EQ(posted[0].json(), SceneInfo::defaultSettings("  Crypt "));
  const SceneInfo second = await(repository()->create("c1", "Vault"));
  EXPECT_EQ(second.sortOrder(), 1);

  const SceneInfo saved = await(repository()->update(created.copyWith("Tomb", {.width = 700})));
  EXPECT_EQ(saved.name(), "Tomb");
  EXPECT_EQ(saved.width(), 700.0);
  EXPECT_EQ(namesOf(await(repository()->list("c1"))), (std::vector<QString>{"Tomb", "Vault"}));

  // The ids go out in the wanted order, Vault before Tomb, and the service numbers the records
  // anew from 0.
  const Scenes reordered = await(repository()->reorder("c1", {second.id(), created.id()}));
  EXPECT_EQ(namesOf(reordered), (std::vector<QString>{"Vault", "Tomb"}));
  EXPECT_EQ(reordered[0].sortOrder(), 0);
  const auto order = local.service().requests("PUT", "/api/campaigns/c1/scenes/order");
  ASSERT_EQ(order.size(), 1u);
  EXPECT_EQ(order[0].json(), (base::Json{{"sceneIds", {second.id().toStdString(), created.id().toStdString()}}}));

  await(repository()->remove(saved));
  EXPECT_EQ(namesOf(await(repository()->list("c1"))), (std::vector<QString>{"Vault"}));
  EXPECT_THROW(await(repository()->list("other")), ApiProblem);  // no campaign of Ada's
}

// Members read a campaign's scenes and only its GMs change them; anyone else finds no such campaign.
TEST_F(ScenesOnLocalService, OnlyMembersReadTheScenesAndOnlyGmsChangeThem) {
  const SceneInfo crypt = await(repository()->create("c1", "Crypt"));
  // A container with its own token store is a separate session on the same service, so both users
  // can act side by side.
  platform::ProviderContainer stranger(std::vector<platform::Override>{
      platform::override(serverUrlProvider, local.url()),
      platform::override(refreshTokenStoreProvider,
                         std::shared_ptr<RefreshTokenStore>(std::make_shared<MemoryRefreshTokenStore>()))});
  await(stranger.read(authProvider.future()));
  await(stranger.read(authProvider.notifier()).signInDev("Bo"));
  // Turns the outcome of a call into its problem code for comparison. Another kind of exception is
  // not caught and fails the test.
  const auto code404 = [](auto task) {
    try {
      await(std::move(task));
    } catch (const ApiProblem& problem) {
      return problem.code();
    }
    // Reached only when the task succeeds, so a call that goes through by mistake does not match
    // the expected code.
    return QString();
  };
  const std::shared_ptr<SceneRepository> theirs = stranger.read(sceneRepositoryProvider);
  EXPECT_EQ(code404(theirs->list("c1")), "NOT_FOUND");
  EXPECT_EQ(code404(theirs->create("c1", "Mine now")), "NOT_FOUND");
  EXPECT_EQ(code404(theirs->remove(crypt)), "NOT_FOUND");
  // Read again as Ada, to show that the refused create and remove had no effect.
  EXPECT_EQ(namesOf(await(repository()->list("c1"))), (std::vector<QString>{"Crypt"}));
  // The sample's player reads its scenes and may not add one.
  local.addSample();
  platform::ProviderContainer player(std::vector<platform::Override>{
      platform::override(serverUrlProvider, local.url()),
      platform::override(refreshTokenStoreProvider,
                         std::shared_ptr<RefreshTokenStore>(std::make_shared<MemoryRefreshTokenStore>()))});
  await(player.read(authProvider.future()));
  await(player.read(authProvider.notifier()).signInDev("Pat", QStringLiteral("player")));
  const std::vector<Campaign> joined = await(player.read(campaignRepositoryProvider)->list());
  // The sample's campaign id is taken from the player's own list; a single entry also shows that
  // Ada's other campaigns are not in it.
  ASSERT_EQ(joined.size(), 1u);
  const std::shared_ptr<SceneRepository> players = player.read(sceneRepositoryProvider);
  EXPECT_FALSE(await(players->list(joined.front().id())).empty());
  // A member may know that the campaign exists, so the answer here is FORBIDDEN, where the
  // stranger got NOT_FOUND.
  EXPECT_EQ(code404(players->create(joined.front().id(), "Lair")), "FORBIDDEN");
}

// The id holds a slash, a question mark and a hash, which unencoded would split the path, start a
// query and start a fragment. They become %2F, %3F and %23, and the service gives the id back
// decoded.
TEST_F(ScenesOnLocalService, IdsGoIntoPathsAsOneEncodedSegment) {
  const SceneInfo created = await(repository()->create("c/1?x#y", "Crypt"));
  EXPECT_EQ(sent("POST", "/api/campaigns/c%2F1%3Fx%23y/scenes"), 1u);
  EXPECT_EQ(created.campaignId(), "c/1?x#y");
  // An id that would climb out of the campaign, or none at all, is refused before anything is sent.
  const std::size_t before = local.service().requests().size();
  // Percent-encoding leaves dots as they are, so \"..\" would remain a parent segment, and an
  // empty id would leave no segment at all.
  for (const QString& id : {QString(".."), QString()}) {
    const SceneInfo odd(id, "c1", "Odd", std::nullopt, 10, 10, 0, {});
    EXPECT_THROW(await(repository()->remove(odd)), base::ArgumentError);
    EXPECT_THROW(await(repository()->update(odd)), base::ArgumentError);
  }
  EXPECT_THROW(await(repository()->list("")), base::ArgumentError);
  EXPECT_EQ(local.service().requests().size(), before);
  // Here the dots are harmless to the path: once the slashes are encoded, the whole id is one
  // segment and no segment is just \"..\".
  const SceneInfo slashed("a/../../b", "c1", "Odd", std::nullopt, 10, 10, 0, {});
  EXPECT_THROW(await(repository()->remove(slashed)), ApiProblem);  // no such scene, on the right resource
  EXPECT_EQ(sent("DELETE", "/api/campaigns/c1/scenes/a%2F..%2F..%2Fb"), 1u);
}

// One bad element fails the whole list, so a caller does not get a shortened one that looks
// complete.
TEST_F(ScenesOnLocalService, AnAnswerOfTheWrongShapeFailsTheWholeCall) {
  const base::Json record = base::Json::parse(R"({"id": "s1", "campaignId": "bad", "name": "A", "width": 1,
      "height": 1, "sortOrder": 0, "grid": {"type": "NONE", "cellSize": 70, "originX": 0, "originY": 0,
      "diagonalRule": "EQUAL", "distancePerCell": 5, "unit": "ft", "visible": true, "snap": true}})");
  // The two element cases put a valid record first, so the failure must come from the second
  // element.
  const struct {
    const char* what;
    Reply reply;
  } cases[] = {
      {"an object for a list", Reply::json(record)},
      {"an empty body", Reply::empty(200)},
      {"an element that is not an object", Reply::json(base::Json::array({record, 3}))},
      {"an element that is not a scene record", Reply::json(base::Json::array({record, {{"id", "s2"}}}))},
  };
  for (const auto& c : cases) {
    // Replaces the reply for this path on each pass; the case's text is printed when its
    // expectation fails.
    local.service().on("GET", "/api/campaigns/bad/scenes", c.reply);
    EXPECT_THROW(await(repository()->list("bad")), base::TypeError) << c.what;
  }
  // The reverse mismatch: a list holding a valid record where a single record is expected.
  local.service().on("POST", "/api/campaigns/bad/scenes", Reply::json(base::Json::array({record})));
  EXPECT_THROW(await(repository()->create("bad", "A")), base::TypeError);

  // The controller's load fails, and a scene created meanwhile is not shown until the next load.
  ScenesController& controller = watched("bad");
  EXPECT_TRUE(shown("bad").hasError());
  local.service().on("POST", "/api/campaigns/bad/scenes", Reply::json(record, 201));
  // The record is valid this time, so the caller gets it. The patch finds an error instead of a
  // list and sets nothing, and as no load is under way it does not start one either.
  EXPECT_EQ(await(controller.create("A")).id(), "s1");
  EXPECT_TRUE(shown("bad").hasError());
  EXPECT_FALSE(shown("bad").hasValue());
}

// Creates, renames, saves and removes through one controller, and ends by checking that the list
// was not fetched a second time.
TEST_F(ScenesOnLocalService, TheControllerPatchesItsListAfterEachAnswer) {
  seed();
  ScenesController& controller = watched();
  EXPECT_EQ(shownNames(), (std::vector<QString>{"A", "B", "C"}));
  // Counted after the first load, so the comparison at the end covers just the controller's own
  // calls.
  const std::size_t loads = sent("GET", "/api/campaigns/c1/scenes");

  const SceneInfo d = await(controller.create("D"));
  EXPECT_EQ(shownNames(), (std::vector<QString>{"A", "B", "C", "D"}));
  const SceneInfo b = shown().requireValue()[1];
  const SceneInfo renamed = await(controller.rename(b, " Bee "));
  EXPECT_EQ(renamed.name(), "Bee");
  EXPECT_EQ(shownNames(), (std::vector<QString>{"A", "Bee", "C", "D"}));
  EXPECT_EQ(await(controller.save(renamed.copyWith("Bee", {.height = 5}))).height(), 5.0);
  EXPECT_EQ(shown().requireValue()[1].height(), 5.0);

  // A scene the list does not show is saved and returned, and the list stays as it was.
  const SceneInfo elsewhere = await(repository()->create("c1", "Hidden"));
  const Scenes before = shown().requireValue();
  // No entry has this id, so the replacement matches nothing and the patched list equals the old
  // one.
  EXPECT_EQ(await(controller.save(elsewhere.copyWith("Hid"))).name(), "Hid");
  EXPECT_EQ(shown().requireValue(), before);

  // A deletion shows only once the service confirmed it.
  local.setSceneFault(Fault::slow);
  bool removed = false;
  // The lambda captures nothing and takes parameters instead: parameters live in the coroutine's
  // frame, while captures would be gone with the temporary lambda at the end of this statement.
  platform::detach([](ScenesController& c, SceneInfo s, bool& done) -> QCoro::Task<> {
    co_await c.remove(s);
    done = true;
  }(controller, d, removed), "remove", {});
  // Runs the event loop for a moment while the slow answer is still out, so D must still be shown.
  QTest::qWait(50);
  EXPECT_EQ(shownNames(), (std::vector<QString>{"A", "Bee", "C", "D"}));
  ASSERT_TRUE(waitUntil([&] { return removed; }));
  EXPECT_EQ(shownNames(), (std::vector<QString>{"A", "Bee", "C"}));
  EXPECT_EQ(sent("GET", "/api/campaigns/c1/scenes"), loads);  // patched, never reloaded
}

// The service lists the scenes before it makes the new one, but the list's answer comes last: the list
// loads again, so the new scene is not lost from it (a table's prep guide would take it for deleted).
TEST_F(ScenesOnLocalService, ASceneMadeWhileTheListLoadsIsInTheListThatLoads) {
  seed();
  const QString list = "/api/campaigns/c1/scenes";
  // Held far longer than a loaded machine takes to make the scene; a list that loads again never waits for it.
  local.delayNextSceneList(30s);
  // Listens directly, since watched() would wait for the very answer that is being held back.
  auto watching = container->listen(scenesProvider("c1"), [](const auto&) {});
  // The service must have received the first request before D is made, or its answer could already
  // contain D.
  ASSERT_TRUE(waitUntil([&] { return sent("GET", list) == 1; }));
  ScenesController& controller = container->read(scenesProvider("c1").notifier());
  await(controller.create("D"));
  EXPECT_TRUE(shown().isLoading());  // the first list is still held
  // The 40 s limit outlasts the 30 s hold. A controller that waited for the held answer would get
  // past this line and then fail on the names, where D would be missing.
  ASSERT_TRUE(waitUntil([&] { return !shown().isLoading(); }, 40s));
  EXPECT_EQ(shownNames(), (std::vector<QString>{"A", "B", "C", "D"}));

  // The same while the shown list reloads: the new scene shows at once and stays.
  const std::size_t loads = sent("GET", list);
  local.delayNextSceneList(30s);
  container->invalidate(scenesProvider("c1"));
  ASSERT_TRUE(waitUntil([&] { return sent("GET", list) > loads; }));
  // Now the old data is still shown during the reload, so the patch adds E straight away and also
  // asks for another load.
  await(controller.create("E"));
  EXPECT_EQ(shownNames(), (std::vector<QString>{"A", "B", "C", "D", "E"}));
  ASSERT_TRUE(waitUntil([&] { return !shown().isLoading(); }, 40s));
  EXPECT_EQ(shownNames(), (std::vector<QString>{"A", "B", "C", "D", "E"}));
}

// Covers both a service that refuses and one that cannot be reached; each surfaces as its own
// exception type, and the patch after the co_await does not run.
TEST_F(ScenesOnLocalService, AFailedCallChangesNothingAndReachesTheCaller) {
  seed();
  ScenesController& controller = watched();
  const Scenes before = shown().requireValue();
  local.setSceneFault(Fault::refused);
  EXPECT_THROW(await(controller.create("D")), ApiProblem);
  EXPECT_THROW(await(controller.rename(before[0], "Z")), ApiProblem);
  local.setSceneFault(Fault::unreachable);
  EXPECT_THROW(await(controller.remove(before[0])), ApiUnreachable);
  EXPECT_EQ(shown().requireValue(), before);
  // The service's own records are checked too: none was added or deleted.
  EXPECT_EQ(local.scenes("c1").size(), 3u);
}

// Follows one move through its two stages, the local order and the service's answer, then the
// moves that send nothing.
TEST_F(ScenesOnLocalService, MoveShowsTheNewOrderAtOnceAndThenTheServices) {
  seed();
  ScenesController& controller = watched();
  const Scenes abc = shown().requireValue();
  const QString order = "/api/campaigns/c1/scenes/order";

  local.setSceneFault(Fault::slow);
  bool moved = false;
  // QCoro tasks start running when called, so move gets as far as its first co_await within this
  // statement. The new order is therefore in place for the next check without the event loop
  // having run.
  platform::detach([](ScenesController& c, bool& done) -> QCoro::Task<> {
    co_await c.move(2, 0);
    done = true;
  }(controller, moved), "move", {});
  EXPECT_EQ(shownNames(), (std::vector<QString>{"C", "A", "B"}));  // before any answer
  ASSERT_TRUE(waitUntil([&] { return moved; }));
  EXPECT_EQ(local.service().requests("PUT", order).back().json(),
            (base::Json{{"sceneIds", {abc[2].id().toStdString(), abc[0].id().toStdString(), abc[1].id().toStdString()}}}));
  // C was made third, with sort order 2, and move does not renumber the entries it shuffles. A 0
  // here can only come from the service's answer.
  EXPECT_EQ(shown().requireValue()[0].sortOrder(), 0);  // the service's records

  local.setSceneFault(Fault::none);
  await(controller.move(0, 2));  // C, A, B → A, B, C
  EXPECT_EQ(shownNames(), (std::vector<QString>{"A", "B", "C"}));
  // Equal indexes return before a request, so the count stays at the two moves above.
  await(controller.move(1, 1));
  EXPECT_EQ(sent("PUT", order), 2u);

  // An index outside the shown list changes nothing and sends nothing.
  for (const auto& [from, to] : {std::pair{3, 0}, std::pair{0, 3}, std::pair{-1, 1}, std::pair{5, 5}}) {
    // The pair 5, 5 shows that the range is checked before equality, and 0, 3 that the list's size
    // is already outside.
    EXPECT_THROW(await(controller.move(from, to)), base::ArgumentError) << from << " " << to;
  }
  EXPECT_EQ(sent("PUT", order), 2u);
  EXPECT_EQ(shownNames(), (std::vector<QString>{"A", "B", "C"}));
}

// The shown order becomes B, C, A at once; the failed request must bring A, B, C back by a new
// load and still throw.
TEST_F(ScenesOnLocalService, AFailedReorderLoadsTheListAgainAndStillFails) {
  seed();
  ScenesController& controller = watched();
  const std::size_t loads = sent("GET", "/api/campaigns/c1/scenes");
  local.setSceneFault(Fault::unreachable);
  EXPECT_THROW(await(controller.move(0, 2)), ApiUnreachable);
  local.setSceneFault(Fault::none);
  // Both conditions are needed, since a list that is not loading may just not have begun its
  // reload.
  ASSERT_TRUE(waitUntil([&] { return !shown().isLoading() && sent("GET", "/api/campaigns/c1/scenes") > loads; }));
  EXPECT_EQ(shownNames(), (std::vector<QString>{"A", "B", "C"}));
}

// The only watcher leaves while a create is under way: the caller still gets the scene, but the
// controller has been disposed.
TEST_F(ScenesOnLocalService, AnAnswerAfterTheLastWatcherLeftIsReturnedButNotShown) {
  seed();
  auto watching = container->listen(scenesProvider("c2"), [](const auto&) {});
  await(container->read(scenesProvider("c2").future()));
  ScenesController& controller = container->read(scenesProvider("c2").notifier());
  // Shares ownership, so the object can still be asked after its provider has let go of it.
  auto alive = std::static_pointer_cast<ScenesController>(controller.shared_from_this());
  local.setSceneFault(Fault::slow);
  std::optional<SceneInfo> created;
  // The shared pointer is passed by value, so the coroutine's frame is an owner as well while it
  // waits.
  platform::detach([](std::shared_ptr<ScenesController> c, std::optional<SceneInfo>& out) -> QCoro::Task<> {
    out = co_await c->create("Late");
  }(alive, created), "create", {});
  // Drops the last subscription before the slow answer arrives, which is why this test does not
  // use watched().
  watching = {};
  ASSERT_TRUE(waitUntil([&] { return created.has_value(); }));
  EXPECT_EQ(created->name(), "Late");
  EXPECT_FALSE(alive->mounted());
}

// The table's autosave with the controller's save, end to end.
TEST_F(ScenesOnLocalService, TheAutosaveSavesGridEditsThroughTheController) {
  seed();
  ScenesController& controller = watched();
  const SceneInfo a = shown().requireValue()[0];
  // The autosave's delays run on this clock, so the test decides how much time passes between
  // edits.
  auto clock = std::make_shared<platform::FakeClock>();
  SceneStore store(a.toModel());
  std::vector<std::string> errors;
  // The callback gets an exception_ptr, whose message can be read only by throwing it again.
  SceneSync sync([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& failure) {
      errors.push_back(failure.what());
    }
  }, false, [&controller](SceneInfo s) { return controller.save(std::move(s)); }, a, store, clock);
  const QString path = "/api/campaigns/c1/scenes/" + a.id();

  // A drag of the grid origin: many changes, one save.
  for (int step = 1; step <= 10; ++step) {
    // Ten edits 20 ms apart take 200 ms of the fake clock. Each one overwrites the origin, so the
    // single save must carry the last value, 10.
    store.update([&](const tabletop::SceneModel& s) { return s.copyWith({.grid = s.grid().copyWith({.origin = tabletop::WorldPoint(step, 0)})}); });
    clock->advance(20ms);
  }
  clock->advance(500ms);
  ASSERT_TRUE(waitUntil([&] { return !sync.isDirty(); }));
  EXPECT_EQ(sent("PUT", path), 1u);
  EXPECT_EQ(shown().requireValue()[0].grid().origin(), tabletop::WorldPoint(10, 0));
  EXPECT_EQ(local.scenes("c1")[0]["grid"]["originX"], 10.0);

  // Refused: reported once, not retried.
  local.setSceneFault(Fault::refused);
  store.update([](const tabletop::SceneModel& s) { return s.copyWith({.grid = s.grid().copyWith({.snap = false})}); });
  // The refusal does not come out of flush; it goes to the error callback, which keeps the
  // message.
  await(sync.flush());
  EXPECT_EQ(errors.size(), 1u);
  clock->advance(2s);
  // A short real wait gives an unwanted retry the chance to reach the service before the requests
  // are counted.
  QTest::qWait(20);
  // One request from the drag and one from the refused edit; two more seconds on the clock add no
  // third.
  EXPECT_EQ(sent("PUT", path), 2u);
  EXPECT_TRUE(sync.isDirty());
  // The refused save threw before the controller's patch, so the list keeps the old setting while
  // the store stays dirty.
  EXPECT_TRUE(shown().requireValue()[0].grid().snap());
}

}  // namespace
}  // namespace app
