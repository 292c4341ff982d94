#include "vtt_app/tabletop/history/table_history.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/state/fake_clock.h"

namespace {

using namespace std::chrono_literals;
using app::TableHistory;
using app::TableThings;
using app::UndoEntry;
using tabletop::TokenModel;
using tabletop::Wall;
using tabletop::WorldPoint;

// A history on a fake clock that counts its notifications.
struct HistoryTable {
  std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
  TableHistory history{clock};
  int told = 0;
  platform::Subscription counting = history.listen([this] { ++told; });
};

UndoEntry wallAdded(const std::string& id) {
  return UndoEntry::between(TableThings(), TableThings({.walls = {Wall(id, {0, 0}, {10, 0})}}), "Add walls");
}

// Tokens "t0", "t1", ... that arrow-key steps move to the right, one cell a step.
struct Stepper {
  HistoryTable& table;
  int tokens = 1;
  int done = 0;

  TableThings at(int steps) const {
    std::vector<TokenModel> list;
    for (int i = 0; i < tokens; ++i) {
      list.emplace_back("t" + std::to_string(i), "Goblin", WorldPoint(70.0 * steps, 70.0 * i));
    }
    return TableThings({.tokens = std::move(list)});
  }
  // One step by `by` cells (-1 goes back), stamped with the clock's time.
  UndoEntry step(int by = 1) {
    app::UndoDetails details{.stepOf = std::set<std::string>{}, .at = table.history.now()};
    for (int i = 0; i < tokens; ++i) {
      const std::string id = "t" + std::to_string(i);
      details.stepOf->insert(id);
      details.paths[id] = {WorldPoint(70.0 * done, 70.0 * i), WorldPoint(70.0 * (done + by), 70.0 * i)};
    }
    const UndoEntry entry = UndoEntry::between(at(done), at(done + by), "Move", std::move(details));
    done += by;
    return entry;
  }
  void record(int by = 1) { table.history.record("s1", step(by)); }
};

std::size_t undoCount(TableHistory& history, const std::string& scene) {
  std::size_t count = 0;
  while (history.takeUndo(scene)) ++count;
  return count;
}

TEST(TableHistory, RecordingAnEmptyEntryChangesNothingAndTellsNobody) {
  HistoryTable t;
  t.history.undid("s1", wallAdded("w1"));
  t.told = 0;
  t.history.record("s1", UndoEntry("Nothing"));
  EXPECT_EQ(t.told, 0);
  EXPECT_TRUE(t.history.nextRedo("s1"));
  EXPECT_FALSE(t.history.nextUndo("s1"));
}

TEST(TableHistory, RecordingDropsTheScenesRedoListEvenWhenItMerges) {
  HistoryTable t;
  Stepper steps{t};
  steps.record();
  t.history.undid("s1", wallAdded("w1"));
  t.history.undid("s2", wallAdded("w2"));
  t.told = 0;
  t.clock->advance(200ms);
  steps.record();
  EXPECT_EQ(t.told, 1);
  EXPECT_FALSE(t.history.nextRedo("s1"));
  EXPECT_TRUE(t.history.nextRedo("s2")) << "other scenes keep their lists";
  EXPECT_EQ(undoCount(t.history, "s1"), 1u) << "the step merged";
}

TEST(TableHistory, EachListKeepsTheNewestHundred) {
  HistoryTable t;
  for (int i = 0; i <= 100; ++i) t.history.record("s1", wallAdded("w" + std::to_string(i)));
  for (int i = 0; i <= 100; ++i) {
    const UndoEntry entry = wallAdded("w" + std::to_string(i));
    t.history.undid("s1", entry);
    t.history.redid("s2", entry);
  }
  std::size_t redo = 0;
  std::optional<UndoEntry> oldest;
  while (std::optional<UndoEntry> entry = t.history.takeRedo("s1")) {
    oldest = entry;
    ++redo;
  }
  EXPECT_EQ(redo, 100u);
  EXPECT_TRUE(oldest->walls().contains("w1")) << "w0 was pushed out";
  EXPECT_EQ(undoCount(t.history, "s1"), 100u) << "undid does not clear the undo list";
  EXPECT_EQ(undoCount(t.history, "s2"), 100u);
}

TEST(TableHistory, TakingGivesTheNewestAndTellsOnlyWhenSomethingWasTaken) {
  HistoryTable t;
  EXPECT_FALSE(t.history.takeUndo("nowhere"));
  EXPECT_FALSE(t.history.nextRedo("nowhere"));
  t.history.record("s1", wallAdded("w1"));
  t.history.record("s1", wallAdded("w2"));
  t.history.undid("s1", UndoEntry("Empty"));
  EXPECT_EQ(t.told, 2);
  EXPECT_TRUE(t.history.nextUndo("s1")->walls().contains("w2"));
  EXPECT_TRUE(t.history.takeUndo("s1")->walls().contains("w2"));
  EXPECT_TRUE(t.history.takeUndo("s1")->walls().contains("w1"));
  EXPECT_FALSE(t.history.takeUndo("s1"));
  EXPECT_FALSE(t.history.takeRedo("s1"));
  EXPECT_EQ(t.told, 4);
}

TEST(TableHistory, StepsOfTheSameTokensWithinASecondMerge) {
  HistoryTable t;
  Stepper steps{t};
  steps.record();
  t.clock->advance(500ms);
  steps.record();
  ASSERT_EQ(t.history.nextUndo("s1")->paths().at("t0").size(), 3u);
  t.clock->advance(1s);
  steps.record();
  EXPECT_EQ(undoCount(t.history, "s1"), 2u) << "a second apart";

  Stepper two{t, 2};
  two.record();
  t.clock->advance(100ms);
  steps.record();  // t0 alone
  EXPECT_EQ(undoCount(t.history, "s1"), 2u) << "another set of tokens";

  t.history.record("s1", UndoEntry::between(steps.at(steps.done), steps.at(steps.done + 1), "Move",
                                            {.stepOf = std::set<std::string>{"t0"}}));
  ++steps.done;
  steps.record();
  EXPECT_EQ(undoCount(t.history, "s1"), 2u) << "an entry without a time never continues";
}

TEST(TableHistory, StepsBackToTheStartCancelOut) {
  HistoryTable t;
  t.history.record("s1", wallAdded("w1"));
  Stepper steps{t};
  steps.record();
  t.clock->advance(300ms);
  steps.record(-1);
  EXPECT_TRUE(t.history.nextUndo("s1")->walls().contains("w1")) << "the merged step is gone";
  EXPECT_EQ(undoCount(t.history, "s1"), 1u);
}

TEST(TableHistory, StepsStopMergingAtSixtyFourPointsAPath) {
  HistoryTable t;
  Stepper steps{t};
  for (int i = 0; i < 63; ++i) {
    steps.record();
    t.clock->advance(100ms);
  }
  EXPECT_EQ(t.history.nextUndo("s1")->paths().at("t0").size(), 64u);
  steps.record();
  EXPECT_EQ(t.history.nextUndo("s1")->paths().at("t0").size(), 2u);
  EXPECT_EQ(undoCount(t.history, "s1"), 2u);
}

TEST(TableHistory, StepsOfTwentyTokensStopMergingAtAThousandPoints) {
  HistoryTable t;
  Stepper steps{t, 20};
  for (int i = 0; i < 49; ++i) {
    steps.record();
    t.clock->advance(200ms);
  }
  const std::optional<UndoEntry> merged = t.history.nextUndo("s1");
  ASSERT_EQ(merged->paths().size(), 20u);
  for (const auto& [id, path] : merged->paths()) EXPECT_EQ(path.size(), 50u) << id;
  steps.record();  // 20 × 51 = 1,020 points joined
  EXPECT_EQ(t.history.nextUndo("s1")->paths().at("t7").size(), 2u);
  EXPECT_EQ(undoCount(t.history, "s1"), 2u);
}

}  // namespace
