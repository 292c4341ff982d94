#include "vtt_app/scenes/sync/scene_sync.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/state/completion.h"
#include "platform/state/fake_clock.h"
#include "testing/await.h"
#include "vtt_app/api/api_problem.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;

SceneInfo crypt(const QString& id = "s1") {
  return SceneInfo(id, "c1", "Crypt", std::nullopt, 1000, 800, 0, tabletop::GridConfiguration());
}

tabletop::SceneModel movedGrid(const tabletop::SceneModel& scene, double x) {
  return scene.copyWith({.grid = scene.grid().copyWith({.origin = tabletop::WorldPoint(x, 0)})});
}

void turnEventLoop() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// A save operation the test answers: at once (through `answer`), with a failure, or when released.
class SceneSyncTest : public ::testing::Test {
 protected:
  std::unique_ptr<SceneSync> make(std::optional<SceneInfo> start, bool readOnly = false) {
    return std::make_unique<SceneSync>([this](std::exception_ptr) { ++errors; }, readOnly,
                                       [this](SceneInfo s) { return save(std::move(s)); }, std::move(start), store,
                                       clock);
  }
  void edit(double x) {
    store.update([x](const tabletop::SceneModel& s) { return movedGrid(s, x); });
  }
  // Starts a save of origin x that stays in flight until `release`.
  void startHeldSave(double x) {
    hold = true;
    edit(x);
    clock->advance(500ms);
    ASSERT_EQ(saved.size(), 1u);
  }
  void release() {
    std::exchange(pending, nullptr)->settle(answer(saved.back()));
    turnEventLoop();
  }

  QCoro::Task<SceneInfo> save(SceneInfo scene) {
    saved.push_back(scene);
    if (hold) {
      pending = std::make_shared<platform::Completion<SceneInfo>>();
      auto waiting = pending;
      co_return co_await waiting->wait();
    }
    if (fail) throw ApiProblem(500, "ERROR", "down");
    co_return answer(scene);
  }

  std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
  SceneStore store{crypt().toModel()};
  std::vector<SceneInfo> saved;
  int errors = 0;
  bool hold = false;
  bool fail = false;
  std::function<SceneInfo(SceneInfo)> answer = [](SceneInfo s) { return s; };
  std::shared_ptr<platform::Completion<SceneInfo>> pending;
};

TEST_F(SceneSyncTest, AReadOnlyInstanceNeverSavesAndFlushesAtOnce) {
  auto sync = make(crypt(), true);
  edit(5);
  EXPECT_FALSE(sync->isDirty());
  clock->advance(2s);
  bool flushed = false;
  platform::detach([](SceneSync& s, bool& done) -> QCoro::Task<> {
    co_await s.flush();
    done = true;
  }(*sync, flushed), "flush", {});
  EXPECT_TRUE(flushed);
  EXPECT_TRUE(saved.empty());
}

TEST_F(SceneSyncTest, ChangesSaveOnce500msAfterTheLastOne) {
  auto sync = make(crypt());
  for (int i = 1; i <= 10; ++i) {
    edit(i);
    clock->advance(100ms);
  }
  clock->advance(399ms);
  EXPECT_TRUE(saved.empty());
  clock->advance(1ms);
  turnEventLoop();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].grid().origin(), tabletop::WorldPoint(10, 0));
  EXPECT_EQ(sync->baseline(), saved[0]);
  EXPECT_FALSE(sync->isDirty());
  clock->advance(2s);
  EXPECT_EQ(saved.size(), 1u);
}

TEST_F(SceneSyncTest, AChangeDuringASaveIsSaved500msAfterItEnds) {
  auto sync = make(crypt());
  startHeldSave(1);
  edit(2);
  clock->advance(1s);  // the debounce fires, but one save is in flight
  EXPECT_EQ(saved.size(), 1u);
  hold = false;
  release();
  EXPECT_TRUE(sync->isDirty());
  clock->advance(499ms);
  EXPECT_EQ(saved.size(), 1u);
  clock->advance(1ms);
  turnEventLoop();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[1].grid().origin(), tabletop::WorldPoint(2, 0));
  EXPECT_FALSE(sync->isDirty());
}

