#include "vtt_app/realtime/optimistic_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

// Folds that append a letter make the order of application visible: "cEAB" is B(A(E(c))).
OptimisticState<std::string>::Fold append(char letter) {
  return [letter](const std::string& value) { return value + letter; };
}

struct Recorder {
  std::vector<std::string> seen;
  platform::Subscription handle;
  explicit Recorder(OptimisticState<std::string>& state)
      : handle(state.listen([this](const std::string& value) { seen.push_back(value); })) {}
};

TEST(OptimisticStateTest, PendingFoldsReplayInIssueOrderOverEachConfirmation) {
  OptimisticState<std::string> state("c");
  Recorder recorder(state);
  state.apply("A", append('A'));
  state.apply("B", append('B'));
  EXPECT_EQ(state.value(), "cAB");

  state.confirm(append('E'));
  EXPECT_EQ(state.confirmed(), "cE");
  EXPECT_EQ(state.value(), "cEAB");

  state.settle("A");
  EXPECT_EQ(state.value(), "cEB");
  EXPECT_FALSE(state.isPending("A"));

  state.reset("s");
  EXPECT_EQ(state.value(), "sB");
  state.settle("B");
  EXPECT_EQ(state.value(), "s");
  EXPECT_EQ(state.pendingCount(), 0u);
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"cA", "cAB", "cEAB", "cEB", "sB", "s"}));
}

TEST(OptimisticStateTest, TellsListenersOnlyWhenTheValueChanges) {
  OptimisticState<std::string> state("c");
  Recorder recorder(state);
  const auto same = [](const std::string& value) { return value; };

  state.settle("unknown");  // nothing pending under that id
  state.apply("A", same);   // an equal value: pending, but silent
  EXPECT_TRUE(state.isPending("A"));
  state.settle("A");  // recomputes to an equal value: silent
  state.confirm(same);
  EXPECT_TRUE(recorder.seen.empty());

  // An acknowledged change: its event is confirmed first, so removing the fold leaves the value alone.
  state.apply("M", [](const std::string&) { return std::string("moved"); });
  state.confirm([](const std::string&) { return std::string("moved"); });
  state.settle("M");
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"moved"}));
}

TEST(OptimisticStateTest, SettlingRemovesEveryFoldOfTheId) {
  OptimisticState<std::string> state("c");
  state.apply("A", append('A'));
  state.apply("B", append('B'));
  state.apply("A", append('a'));
  state.settle("A");
  EXPECT_EQ(state.value(), "cB");
}

TEST(OptimisticStateTest, ANewFoldThatThrowsChangesNothingAndReachesTheCaller) {
  OptimisticState<std::string> state("c");
  state.apply("A", append('A'));
  const auto broken = [](const std::string&) -> std::string { throw base::FormatError("bad event"); };
  EXPECT_THROW(state.confirm(broken), base::FormatError);
  EXPECT_THROW(state.apply("B", broken), base::FormatError);
  EXPECT_EQ(state.confirmed(), "c");
  EXPECT_EQ(state.value(), "cA");
  EXPECT_EQ(state.pendingCount(), 1u);
}

// Appends `letter`, but throws over a value that holds `unless`, as a fold over a change that is gone.
OptimisticState<std::string>::Fold appendUnless(char letter, char unless) {
  return [letter, unless](const std::string& value) {
    if (value.find(unless) != std::string::npos) throw base::FormatError(std::string("found ") + unless);
    return value + letter;
  };
}

TEST(OptimisticStateTest, APendingFoldThatThrowsOnReplayIsDroppedAndTheRestGoOn) {
  std::vector<QString> dropped;
  OptimisticState<std::string> state("c", [&](const QString& id, std::exception_ptr error) {
    EXPECT_THROW(std::rethrow_exception(error), base::FormatError);
    dropped.push_back(id);
  });
  Recorder recorder(state);
  state.apply("A", append('A'));
  state.apply("B", appendUnless('B', 'E'));
  state.apply("C", append('C'));

  // The confirmation always commits; B no longer fits over it and is dropped.
  state.confirm(append('E'));
  EXPECT_EQ(state.confirmed(), "cE");
  EXPECT_EQ(state.value(), "cEAC");
  EXPECT_FALSE(state.isPending("B"));
  state.settle("B");  // its command's outcome settles later: nothing left to remove

  // Settling A drops D, which only fitted over A, instead of keeping A pending for good.
  state.apply("D", appendUnless('D', 'Z'));
  state.apply("F", [](const std::string& value) {
    if (value.find('A') == std::string::npos) throw base::FormatError("needs A");
    return value + 'F';
  });
  state.settle("A");
  EXPECT_EQ(state.value(), "cECD");
  EXPECT_EQ(state.pendingCount(), 2u);

  state.reset("s");
  EXPECT_EQ(state.value(), "sCD");
  EXPECT_EQ(dropped, (std::vector<QString>{"B", "F"}));
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"cA", "cAB", "cABC", "cEAC", "cEACD", "cEACDF", "cECD", "sCD"}));
}

TEST(OptimisticStateTest, ListenersEndWithTheirHandleAndCannotReenter) {
  OptimisticState<std::string> state("c");
  std::vector<std::string> seen;
  platform::Subscription handle = state.listen([&](const std::string& value) {
    seen.push_back(value);
    EXPECT_THROW(state.settle("A"), base::StateError);
  });
  state.apply("A", append('A'));
  handle.cancel();
  state.settle("A");
  EXPECT_EQ(seen, (std::vector<std::string>{"cA"}));
  EXPECT_EQ(state.value(), "c");
}

}  // namespace
}  // namespace app