TEST_F(SceneSyncTest, TheServicesAnswerBecomesTheBaselineWithoutASecondSave) {
  store.update([](const tabletop::SceneModel& s) {
    return tabletop::SceneModel(s.id(), " Crypt ", s.bounds(), s.grid());
  });
  auto sync = make(crypt());
  answer = [](SceneInfo s) { return s.copyWith(s.name().trimmed()); };
  edit(3);
  clock->advance(500ms);
  turnEventLoop();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(sync->baseline()->name(), "Crypt");
  EXPECT_TRUE(sync->isDirty());
  clock->advance(5s);
  turnEventLoop();
  EXPECT_EQ(saved.size(), 1u);
  edit(4);  // the next change saves again
  clock->advance(500ms);
  turnEventLoop();
  EXPECT_EQ(saved.size(), 2u);
}

TEST_F(SceneSyncTest, AFailedSaveIsReportedOnceAndWaitsForTheNextChange) {
  auto sync = make(crypt());
  fail = true;
  edit(1);
  clock->advance(500ms);
  turnEventLoop();
  EXPECT_EQ(errors, 1);
  clock->advance(10s);
  turnEventLoop();
  EXPECT_EQ(saved.size(), 1u);
  EXPECT_EQ(sync->baseline(), crypt());
  fail = false;
  edit(2);
  clock->advance(500ms);
  turnEventLoop();
  EXPECT_EQ(saved.size(), 2u);
  EXPECT_EQ(errors, 1);
  EXPECT_FALSE(sync->isDirty());
}

TEST_F(SceneSyncTest, SwitchToSavesTheOldScenesPendingEditsFirst) {
  auto sync = make(crypt());
  edit(7);
  await(sync->switchTo(crypt("s2")));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].id(), "s1");
  EXPECT_EQ(saved[0].grid().origin(), tabletop::WorldPoint(7, 0));
  EXPECT_EQ(sync->baseline(), crypt("s2"));
  // The store still holds s1, another id than the baseline: never dirty.
  edit(8);
  EXPECT_FALSE(sync->isDirty());
  clock->advance(1s);
  EXPECT_EQ(saved.size(), 1u);
}

TEST_F(SceneSyncTest, FlushWaitsForTheSaveInFlightAndThenSavesWhatIsLeft) {
  auto sync = make(crypt());
  startHeldSave(1);
  edit(2);
  bool flushed = false;
  platform::detach([](SceneSync& s, bool& done) -> QCoro::Task<> {
    co_await s.flush();
    done = true;
  }(*sync, flushed), "flush", {});
  EXPECT_FALSE(flushed);
  hold = false;
  release();
  ASSERT_TRUE(testing_support::waitUntil([&] { return flushed; }));
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[1].grid().origin(), tabletop::WorldPoint(2, 0));
  clock->advance(1s);
  EXPECT_EQ(saved.size(), 2u);
}

TEST_F(SceneSyncTest, WithoutAStartingSceneNothingIsSaved) {
  auto sync = make(std::nullopt);
  edit(1);
  clock->advance(1s);
  await(sync->flush());
  EXPECT_TRUE(saved.empty());
}

TEST_F(SceneSyncTest, ASaveInFlightAtDisposeStillReportsItsFailure) {
  auto sync = make(crypt());
  startHeldSave(1);
  sync->dispose();
  sync.reset();
  edit(2);
  pending->fail(std::make_exception_ptr(ApiProblem(500, "ERROR", "down")));
  pending = nullptr;
  turnEventLoop();
  EXPECT_EQ(errors, 1);
  clock->advance(1s);
  EXPECT_EQ(saved.size(), 1u);
}

}  // namespace
}  // namespace app
